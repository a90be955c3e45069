/*
 * Turns the command line into an Options value, or throws a BuildError that carries the exit code.
 * ParseOptions walks the arguments once, checking and converting each value as it is read, and
 * collects operands and the names of image-only options on the side. Checks that depend on several
 * arguments wait until the walk is over, so the order of options does not matter to them. Text
 * bound for the image goes through Ansi, which measures it in CP932 bytes; the notice is converted
 * last, after its line ends are settled. The usage text is kept here too, next to the parser it
 * describes.
 */
#include "options.h"

#include <fstream>
#include <sstream>

#include "build_error.h"
#include "dos_names.h"

namespace qbuild {
namespace {

// The runtime shows at most this many bytes of the notice.
constexpr size_t MAX_NOTICE = 1023;

// Builds the exception without throwing it, so that call sites read "throw Usage(...)" and the
// compiler sees that control ends there.
BuildError Usage(const std::string& message) {
    return BuildError(EXIT_USAGE, message + " (try --help)");
}

// The limit is inclusive and counts bytes after conversion, not characters: twenty two-byte kanji
// fill a limit of 40 exactly, and one more letter is refused. The option name is used only to
// start the error message.
std::string Ansi(const std::string& option, const std::string& text, size_t limit) {
    const auto ansi = ToAnsi(text);
    if (!ansi) {
        throw Usage(option + ": the text has characters that the Japanese ANSI code page (CP932) "
                             "cannot hold");
    }
    if (ansi->find('\0') != std::string::npos) {
        throw Usage(option + ": the text may not contain NUL bytes");
    }
    if (ansi->size() > limit) {
        throw Usage(option + ": the text has " + std::to_string(ansi->size()) +
                    " bytes in CP932; at most " + std::to_string(limit) + " fit");
    }
    return *ansi;
}

// Lone line feeds become CR LF, the line end of the target's message boxes.
std::string WindowsLineEnds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks back in the input, not in out, so an existing CR LF stays as it is: "a\nb\r\nc"
        // becomes "a\r\nb\r\nc". The test for i == 0 comes first because a leading line feed has
        // no byte before it.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Binary mode keeps the bytes as they are, so line ends and the encoding are judged later in
// ParseOptions. A file that cannot be opened is an input error, not a usage error. An empty file
// yields an empty string, which ParseOptions then refuses.
std::string ReadNoticeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw BuildError(EXIT_INPUT, "cannot read the notice file '" + path + "'");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

const char* BuilderVersion() {
    return QUORVANE_VERSION;
}

// Limits and defaults are typed out in this raw string and do not follow the constants the parser
// checks against, so a changed limit or a new option has to be entered here as well.
std::string UsageText() {
    return R"(Usage: quorvane-build [OPTION...] OUTPUT.EXE FILE|DIR...
       quorvane-build [OPTION...] -o OUTPUT.EXE FILE|DIR...
Writes a self-extracting LZH image for 16-bit Windows (or, with --lzh-only, a plain .lzh
archive) holding the given files and directories, directories with all they contain.

Members:
  --method M          lh5 (default; 8 KiB reach), lh6 (32 KiB), lh7 (64 KiB) or lh0 (stored);
                      a member that does not get smaller is stored whatever the method
  -C DIR              look up FILE|DIR... from DIR (give "." to store DIR's contents at the top)
  --notice TEXT       a notice shown as a Yes/No question before the dialog (member "!")
  --notice-file FILE  the notice text from a UTF-8 file

Configuration of the image:
  --caption TEXT      caption of the dialog and the message boxes (40 bytes in CP932)
  --label TEXT        label above the destination box (40 bytes)
  --dir DIR           proposed destination; may start with %WORK%, %WinDir%, %SystemDir%,
                      %ProgramFiles% (65 bytes)
  --run COMMAND       command started in the destination after a clean extraction (126 bytes)
  --auto-start        start extracting 700 ms after the dialog opens
  --overwrite-all     replace existing files without asking
  --check-word        guard the archive with a check word over all member CRCs
  --attr-mode N       nonzero: extracted files end with attributes 0 (0 to 255)

Output:
  -j, --jobs N        encode with N threads (default: one per core); the output is the same
                      for every N
  -o FILE             the file to write (then every operand is an input)
  --lzh-only          write only the archive, as a plain .lzh file
  -q, --quiet         print nothing but errors
  -v, --verbose       list every member, with progress for large ones
  -h, --help          show this text
  --version           show the version

Environment: SOURCE_DATE_EPOCH (seconds since 1970-01-01 UTC) caps every time stamp and
stamps the notice, for reproducible builds; TZ gives the local time of DOS stamps.

Exit codes: 0 written; 1 an input cannot be read or stored; 2 wrong command line;
3 the output cannot be written.
)";
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> operands;
    bool haveOutputOption = false;
    std::optional<std::string> noticeUtf8;
    // Names are kept in the order given, so the error after the loop can cite the first one.
    std::vector<std::string> sfxOptions; // given, for the check against --lzh-only
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Only long options take the "--name=value" form. The split is at the first '=', so
        // "--run=a=b" gives the value "a=b". The value has to be copied before arg is cut down to
        // the bare name.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        // Tests whether an inline value is present, not whether it has text: "--dir=" yields an
        // empty string and leaves the next argument alone. Otherwise the next argument is consumed
        // by advancing the loop's own index, even if it starts with a dash.
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw Usage(arg + " needs a value");
            }
            return args[++i];
        };
        auto flagOnly = [&] {
            if (inlineValue) {
                throw Usage(arg + " takes no value");
            }
        };
        if (arg == "--") {
            // The + 1 steps over the "--" itself; everything after it is an operand, which is how
            // a file name starting with a dash can be given.
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "-q" || arg == "--quiet") {
            flagOnly();
            o.verbosity = 0;
        } else if (arg == "-v" || arg == "--verbose") {
            flagOnly();
            o.verbosity = 2;
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
            haveOutputOption = true;
        } else if (arg == "-C") {
            o.baseDir = value();
        } else if (arg == "--method") {
            const std::string m = value();
            if (m == "lh0" || m == "-lh0-") {
                o.stored = true;
            } else if (m == "lh5" || m == "-lh5-") {
                o.method = Method::LH5;
            } else if (m == "lh6" || m == "-lh6-") {
                o.method = Method::LH6;
            } else if (m == "lh7" || m == "-lh7-") {
                o.method = Method::LH7;
            } else {
                throw Usage("--method: unknown method '" + m + "' (lh0, lh5, lh6 or lh7)");
            }
        } else if (arg == "--caption") {
            o.sfx.caption = Ansi(arg, value(), MAX_CAPTION);
            sfxOptions.push_back(arg);
        } else if (arg == "--label") {
            o.sfx.dirLabel = Ansi(arg, value(), MAX_LABEL);
            sfxOptions.push_back(arg);
        } else if (arg == "--dir") {
            o.sfx.defaultDir = Ansi(arg, value(), MAX_DEFAULT_DIR);
            sfxOptions.push_back(arg);
        } else if (arg == "--run") {
            o.sfx.runCommand = Ansi(arg, value(), MAX_RUN_COMMAND);
            sfxOptions.push_back(arg);
        } else if (arg == "--auto-start") {
            flagOnly();
            o.sfx.flags |= image_format::SFX_AUTO_START;
            sfxOptions.push_back(arg);
        } else if (arg == "--overwrite-all") {
            flagOnly();
            o.sfx.flags |= image_format::SFX_OVERWRITE_ALL;
            sfxOptions.push_back(arg);
        } else if (arg == "--check-word") {
            flagOnly();
            o.sfx.flags |= image_format::SFX_CHECK_WORD;
            sfxOptions.push_back(arg);
        } else if (arg == "--attr-mode") {
            const std::string v = value();
            size_t used = 0;
            // Starts out of range, so a failed conversion cannot pass for a valid number. Base 0
            // accepts prefixes: "0x20" is 32 and "010" is 8. Comparing used with the length
            // rejects trailing text such as "12x", and "-1" wraps to a huge value that the upper
            // bound catches.
            unsigned long n = 256;
            try {
                n = std::stoul(v, &used, 0);
            } catch (const std::exception&) {
                used = 0;
            }
            if (v.empty() || used != v.size() || n > 255) {
                throw Usage("--attr-mode: '" + v + "' is not a number from 0 to 255");
            }
            o.sfx.attrMode = static_cast<uint8_t>(n);
            sfxOptions.push_back(arg);
        } else if (arg == "-j" || arg == "--jobs") {
            const std::string v = value();
            size_t used = 0;
            unsigned long n = 0;
            try {
                // Base 10 is fixed here, so "010" means ten threads, unlike in --attr-mode.
                n = std::stoul(v, &used, 10);
            } catch (const std::exception&) {
                used = 0;
            }
            if (v.empty() || used != v.size() || n < 1 || n > 1024) {
                throw Usage(arg + ": '" + v + "' is not a number of threads from 1 to 1024");
            }
            o.jobs = static_cast<unsigned>(n);
        } else if (arg == "--notice") {
            noticeUtf8 = value();
        } else if (arg == "--notice-file") {
            noticeUtf8 = ReadNoticeFile(value());
        } else if (arg == "--lzh-only") {
            flagOnly();
            o.lzhOnly = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Usage("unknown option '" + arg + "'");
        } else {
            operands.push_back(arg);
        }
    }
    // Returns before the operand checks, so --help works without an output or input. Errors met
    // during the walk have already been thrown by then.
    if (o.help || o.version) {
        return o;
    }
    if (!haveOutputOption) {
        if (operands.empty()) {
            throw Usage("no output file given");
        }
        // Without -o the first operand is the output: "out.exe a b" writes out.exe from a and b.
        // It has to be removed here, or it would also be taken as an input.
        o.output = operands.front();
        operands.erase(operands.begin());
    }
    if (operands.empty()) {
        throw Usage("no input files given");
    }
    o.inputs = std::move(operands);
    // Checked after the loop so that --lzh-only is caught on either side of the image options. The
    // notice is not in this list, as it is stored as a member and suits a plain archive too.
    if (o.lzhOnly && !sfxOptions.empty()) {
        throw Usage(sfxOptions.front() + " configures an image; a plain archive (--lzh-only) "
                                         "has no place for it");
    }
    if (noticeUtf8) {
        // A notice file that is not UTF-8 is taken to be in CP932 already, byte for byte.
        const std::string text = WindowsLineEnds(*noticeUtf8);
        // The npos limit switches off the length check in Ansi, leaving it to the test below,
        // which covers both branches.
        o.notice = IsUtf8(text) ? Ansi("the notice", text, std::string::npos) : text;
        // Needed for the branch that bypasses Ansi, where the raw bytes have not been searched for
        // NUL.
        if (o.notice->find('\0') != std::string::npos) {
            throw Usage("the notice may not contain NUL bytes");
        }
        // The size includes the CRs added above: 1000 bytes with 30 lone line feeds come to 1030
        // and are refused.
        if (o.notice->size() > MAX_NOTICE) {
            throw Usage("the notice has " + std::to_string(o.notice->size()) +
                        " bytes; the runtime shows at most " + std::to_string(MAX_NOTICE));
        }
        if (o.notice->empty()) {
            throw Usage("the notice is empty");
        }
    }
    return o;
}

} // namespace qbuild
