// Placeholder launcher until the machine lands.
#include "host/program.h"

int main() { return 0; }
