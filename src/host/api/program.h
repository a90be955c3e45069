// What the loader expects from a program module: its entry point and its resources.
#pragma once

#include "win16.h"

// The program's entry point; its result is the exit code of the task.
int16_t WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR cmdLine, int16_t cmdShow);

// The dialog templates and icons the program carries.
extern const MODULERESOURCES ProgramResources;
