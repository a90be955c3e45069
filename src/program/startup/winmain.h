// The program's entry point and the command-line walk it makes.
#pragma once

#include "base/context.h"

// The auto-start choice of the command line, held in autoStart until the configuration is known.
constexpr u16 AUTO_START_NO_CHOICE = 0;
constexpr u16 AUTO_START_ON = 1;
constexpr u16 AUTO_START_OFF = 2;

// Walks the tokens as start-up does: sets autoStart to a choice above, keepNewer, and, for the
// destination, dirFromCmdLine and msgBuf. A destination longer than defaultDir can hold (65
// characters) ends the walk but is not taken: the configured directory stays.
void ReadCommandLineOptions(char** tokens, u16 count);

// The steps of WINMAIN around the scan pass, for drivers that run the passes themselves (the
// fuzz targets):
// The program's own path, its configuration block, and overwriteAll and autoStart from the
// block's flags (an auto-start choice of the command line wins).
void ReadSettings();
// defaultDir with its directory variable expanded; the current directory when it is empty.
void ProposeDestination();
