/*
 * Puts the --help text together from fixed passages and four selections of the option table. The
 * order of the appends is the layout of the page: each heading has to come right before the
 * OptionHelp call that fills it. The fixed passages are printed as they stand, while the table's
 * part is wrapped by OptionHelp.
 */
#include "launcher/usage.h"

#include "launcher/options_table.h"

namespace host::launcher {
namespace {

// Wrapped by hand, as Fill never sees it, so an edit must keep each line within 80 columns. The
// mode flags in the second usage line are written out and must follow any change to the table. The
// last line is the heading of the first OptionHelp part.
const char INTRO[] =
    "usage: quorvane [OPTION...] IMAGE [ARG...]\n"
    "       quorvane -l|-t|-x|-p|--export-lzh FILE [OPTION...] IMAGE... [PATTERN...]\n"
    "\n"
    "Quorvane runs self-extracting LZH images made for Windows 3.1 on this system:\n"
    "the image's own program shows its dialog and extracts, on a stand-in machine\n"
    "whose drive D: is the current folder. The batch modes list, test, extract or\n"
    "export an image without any dialog, for scripts. Options go before IMAGE, in\n"
    "any order.\n"
    "\n"
    "First run:   quorvane demo.exe           the dialog; OK extracts into D:\\ (here)\n"
    "Examples:    quorvane -l setup.exe       what the image holds\n"
    "             quorvane -t *.exe           check every member of every image\n"
    "             quorvane -x -o out a.exe    into out/a/; --here: into out/ itself\n"
    "             quorvane -p setup.exe README.TXT | less\n"
    "             quorvane --export-lzh setup.lzh setup.exe\n"
    "\n"
    "Modes (none: a run with the dialog):\n";

// These words belong to the image's own program and have no entry in the option table, so their
// columns are lined up by hand. The leading newline sets the passage off from the options before
// it.
const char RUN_PART[] =
    "\n"
    "The program's own words (ARG..., after IMAGE):\n"
    "  -n                    start extracting by itself 700 ms after the dialog opens\n"
    "  -n-                   wait for OK even when the archive asks to start by\n"
    "                        itself\n"
    "  -c-                   keep existing files that are not older than the member\n"
    "  -c                    undo -c-: ask before replacing existing files\n"
    "  DIR                   a word that is not an option is the destination (a DOS\n"
    "                        path such as D:\\OUT), unless it is the very first word\n"
    "\n"
    "Exit codes of a run:\n"
    "  0    ended before or without extracting: another copy runs, not enough memory,\n"
    "       the archive check failed, the notice was declined, the dialog was closed\n"
    "  1    the extract pass ran (whatever its outcome), or extraction ended on a\n"
    "       fatal error or a cancel\n"
    "  2    the command line, the IMAGE (unreadable, no DOS or Windows program, not a\n"
    "       self-extracting image of this kind) or the script was refused, or the\n"
    "       transcript could not be written\n"
    "  255  the main dialog could not be created\n"
    "  128+N  ended by signal N (SIGTERM or SIGHUP; SIGINT with the script display\n"
    "       and in batch mode): the file being written is discarded\n";

const char BATCH_PART[] =
    "\n"
    "In the batch modes nothing is asked and the command after extraction is never\n"
    "started. With one IMAGE, words after it that name no file are member patterns.\n"
    "\n"
    "Exit codes of the batch modes (the highest wins; every image is processed):\n"
    "  0  every image and member fine (files kept by --overwrite never are listed)\n"
    "  1  a member failed (CRC, a file that cannot be created or written), or a\n"
    "     pattern selected nothing\n"
    "  2  a wrong command line, an IMAGE that cannot be read or is not an image, or a\n"
    "     report that could not be written\n"
    "  3  an archive that cannot be read whole (a damaged header, lost data, a check\n"
    "     word that does not match)\n";

} // namespace

std::string HelpText() {
    std::string text = INTRO;
    // With both masks zero, only the kind of entry counts, so this lists the mode flags and
    // nothing else.
    text += OptionHelp(0, 0, true);
    text += "\nOptions of every mode:\n";
    // Needs all the mode bits, which leaves --help, --version and --code-page.
    text += OptionHelp(MODE_ANY, 0, false);
    text += "\nOptions of a run:\n";
    // Excluding MODE_LIST keeps out the options of every mode, already shown above, while
    // --machine and --env stay in.
    text += OptionHelp(MODE_RUN, MODE_LIST, false);
    text += "\nOptions of the batch modes (and --machine, --env with -x):\n";
    // Takes what a run does not accept. With the selections above, each present entry appears
    // exactly once; an option for MODE_RUN | MODE_LIST alone would fit none of them and be missing
    // from --help.
    text += OptionHelp(0, MODE_RUN, false);
    text += RUN_PART;
    text += BATCH_PART;
    return text;
}

} // namespace host::launcher
