// Batch mode: list, test and extract images from scripts (quorvane -l|-t|-x ... IMAGE...), on
// top of the program's own scan pass, path code, decoder and extract pass.
#pragma once

namespace quorvane::batch {

// True when the word is one of the batch mode flags (-l, --list, -t, --test, -x, --extract).
bool IsModeFlag(const char* word);
// Runs batch mode for the whole command line and returns its exit code (the worst image wins).
int RunBatch(int argc, char** argv);

// The batch part of --help.
extern const char BATCH_USAGE[];

} // namespace quorvane::batch
