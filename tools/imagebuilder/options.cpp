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

// The arguments one at a time; an option's value is given inline (--name=value, long options
// only) or as the next argument.
class Arguments {
  public:
    explicit Arguments(const std::vector<std::string>& args) : args_(args) {}

    bool Next() {
        if (++at_ >= args_.size()) {
            return false;
        }
        name_ = args_[at_];
        inline_.reset();
        if (name_.rfind("--", 0) == 0 && name_.find('=') != std::string::npos) {
            inline_ = name_.substr(name_.find('=') + 1);
            name_ = name_.substr(0, name_.find('='));
        }
        return true;
    }
    const std::string& Name() const { return name_; }
    std::string Value() {
        if (inline_) {
            return *inline_;
        }
        if (at_ + 1 >= args_.size()) {
            throw Usage(name_ + " needs a value");
        }
        return args_[++at_];
    }
    void NoValue() const {
        if (inline_) {
            throw Usage(name_ + " takes no value");
        }
    }
    // The arguments after this one, all of them operands (after "--").
    std::vector<std::string> Rest() const {
        return {args_.begin() + static_cast<long>(at_) + 1, args_.end()};
    }

  private:
    const std::vector<std::string>& args_;
    size_t at_ = static_cast<size_t>(-1);
    std::string name_;
    std::optional<std::string> inline_;
};

// A whole number from low to high written in the base (0: C's prefixes); none otherwise.
std::optional<unsigned long> WholeNumber(const std::string& text, int base, unsigned long low,
                                         unsigned long high) {
    size_t used = 0;
    unsigned long n = 0;
    try {
        n = std::stoul(text, &used, base);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (text.empty() || used != text.size() || n < low || n > high) {
        return std::nullopt;
    }
    return n;
}

void SetMethod(Options& o, const std::string& m) {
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
}

// The options that configure the image's own settings (none of which a plain archive has); false
// when the argument is none of them.
bool TakeImageOption(Arguments& args, Options& o) {
    const std::string& arg = args.Name();
    if (arg == "--caption") {
        o.sfx.caption = Ansi(arg, args.Value(), MAX_CAPTION);
    } else if (arg == "--label") {
        o.sfx.dirLabel = Ansi(arg, args.Value(), MAX_LABEL);
    } else if (arg == "--dir") {
        o.sfx.defaultDir = Ansi(arg, args.Value(), MAX_DEFAULT_DIR);
    } else if (arg == "--run") {
        o.sfx.runCommand = Ansi(arg, args.Value(), MAX_RUN_COMMAND);
    } else if (arg == "--auto-start" || arg == "--overwrite-all" || arg == "--check-word") {
        args.NoValue();
        o.sfx.flags |= arg == "--auto-start"      ? image_format::SFX_AUTO_START
                       : arg == "--overwrite-all" ? image_format::SFX_OVERWRITE_ALL
                                                  : image_format::SFX_CHECK_WORD;
    } else if (arg == "--attr-mode") {
        const std::string v = args.Value();
        std::optional<unsigned long> n = WholeNumber(v, 0, 0, 255);
        if (!n) {
            throw Usage("--attr-mode: '" + v + "' is not a number from 0 to 255");
        }
        o.sfx.attrMode = static_cast<uint8_t>(*n);
    } else {
        return false;
    }
    return true;
}

// The options of the builder itself; false when the argument is none of them.
bool TakeBuilderOption(Arguments& args, Options& o, std::optional<std::string>* noticeUtf8) {
    const std::string& arg = args.Name();
    if (arg == "-h" || arg == "--help") {
        o.help = true;
    } else if (arg == "--version") {
        o.version = true;
    } else if (arg == "-q" || arg == "--quiet" || arg == "-v" || arg == "--verbose") {
        args.NoValue();
        o.verbosity = arg == "-q" || arg == "--quiet" ? 0 : 2;
    } else if (arg == "-C") {
        o.baseDir = args.Value();
    } else if (arg == "--method") {
        SetMethod(o, args.Value());
    } else if (arg == "-j" || arg == "--jobs") {
        const std::string v = args.Value();
        std::optional<unsigned long> n = WholeNumber(v, 10, 1, 1024);
        if (!n) {
            throw Usage(arg + ": '" + v + "' is not a number of threads from 1 to 1024");
        }
        o.jobs = static_cast<unsigned>(*n);
    } else if (arg == "--notice") {
        *noticeUtf8 = args.Value();
    } else if (arg == "--notice-file") {
        *noticeUtf8 = ReadNoticeFile(args.Value());
    } else if (arg == "--lzh-only") {
        args.NoValue();
        o.lzhOnly = true;
    } else {
        return false;
    }
    return true;
}

// The notice in CP932 with CR LF line ends. A notice file that is not UTF-8 is taken to be in
// CP932 already, byte for byte.
std::string NoticeText(const std::string& utf8) {
    const std::string text = WindowsLineEnds(utf8);
    std::string notice = IsUtf8(text) ? Ansi("the notice", text, std::string::npos) : text;
    if (notice.find('\0') != std::string::npos) {
        throw Usage("the notice may not contain NUL bytes");
    }
    if (notice.size() > MAX_NOTICE) {
        throw Usage("the notice has " + std::to_string(notice.size()) +
                    " bytes; the runtime shows at most " + std::to_string(MAX_NOTICE));
    }
    if (notice.empty()) {
        throw Usage("the notice is empty");
    }
    return notice;
}

// The output is -o's, else the first operand; the inputs are the operands left.
void TakeOperands(Options& o, std::vector<std::string> operands, bool haveOutputOption) {
    if (!haveOutputOption) {
        if (operands.empty()) {
            throw Usage("no output file given");
        }
        o.output = operands.front();
        operands.erase(operands.begin());
    }
    if (operands.empty()) {
        throw Usage("no input files given");
    }
    o.inputs = std::move(operands);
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
    std::optional<std::string> imageOption; // the first given, for the check against --lzh-only
    Arguments reader(args);
    while (reader.Next()) {
        const std::string& arg = reader.Name();
        if (arg == "--") {
            std::vector<std::string> rest = reader.Rest();
            operands.insert(operands.end(), rest.begin(), rest.end());
            break;
        }
        if (arg == "-o" || arg == "--output") {
            o.output = reader.Value();
            haveOutputOption = true;
        } else if (TakeImageOption(reader, o)) {
            imageOption = imageOption.value_or(arg);
        } else if (!TakeBuilderOption(reader, o, &noticeUtf8)) {
            if (arg.size() > 1 && arg[0] == '-') {
                throw Usage("unknown option '" + arg + "'");
            }
            operands.push_back(arg);
        }
    }
    if (o.help || o.version) {
        return o;
    }
    TakeOperands(o, std::move(operands), haveOutputOption);
    if (o.lzhOnly && imageOption) {
        throw Usage(*imageOption + " configures an image; a plain archive (--lzh-only) "
                                   "has no place for it");
    }
    if (noticeUtf8) {
        o.notice = NoticeText(*noticeUtf8);
    }
    return o;
}

} // namespace qbuild
