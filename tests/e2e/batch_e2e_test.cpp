// Batch mode end to end: the launcher is run as a script would run it (quorvane -l|-t|-x ...),
// and its stdout, stderr, exit code and the files on disk are checked.
#include "display/json_string.h"
#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utime.h>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// ---- A small JSON reader, enough to check the output field by field ----

struct Json {
    // Says which of the members below holds the value; the others keep their defaults. Reading the
    // wrong one does not throw: the text of a number is empty and the number of a string is 0.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // A missing field throws instead of yielding a default, so a misspelt or dropped key fails the
    // test rather than passing as null or 0.
    const Json& operator[](const std::string& key) const {
        auto found = fields.find(key);
        if (kind != Object || found == fields.end()) {
            throw std::runtime_error("no field " + key);
        }
        return found->second;
    }
    const Json& operator[](size_t index) const { return items.at(index); }
    bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

// A recursive-descent reader: one call of Value consumes one complete value, calling itself for
// keys, items and field values, and leaves at_ on the first character after it. Malformed input
// ends in an exception, which fails the test. The text is held by reference and must outlive the
// reader.
class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : text_(text) {}
    Json Value() {
        Skip();
        Json value;
        // Peek uses at(), so text that breaks off where a value is due throws here instead of
        // being read past its end.
        const char c = Peek();
        if (c == '{') {
            value.kind = Json::Object;
            ++at_;
            Skip();
            // The empty object is settled first, because the loop below reads a key before it
            // looks for a comma or the closing brace.
            if (Peek() == '}') {
                ++at_;
                return value;
            }
            // Keys are read as ordinary values and only their text is used. A repeated key keeps
            // the last value. After a trailing comma the next Value call meets the brace, takes it
            // for a number and throws.
            do {
                Skip();
                std::string key = Value().text;
                Expect(':');
                value.fields[key] = Value();
                Skip();
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            value.kind = Json::Array;
            ++at_;
            Skip();
            if (Peek() == ']') {
                ++at_;
                return value;
            }
            do {
                value.items.push_back(Value());
                Skip();
            } while (Take(','));
            Expect(']');
        } else if (c == '"') {
            value.kind = Json::String;
            ++at_;
            while (Peek() != '"') {
                char next = text_.at(at_++);
                // The character after a backslash is consumed together with it, so an escaped
                // quote is added to the text and does not end the string.
                if (next == '\\') {
                    char escaped = text_.at(at_++);
                    if (escaped == 'u') {
                        value.text +=
                            static_cast<char>(std::stoi(text_.substr(at_, 4), nullptr, 16));
                        at_ += 4;
                    } else {
                        // Apart from the three control letters an escaped character stands for
                        // itself, which covers the quote, the backslash and the slash.
                        value.text += escaped == 'n'   ? '\n'
                                      : escaped == 't' ? '\t'
                                      : escaped == 'r' ? '\r'
                                                       : escaped;
                    }
                } else {
                    value.text += next;
                }
            }
            ++at_;
        } else if (text_.compare(at_, 4, "null") == 0) {
            // A new value is already of kind Null, so there is nothing to set, only four
            // characters to pass.
            at_ += 4;
        } else if (text_.compare(at_, 4, "true") == 0 || text_.compare(at_, 5, "false") == 0) {
            value.kind = Json::Bool;
            value.boolean = c == 't';
            at_ += value.boolean ? 4 : 5;
        } else {
            // Whatever is left must be a number; stod throws when it finds none, so stray
            // characters are caught here. It also reports how much it consumed: for "70000," used
            // is 5 and at_ then stands on the comma.
            value.kind = Json::Number;
            size_t used = 0;
            value.number = std::stod(text_.substr(at_), &used);
            at_ += used;
        }
        return value;
    }
    // White space is passed first, so the newline after the last object does not look like the
    // start of another value.
    bool AtEnd() {
        Skip();
        return at_ >= text_.size();
    }

  private:
    char Peek() const { return text_.at(at_); }
    void Skip() {
        // The cast matters: isspace is undefined for a negative char, and bytes of UTF-8 text can
        // be negative.
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }
    // Consumes the character only on a match. Without one at_ has still moved over white space,
    // which is harmless because the callers skip it anyway.
    bool Take(char c) {
        Skip();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) {
            throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_));
        }
    }
    const std::string& text_;
    size_t at_ = 0;
};

// One JSON object per line.
std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> values;
    JsonReader reader(text);
    // Each round consumes a value or throws, so the loop ends. Newlines count as plain white space
    // here; the tests check the number of objects, not the line breaks between them.
    while (!reader.AtEnd()) {
        values.push_back(reader.Value());
    }
    return values;
}

// ---- Running the launcher ----

struct Outcome {
    int exitCode = -1; // -1: ended by a signal
    std::string out;
    std::string err;
    long maxRssKb = 0; // the process's peak resident memory
};

struct Launch {
    std::vector<std::string> args;
    fs::path cwd;
    fs::path home;          // HOME and XDG_DATA_HOME point here (default machine lives below)
    long fileSizeLimit = 0; // RLIMIT_FSIZE in bytes; 0: none
    long addressLimit = 0;  // RLIMIT_AS in bytes; 0: none
};

Outcome Launcher(const Launch& launch) {
    TempDir logs;
    const fs::path out = logs / "out";
    const fs::path err = logs / "err";
    pid_t pid = fork();
    if (pid == 0) {
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
            _exit(127);
        }
        if (!launch.home.empty()) {
            setenv("HOME", launch.home.c_str(), 1);
            setenv("XDG_DATA_HOME", (launch.home / "xdg").c_str(), 1);
        }
        setenv("TZ", "UTC", 1);
        if (launch.fileSizeLimit > 0) {
            rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit),
                         static_cast<rlim_t>(launch.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (launch.addressLimit > 0) {
            rlimit limit{static_cast<rlim_t>(launch.addressLimit),
                         static_cast<rlim_t>(launch.addressLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv = {const_cast<char*>(QUORVANE_BIN)};
        for (const std::string& arg : launch.args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(QUORVANE_BIN, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.maxRssKb = usage.ru_maxrss;
    outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every file below root with its bytes, for "nothing changed" checks.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    // The directory iterator would throw on a missing root. An empty map makes "does not exist"
    // equal to "contains nothing", which is enough for these checks.
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Directories are entered with a marker, so that a newly made empty folder also shows up
        // as a change. Times and permissions are not part of the comparison.
        files[fs::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
    }
    return files;
}

void SetMtime(const fs::path& path, time_t when) {
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Built with AddressSanitizer: memory limits and peak sizes mean nothing then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// 日本.TXT in the machine's code page, CP932.
const std::string SJIS_NAME = "\x93\xfa\x96\x7b.TXT";
const std::string SJIS_NAME_UTF8 = "日本.TXT";

class BatchTest : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path work = dir / "work";
    fs::path home = dir / "home";
    fs::path machine = dir / "machine";

    // The machine folder is deliberately absent: the launcher is only told its path. Home starts
    // empty, so anything found in it later was put there by a run.
    void SetUp() override {
        fs::create_directories(work);
        fs::create_directories(home);
    }

    // Images go beside the work folder and not into it, which keeps them out of the snapshots
    // taken of it.
    fs::path Write(const std::string& name, const ImageSpec& contents) {
        fs::path path = dir / name;
        WriteFile(path, BuildImage(contents));
        return path;
    }

    Outcome Quorvane(std::vector<std::string> args, long fileSizeLimit = 0) {
        return Launcher({std::move(args), work, home, fileSizeLimit, 0});
    }
};

// The listing image: every configuration field, a notice, a directory, a Shift-JIS name, a
// member aimed at the Windows directory, a packed member and a check word.
ImageSpec ListingImage() {
    // The order of the members is relied upon: the notice is number 0 and MIXED.TXT number 4, and
    // the listing test reads contents.members[4] directly. Add new members at the end, or adjust
    // that index.
    ImageSpec contents;
    contents.caption = "List Test";
    contents.dirLabel = "Install to:";
    contents.defaultDir = "%WinDir%\\APP";
    contents.runCommand = "SETUP.EXE /q";
    contents.flags = 0x01 | 0x04; // auto-start, check word
    contents.attrMode = 1;
    contents.members.push_back(StoredMember("!", "Read me\nfirst"));
    MemberSpec sub;
    // A directory entry has a name ending in a backslash, the method -lhd- and no data.
    sub.name = "SUB\\";
    sub.method = 'd';
    contents.members.push_back(sub);
    MemberSpec sjis = StoredMember("SUB\\" + SJIS_NAME, "kanji");
    // A DOS time holds hours, minutes and seconds halved in 5, 6 and 5 bits: 0x6A21 is 13, 17 and
    // 1, thus 13:17:02. The date holds years since 1980, month and day in 7, 4 and 5 bits: 0x5A3F
    // is 45, 1 and 31, thus 2025-01-31.
    sjis.dosTime = 0x6A21; // 13:17:02
    sjis.dosDate = 0x5A3F; // 2025-01-31
    // Archive 0x20 plus read-only 0x01. The JSON listing shows it as 33, the text listing as "RA".
    sjis.attribute = 0x21;
    contents.members.push_back(sjis);
    contents.members.push_back(StoredMember("%WinDir%\\APP.INI", "[app]\n"));
    // One compressed member is taken over from the fixture archive, so the listing also covers a
    // method whose packed size differs from the size.
    for (const MemberSpec& member : FixtureMembers("lh5.lzh")) {
        if (member.name == "MIXED.TXT") {
            contents.members.push_back(member);
        }
    }
    return contents;
}

TEST_F(BatchTest, ListShowsEveryFieldAsJson) {
    ImageSpec contents = ListingImage();
    const fs::path image = Write("list.exe", contents);
    Outcome run = Quorvane({"--list", "--json", image.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<Json> objects = JsonLines(run.out);
    // An assertion and not an expectation, since objects[0] is used right below.
    ASSERT_EQ(objects.size(), 1u) << run.out;
    const Json& json = objects[0];
    EXPECT_EQ(json["image"].text, image.string());
    EXPECT_EQ(json["error"].kind, Json::Null);
    EXPECT_EQ(json["notice"].text, "Read me\nfirst");
    const Json& config = json["config"];
    EXPECT_EQ(config["caption"].text, "List Test");
    EXPECT_EQ(config["label"].text, "Install to:");
    EXPECT_EQ(config["destination"].text, "%WinDir%\\APP");
    EXPECT_EQ(config["destination_expanded"].text, "C:\\WINDOWS\\APP");
    EXPECT_EQ(config["command"].text, "SETUP.EXE /q");
    ASSERT_EQ(config["flags"].items.size(), 2u);
    EXPECT_EQ(config["flags"][0].text, "auto-start");
    EXPECT_EQ(config["flags"][1].text, "check-word");
    EXPECT_EQ(config["attribute_mode"].number, 1);
    EXPECT_TRUE(config["check_word"].boolean);
    EXPECT_TRUE(config["check_word_matches"].boolean);

    const Json& members = json["members"];
    ASSERT_EQ(members.items.size(), 4u) << "the notice is shown as the notice, not as a member";
    // The expected listing, in image order without the notice. Plain names resolve to D:, those
    // with %WinDir% to C:\WINDOWS. Stored members have equal packed and plain sizes, such as 5 for
    // "kanji". Attributes are decimal here: 32 is the archive bit 0x20.
    struct Row {
        const char* name;
        const char* dosPath;
        const char* method;
        double packed;
        double size;
        const char* time;
        double attributes;
    } rows[] = {
        {"SUB\\", "D:\\SUB\\", "-lhd-", 0, 0, "2025-01-01 12:00:00", 32},
        {"SUB\\日本.TXT", "D:\\SUB\\日本.TXT", "-lh0-", 5, 5, "2025-01-31 13:17:02", 33},
        {"%WinDir%\\APP.INI", "C:\\WINDOWS\\APP.INI", "-lh0-", 6, 6, "2025-01-01 12:00:00", 32},
        {"MIXED.TXT", "D:\\MIXED.TXT", "-lh5-",
         static_cast<double>(contents.members[4].packed.size()), 70000, "2024-05-06 07:08:10", 32},
    };
    // A directory has no data and a CRC of 0. The stored members' CRCs are computed from their
    // text, and the packed one brings its own from the fixture. Row i belongs to image member i +
    // 1, as the notice takes number 0.
    const uint16_t crcs[] = {0, Crc16("kanji"), Crc16("[app]\n"), *contents.members[4].crc};
    for (size_t i = 0; i < 4; ++i) {
        const Json& member = members[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(member["name"].text, rows[i].name);
        EXPECT_EQ(member["dos_path"].text, rows[i].dosPath);
        EXPECT_EQ(member["method"].text, rows[i].method);
        EXPECT_EQ(member["packed"].number, rows[i].packed);
        EXPECT_EQ(member["size"].number, rows[i].size);
        EXPECT_EQ(member["time"].text, rows[i].time);
        EXPECT_EQ(member["attributes"].number, rows[i].attributes);
        EXPECT_EQ(member["crc"].number, crcs[i]);
    }
}

TEST_F(BatchTest, ListAsTextAndTheCheckWord) {
    ImageSpec contents = ListingImage();
    const fs::path image = Write("list.exe", contents);
    Outcome text = Quorvane({"-l", image.string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The parts are looked for anywhere in the output and in no order, so the layout may change as
    // long as the facts are still shown.
    for (const char* part :
         {"List Test", "Install to:", "%WinDir%\\APP -> C:\\WINDOWS\\APP", "SETUP.EXE /q",
          "auto-start, check-word", "present, matches", "Read me", "first",
          "SUB\\日本.TXT -> D:\\SUB\\日本.TXT", "2025-01-31 13:17:02", "RA", "-lh5-", "70000",
          "%WinDir%\\APP.INI -> C:\\WINDOWS\\APP.INI"}) {
        EXPECT_TRUE(Contains(text.out, part)) << part << "\n" << text.out;
    }

    contents.checkWord = 0x1234; // not the XOR of the CRCs
    // Only the check word differs from the first image. The listing must still be complete, while
    // exit code 3 and an error in both the JSON and stderr report the mismatch.
    const fs::path altered = Write("altered.exe", contents);
    Outcome json = Quorvane({"-l", "--json", altered.string()});
    EXPECT_EQ(json.exitCode, 3);
    // Copied, not bound to a reference: the vector it comes from is gone at the end of the
    // statement.
    const Json object = JsonLines(json.out).at(0);
    EXPECT_TRUE(object["config"]["check_word"].boolean);
    EXPECT_FALSE(object["config"]["check_word_matches"].boolean);
    EXPECT_EQ(object["members"].items.size(), 4u) << "the members are listed all the same";
    EXPECT_TRUE(Contains(object["error"].text, "check word")) << object["error"].text;
    EXPECT_TRUE(Contains(json.err, altered.string()));
}

TEST_F(BatchTest, TestModeVerdictsAndNothingWritten) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("A.TXT", "alpha alpha"));
    contents.members.push_back(StoredMember("B.TXT", "bravo bravo"));
    // The success line below counts 7 members, two stored ones and five from this archive.
    // MIXED.TXT has to be the first of the five, since members[2] is damaged under that name.
    for (const MemberSpec& member : FixtureMembers("lh5.lzh")) {
        contents.members.push_back(member);
    }
    const std::string good = BuildImage(contents);
    std::string flipped = good;
    // Turns the "v" of the first "bravo" into "V". The data is stored uncompressed and keeps its
    // length, so the image remains well formed and just the CRC of B.TXT is wrong.
    flipped[flipped.find("bravo bravo") + 3] ^= 0x20;
    // Cutting 300 bytes from the end damages the image itself rather than a member's contents,
    // hence exit code 3 instead of 1.
    const std::string truncated = good.substr(0, good.size() - 300);
    std::string damagedPacked = good; // the middle of MIXED.TXT's compressed data
    // XOR with a nonzero value is certain to change the byte. The packed data must be longer than
    // 9000 bytes, or the damage would land in a later member.
    damagedPacked[good.find(contents.members[2].packed) + 9000] ^= 0x5A;

    struct Case {
        const char* name;
        // A reference to one of the four strings above, which saves copying the images; those
        // strings must outlive the table.
        const std::string& bytes;
        int exitCode;
        const char* named; // the member the error line names
    } cases[] = {
        {"good.exe", good, 0, nullptr},
        {"flipped.exe", flipped, 1, "B.TXT"},
        {"packed.exe", damagedPacked, 1, "MIXED.TXT"},
        {"truncated.exe", truncated, 3, nullptr},
    };
    // Gives the snapshot a file whose deletion or alteration would be noticed; an empty folder
    // could only reveal additions.
    WriteFile(work / "keep.txt", "the work folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path image = dir / c.name;
        WriteFile(image, c.bytes);
        const auto workBefore = Snapshot(work);
        Outcome run = Quorvane({"-t", "-v", image.string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err << run.out;
        EXPECT_EQ(Snapshot(work), workBefore);
        EXPECT_TRUE(Snapshot(home).empty()) << "no machine was made under HOME";
        if (c.named != nullptr) {
            EXPECT_TRUE(Contains(run.err, image.string() + ": " + c.named + ": ")) << run.err;
            // Every other member was still tested.
            EXPECT_TRUE(Contains(run.out, "ok      HALF1.TXT")) << run.out;
        }
        if (c.exitCode == 0) {
            EXPECT_TRUE(Contains(run.out, "7 members tested, all OK")) << run.out;
            EXPECT_TRUE(run.err.empty()) << run.err;
        }
        if (c.exitCode == 3) {
            EXPECT_TRUE(Contains(run.err, "lost")) << run.err;
        }
    }
    // Quiet: only the error line.
    Outcome quiet = Quorvane({"-t", "-q", (dir / "flipped.exe").string()});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_TRUE(quiet.out.empty()) << quiet.out;
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;
}

// Existing files against the three policies: OLD.TXT is older than its member, NEW.TXT newer,
// RO.TXT older and read-only (the image keeps attributes as stored, so it cannot be replaced).
TEST_F(BatchTest, OverwritePolicies) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("OLD.TXT", "old member"));
    contents.members.push_back(StoredMember("NEW.TXT", "new member"));
    contents.members.push_back(StoredMember("RO.TXT", "ro member"));
    contents.members.push_back(StoredMember("FRESH.TXT", "fresh"));
    const fs::path image = Write("policies.exe", contents);
    struct Case {
        const char* policy;
        int exitCode;
        bool oldReplaced;
        bool newReplaced;
    } cases[] = {
        {"never", 0, false, false},
        {"all", 1, true, true},
        {"newer", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        const fs::path out = dir / (std::string("out-") + c.policy);
        fs::create_directories(out);
        WriteFile(out / "OLD.TXT", "existing");
        WriteFile(out / "NEW.TXT", "existing");
        WriteFile(out / "RO.TXT", "existing");
        SetMtime(out / "OLD.TXT", 946684800);  // 2000
        SetMtime(out / "NEW.TXT", 1893456000); // 2030
        SetMtime(out / "RO.TXT", 946684800);
        fs::permissions(out / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
        Outcome run = Quorvane({"-x", "--here", "-o", out.string(), "--machine", machine.string(),
                                "--overwrite", c.policy, "--keep-going", image.string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err << run.out;
        EXPECT_EQ(ReadFile(out / "OLD.TXT"), c.oldReplaced ? "old member" : "existing");
        EXPECT_EQ(ReadFile(out / "NEW.TXT"), c.newReplaced ? "new member" : "existing");
        EXPECT_EQ(ReadFile(out / "RO.TXT"), "existing");
        EXPECT_EQ(ReadFile(out / "FRESH.TXT"), "fresh");
        if (c.exitCode == 0) {
            EXPECT_TRUE(Contains(run.out, "3 kept")) << run.out;
            EXPECT_TRUE(
                Contains(run.out, "kept (existing file): RO.TXT -> " + (out / "RO.TXT").string()))
                << run.out;
        } else {
            EXPECT_TRUE(Contains(run.err, image.string() + ": RO.TXT -> " +
                                              (out / "RO.TXT").string() +
                                              ": cannot create: the file is read-only"))
                << run.err;
        }
        if (!c.newReplaced) {
            EXPECT_TRUE(Contains(run.out, "NEW.TXT -> " + (out / "NEW.TXT").string())) << run.out;
        }
    }
}

// A CRC error in the middle: the run stops there, or goes on with --keep-going; --keep-broken
// keeps the bad output under a name that says so.
TEST_F(BatchTest, KeepGoingAndKeepBroken) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("A.TXT", "first"));
    MemberSpec bad = StoredMember("BAD.TXT", "broken data");
    bad.crc = 0xBEEF;
    contents.members.push_back(bad);
    contents.members.push_back(StoredMember("C.TXT", "last"));
    const fs::path image = Write("crc.exe", contents);
    struct Case {
        std::vector<std::string> options;
        bool laterPresent;
        bool brokenKept;
    } cases[] = {
        {{}, false, false},
        {{"--keep-going"}, true, false},
        {{"--keep-going", "--keep-broken"}, true, true},
        {{"--keep-broken"}, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path out = dir / ("out" + std::to_string(n++));
        SCOPED_TRACE(out.string());
        std::vector<std::string> args = {"-x",         "--here",    "-o",
                                         out.string(), "--machine", machine.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(image.string());
        Outcome run = Quorvane(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, image.string() + ": BAD.TXT -> " +
                                          (out / "BAD.TXT").string() + ": CRC error"))
            << run.err;
        EXPECT_EQ(ReadFile(out / "A.TXT"), "first");
        EXPECT_FALSE(fs::exists(out / "BAD.TXT"));
        EXPECT_EQ(fs::exists(out / "C.TXT"), c.laterPresent);
        if (c.laterPresent) {
            EXPECT_EQ(ReadFile(out / "C.TXT"), "last");
        } else {
            EXPECT_TRUE(Contains(run.out, "1 not reached")) << run.out;
        }
        EXPECT_EQ(fs::exists(out / "BAD.TXT.crc-error"), c.brokenKept);
        if (c.brokenKept) {
            EXPECT_EQ(ReadFile(out / "BAD.TXT.crc-error"), "broken data");
        }
    }
}

// Files that cannot be created are named with the host's cause, and --keep-going reaches each.
TEST_F(BatchTest, CreateFailuresNameTheCause) {
    std::string deep;
    for (int i = 0; i < 20; ++i) {
        deep += "FOLDER" + std::to_string(10 + i) + "\\";
    }
    ImageSpec contents;
    contents.members.push_back(StoredMember("DIR.TXT", "a directory stands there"));
    contents.members.push_back(StoredMember("Q:\\NODRIVE.TXT", "no drive Q:"));
    contents.members.push_back(StoredMember(deep + "DEEP.TXT", "too deep"));
    contents.members.push_back(StoredMember("LAST.TXT", "last"));
    const fs::path image = Write("create.exe", contents);
    const fs::path out = dir / "out";
    fs::create_directories(out / "DIR.TXT");
    Outcome run = Quorvane({"-x", "--here", "-o", out.string(), "--machine", machine.string(),
                            "--overwrite", "all", "--keep-going", image.string()});
    EXPECT_EQ(run.exitCode, 1);
    struct Case {
        const char* member;
        const char* cause;
    } cases[] = {
        {"DIR.TXT -> ", ": cannot create: a directory is in the way"},
        {"Q:\\NODRIVE.TXT -> ", ": cannot create: the machine has no drive Q:"},
        {"DEEP.TXT -> ", ": cannot create: the path is too long"},
    };
    for (const Case& c : cases) {
        const size_t at = run.err.find(c.member);
        ASSERT_NE(at, std::string::npos) << c.member << "\n" << run.err;
        const size_t line = run.err.rfind('\n', at) + 1; // npos + 1: the first line
        const std::string text = run.err.substr(line, run.err.find('\n', at) - line);
        EXPECT_EQ(text.rfind(image.string() + ": ", 0), 0u) << text;
        EXPECT_TRUE(Contains(text, c.cause)) << text;
    }
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    EXPECT_EQ(ReadFile(out / "LAST.TXT"), "last");
}

// A write that fails (the file-size limit stands in for a full disk) ends the member through
// the program's fatal path; the partial file goes, and --keep-going reaches the next member.
TEST_F(BatchTest, WriteErrorWithKeepGoing) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("BIG.BIN", std::string(200000, 'x')));
    contents.members.push_back(StoredMember("SMALL.TXT", "small"));
    const fs::path image = Write("big.exe", contents);
    const fs::path out = dir / "out";
    Outcome run = Quorvane({"-x", "--here", "-o", out.string(), "--machine", machine.string(),
                            "--keep-going", "--json", image.string()},
                           100000);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, image.string() + ": BIG.BIN -> " + (out / "BIG.BIN").string() +
                                      ": cannot write"))
        << run.err;
    EXPECT_FALSE(fs::exists(out / "BIG.BIN"));
    EXPECT_EQ(ReadFile(out / "SMALL.TXT"), "small");
    const Json json = JsonLines(run.out).at(0);
    EXPECT_EQ(json["members"][0]["status"].text, "failed");
    EXPECT_EQ(json["members"][1]["status"].text, "extracted");
    EXPECT_EQ(json["exit_code"].number, 1);
}

// Members aimed at another drive land where the program puts them, and the summary names them;
// the notice and the command after extraction are printed, the command never started.
TEST_F(BatchTest, ExtractListsWhatLandsOutsideTheOutputFolder) {
    ImageSpec contents;
    contents.runCommand = "SETUP.EXE";
    contents.members.push_back(StoredMember("!", "Agree?"));
    contents.members.push_back(StoredMember("%WinDir%\\APP.INI", "[app]\n"));
    contents.members.push_back(StoredMember("C:\\ROOT.TXT", "root"));
    contents.members.push_back(StoredMember("SETUP.EXE", "#!/bin/sh\ntouch started\n"));
    const fs::path image = Write("aimed.exe", contents);
    const fs::path out = dir / "new" / "out"; // created when missing
    Outcome run = Quorvane(
        {"-x", "--here", "-o", out.string(), "--machine", machine.string(), image.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(machine / "WINDOWS" / "APP.INI"), "[app]\n");
    EXPECT_EQ(ReadFile(machine / "ROOT.TXT"), "root");
    EXPECT_TRUE(Contains(run.out, "outside the output folder: %WinDir%\\APP.INI -> " +
                                      (machine / "WINDOWS" / "APP.INI").string()))
        << run.out;
    EXPECT_TRUE(Contains(run.out, "C:\\ROOT.TXT -> " + (machine / "ROOT.TXT").string()));
    EXPECT_TRUE(Contains(run.out, "notice (answered Yes): Agree?")) << run.out;
    EXPECT_TRUE(Contains(run.out, "not started: SETUP.EXE")) << run.out;
    EXPECT_FALSE(fs::exists(out / "started"));
    EXPECT_FALSE(fs::exists(work / "started"));
    EXPECT_TRUE(run.err.empty()) << run.err;
}

// Several images: each into DIR/<name>/, in the order given also with --jobs, the worst exit
// code wins and every image is still processed.
TEST_F(BatchTest, SeveralImagesIntoOneFolder) {
    ImageSpec one;
    one.members.push_back(StoredMember("ONE.TXT", "1"));
    ImageSpec two;
    two.members.push_back(StoredMember("TWO.TXT", "2"));
    const fs::path first = Write("first.exe", one);
    const fs::path notImage = dir / "plain.exe";
    WriteFile(notImage, "not an image at all");
    const fs::path second = Write("second.EXE", two);
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const fs::path out = dir / (std::string("all") + jobs);
        Outcome run =
            Quorvane({"-x", "-o", out.string(), "--machine", machine.string(), "--jobs", jobs,
                      "--json", first.string(), notImage.string(), second.string()});
        EXPECT_EQ(run.exitCode, 2) << run.err; // not an image
        EXPECT_EQ(ReadFile(out / "first" / "ONE.TXT"), "1");
        EXPECT_EQ(ReadFile(out / "second" / "TWO.TXT"), "2");
        std::vector<Json> objects = JsonLines(run.out);
        ASSERT_EQ(objects.size(), 3u) << run.out;
        EXPECT_EQ(objects[0]["image"].text, first.string());
        EXPECT_EQ(objects[1]["image"].text, notImage.string());
        EXPECT_EQ(objects[1]["exit_code"].number, 2);
        EXPECT_EQ(objects[2]["image"].text, second.string());
        EXPECT_EQ(objects[2]["members"][0]["host_path"].text,
                  fs::absolute(out / "second" / "TWO.TXT").lexically_normal().string());
    }
}

// Names whose bytes do not convert from the code page: every object is strict UTF-8 JSON, the
// name carries U+FFFD where a byte was lost, and name_bytes keeps the stored bytes, so two such
// names stay apart.
TEST_F(BatchTest, UndecodableNamesStayValidAndDistinct) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("A\x85\x40\x7f"
                                            "B.TXT",
                                            "one"));
    contents.members.push_back(StoredMember("A\x85\x41\x7f"
                                            "B.TXT",
                                            "two"));
    contents.members.push_back(StoredMember("PLAIN.TXT", "three"));
    const fs::path image = Write("names.exe", contents);
    for (const char* mode : {"-l", "-t", "-x"}) {
        SCOPED_TRACE(mode);
        Outcome run = Quorvane({mode, "--json", "-o", (dir / "out").string(), image.string()});
        if (std::string(mode) != "-x") {
            run = Quorvane({mode, "--json", image.string()});
        }
        EXPECT_TRUE(host::IsValidUtf8(run.out)) << run.out;
        const Json json = JsonLines(run.out).at(0);
        EXPECT_EQ(json["format"].number, 1);
        const Json& members = json["members"];
        ASSERT_EQ(members.items.size(), 3u) << run.out;
        EXPECT_TRUE(Contains(members[0]["name"].text, "\xEF\xBF\xBD")) << members[0]["name"].text;
        EXPECT_EQ(members[0]["name_bytes"].text, "4185407f422e545854");
        EXPECT_EQ(members[1]["name_bytes"].text, "4185417f422e545854");
        EXPECT_FALSE(members[2].Has("name_bytes")) << "a name that converts carries no bytes";
        EXPECT_FALSE(members[2]["is_dir"].boolean);
        EXPECT_EQ(json["totals"]["files"].number, 3);
    }
}

// A stored member whose packed size differs from its size: the scan pass skipped by one and the
// extract pass read by the other, taking the rest of the data for the next header. Such a member
// is a damaged header for every pass, and nothing is written.
TEST_F(BatchTest, AStoredMemberWithTwoSizesIsDamagedForEveryPass) {
    ImageSpec contents;
    MemberSpec first = StoredMember("FIRST.TXT", "first" + std::string(20, '.'));
    first.unpackedSize = 5;
    contents.members.push_back(first);
    contents.members.push_back(StoredMember("LAST.TXT", "last"));
    const fs::path image = Write("sizes.exe", contents);
    const fs::path out = dir / "out";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-l", image.string()},
          std::vector<std::string>{"-t", image.string()},
          std::vector<std::string>{"-x", "-o", out.string(), "--machine", machine.string(),
                                   image.string()}}) {
        SCOPED_TRACE(args.front());
        Outcome run = Quorvane(args);
        EXPECT_EQ(run.exitCode, 3) << run.err << run.out;
        EXPECT_TRUE(Contains(run.err, "a member header is damaged")) << run.err;
    }
    EXPECT_TRUE(Snapshot(out).empty());
}

// A stored member whose size runs past its packed data into the members behind it: the member
// blamed is that one (the first), never a sound member behind it, and nothing is "extracted"
// that is not on disk, with --keep-going too.
TEST_F(BatchTest, DataRunningIntoTheNextMemberBlamesItsOwnMember) {
    ImageSpec contents;
    MemberSpec first = StoredMember("FIRST.TXT", "first");
    first.unpackedSize = 5 + 40;
    contents.members.push_back(first);
    contents.members.push_back(StoredMember("NEXT.TXT", "next"));
    contents.members.push_back(StoredMember("LAST.TXT", "last"));
    const fs::path image = Write("drift.exe", contents);
    const fs::path out = dir / "out";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-t", "--json", image.string()},
          std::vector<std::string>{"-x", "--json", "--keep-going", "-o", out.string(), "--machine",
                                   machine.string(), image.string()}}) {
        SCOPED_TRACE(args.front());
        Outcome run = Quorvane(args);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_TRUE(Contains(run.err, "(member 1)")) << run.err;
        EXPECT_FALSE(Contains(run.err, "NEXT.TXT")) << run.err;
        EXPECT_FALSE(Contains(run.err, "LAST.TXT")) << run.err;
        const Json json = JsonLines(run.out).at(0);
        for (const Json& member : json["members"].items) {
            EXPECT_NE(member["status"].text, "extracted") << run.out;
        }
    }
    EXPECT_TRUE(Snapshot(out).empty());
}

// The member a failure is blamed on is the one whose header the pass read: a member whose
// compressed data is damaged fails, the members around it are extracted (and exist), and the
// test mode tests every member.
TEST_F(BatchTest, TheFailedMemberIsTheOneThatFailed) {
    // Block size 1, code-length count 0 and its one symbol 19: no such symbol.
    const std::string badTable("\x00\x01\x04\xC0\x00\x00\x00\x00", 8);
    ImageSpec contents;
    contents.members.push_back(StoredMember("A.TXT", "alpha"));
    contents.members.push_back(PackedMember("BAD.TXT", '5', "never decoded", badTable));
    contents.members.push_back(StoredMember("C.TXT", "charlie"));
    contents.members.push_back(PackedMember("WORSE.TXT", '5', "never decoded", badTable));
    const fs::path image = Write("blame.exe", contents);
    const fs::path out = dir / "out";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> statuses;
    } cases[] = {
        {{"-t", "--json", image.string()}, {"ok", "failed", "ok", "failed"}},
        {{"-x", "--json", "--keep-going", "-o", out.string(), "--machine", machine.string(),
          image.string()},
         {"extracted", "failed", "extracted", "failed"}},
        {{"-x", "--json", "--overwrite", "all", "-o", out.string(), "--machine", machine.string(),
          image.string()},
         {"extracted", "failed", "skipped", "skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[2]);
        Outcome run = Quorvane(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const Json json = JsonLines(run.out).at(0);
        ASSERT_EQ(json["members"].items.size(), c.statuses.size()) << run.out;
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            const Json& member = json["members"][i];
            EXPECT_EQ(member["status"].text, c.statuses[i]) << member["name"].text;
            if (c.statuses[i] == "extracted") {
                EXPECT_TRUE(fs::is_regular_file(member["host_path"].text)) << run.out;
            }
            if (c.statuses[i] == "failed") {
                EXPECT_TRUE(Contains(member["cause"].text, "damaged")) << member["cause"].text;
                EXPECT_TRUE(Contains(run.err, member["name"].text + ": ")) << run.err;
            }
        }
        EXPECT_FALSE(fs::exists(out / "BAD.TXT"));
    }
}

// "extracted" only with something on disk: a folder member that cannot be made (a file stands
// there) has failed, and so have the files in it; the member after them is extracted.
TEST_F(BatchTest, AFolderThatCannotBeMadeIsNotExtracted) {
    ImageSpec contents;
    MemberSpec folder;
    folder.name = "SUB\\";
    folder.method = 'd';
    contents.members.push_back(folder);
    contents.members.push_back(StoredMember("SUB\\A.TXT", "in the folder"));
    contents.members.push_back(StoredMember("B.TXT", "bravo"));
    const fs::path image = Write("folder.exe", contents);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    WriteFile(out / "SUB", "a file where the folder goes");
    Outcome run = Quorvane({"-x", "--here", "--json", "--keep-going", "-o", out.string(),
                            "--machine", machine.string(), image.string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const Json json = JsonLines(run.out).at(0);
    ASSERT_EQ(json["members"].items.size(), 3u) << run.out;
    EXPECT_EQ(json["members"][0]["status"].text, "failed");
    EXPECT_TRUE(json["members"][0]["is_dir"].boolean);
    EXPECT_EQ(json["members"][1]["status"].text, "failed");
    EXPECT_EQ(json["members"][2]["status"].text, "extracted");
    EXPECT_EQ(json["totals"]["extracted_files"].number, 1);
    EXPECT_EQ(json["totals"]["extracted_folders"].number, 0);
    EXPECT_EQ(ReadFile(out / "SUB"), "a file where the folder goes");
}

// What the report says a member became is what the host holds: a member named for a DOS device
// went to the device (no file, no host path), whatever the overwrite policy; a member with the
// directory attribute and data became a folder, and a note says its data was not written.
TEST_F(BatchTest, DevicesAndFoldersWithDataAreReportedAsTheyLanded) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("NUL", "to the bit bucket"));
    contents.members.push_back(StoredMember("SUB\\NUL.TXT", "also nowhere"));
    MemberSpec folder = StoredMember("DATA", "payload");
    folder.attribute = 0x10;
    contents.members.push_back(folder);
    contents.members.push_back(StoredMember("LAST.TXT", "last"));
    const fs::path image = Write("devices.exe", contents);
    for (const char* overwrite : {"never", "all"}) {
        SCOPED_TRACE(overwrite);
        const fs::path out = dir / (std::string("out-") + overwrite);
        Outcome run = Quorvane({"-x", "--here", "--json", "--overwrite", overwrite, "-o",
                                out.string(), "--machine", machine.string(), image.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(Contains(run.err, "not there")) << run.err;
        const Json json = JsonLines(run.out).at(0);
        ASSERT_EQ(json["members"].items.size(), 4u) << run.out;
        for (size_t i : {0u, 1u}) {
            EXPECT_EQ(json["members"][i]["status"].text, "device") << run.out;
            EXPECT_TRUE(json["members"][i]["host_path"].kind == Json::Null) << run.out;
        }
        EXPECT_FALSE(fs::exists(out / "NUL"));
        EXPECT_FALSE(fs::exists(out / "SUB" / "NUL.TXT"));
        EXPECT_EQ(json["totals"]["devices"].number, 2);
        const Json& data = json["members"][2];
        EXPECT_EQ(data["status"].text, "extracted");
        EXPECT_TRUE(fs::is_directory(out / "DATA"));
        EXPECT_TRUE(Contains(data["note"].text, "7 bytes of data were checked, not written"))
            << run.out;
        EXPECT_TRUE(json["members"][3]["note"].kind == Json::Null);
        EXPECT_EQ(ReadFile(out / "LAST.TXT"), "last");
    }
    Outcome text = Quorvane({"-x", "--here", "-o", (dir / "text").string(), "--machine",
                             machine.string(), image.string()});
    EXPECT_TRUE(Contains(text.out, "device (no file written): NUL -> D:\\NUL")) << text.out;
    EXPECT_TRUE(Contains(text.out, "note: DATA -> ")) << text.out;
    EXPECT_TRUE(Contains(text.out, "2 written to devices")) << text.out;
}

// An output folder that cannot be made says the first cause (the file system is read-only), not
// the "No such file or directory" of looking for it afterwards.
TEST_F(BatchTest, AnOutputFolderOnAReadOnlyFileSystemSaysSo) {
    const fs::path readOnly = dir / "ro";
    fs::create_directories(readOnly);
    ImageSpec contents;
    contents.members.push_back(StoredMember("A.TXT", "alpha"));
    const fs::path image = Write("ro.exe", contents);
    RunOptions options;
    options.readOnlyMount = readOnly;
    options.commandLine = {
        "-x", "-o", (readOnly / "out").string(), "--machine", machine.string(), image.string()};
    RunResult run = RunQuorvane(options);
    EXPECT_EQ(run.exitCode, 2) << run.stderrText;
    EXPECT_TRUE(Contains(run.stderrText, "Read-only file system")) << run.stderrText;
    EXPECT_FALSE(Contains(run.stderrText, "No such file")) << run.stderrText;
}

// An image beyond 4 GiB (sparse: a small image and a hole behind it) is too large for DOS, and
// is said to be, not taken for one cut short.
TEST_F(BatchTest, AnImageBeyondFourGigabytesIsSaidToBeTooLarge) {
    ImageSpec contents;
    contents.members.push_back(StoredMember("A.TXT", "alpha"));
    const fs::path image = Write("huge.exe", contents);
    std::error_code code;
    fs::resize_file(image, (uint64_t{1} << 32) + 4096, code);
    if (code) {
        GTEST_SKIP() << "no sparse file of that size here: " << code.message();
    }
    for (const char* mode : {"-l", "-t"}) {
        SCOPED_TRACE(mode);
        Outcome run = Quorvane({mode, image.string()});
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_TRUE(Contains(run.err, "larger than DOS files can be")) << run.err;
        EXPECT_FALSE(Contains(run.err, "cut short")) << run.err;
    }
}

// Each error is said once, on standard error; the text report's lines do not say it again.
TEST_F(BatchTest, EachErrorIsSaidOnce) {
    const std::string badTable("\x00\x01\x04\xC0\x00\x00\x00\x00", 8);
    ImageSpec damaged;
    damaged.members.push_back(StoredMember("A.TXT", "alpha"));
    damaged.members.push_back(PackedMember("BAD.TXT", '5', "never decoded", badTable));
    const fs::path member = Write("member.exe", damaged);
    ImageSpec cut;
    cut.members.push_back(StoredMember("A.TXT", "alpha"));
    MemberSpec header = StoredMember("B.TXT", "bravo");
    header.headerSum = 0;
    cut.members.push_back(header);
    const fs::path image = Write("header.exe", cut);
    const std::string out = (dir / "out").string();
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"-x", "--keep-going", "-o", out, member.string()}, "(bad table)"},
        {{"-x", "-v", "--keep-going", "-o", out, member.string()}, "(bad table)"},
        {{"-t", "-v", member.string()}, "(bad table)"},
        {{"-l", image.string()}, "a member header is damaged"},
        {{"-t", image.string()}, "a member header is damaged"},
        {{"-x", "-o", out, image.string()}, "a member header is damaged"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.front() == "-x") {
            args.insert(args.end() - 1, {"--machine", machine.string()});
        }
        SCOPED_TRACE(args.front() + " " + args[1] + " " + c.error);
        Outcome run = Quorvane(args);
        EXPECT_NE(run.exitCode, 0);
        const std::string both = run.out + run.err;
        size_t count = 0;
        for (size_t at = both.find(c.error); at != std::string::npos;
             at = both.find(c.error, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u) << run.out << run.err;
        EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    }
}

// The report streams: the memory of a listing does not grow with the member count.
TEST_F(BatchTest, ListingMemoryDoesNotGrowWithTheMembers) {
    if (SANITIZED) {
        GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine";
    }
    auto imageOf = [this](int count) {
        ImageSpec contents;
        for (int i = 0; i < count; ++i) {
            contents.members.push_back(
                StoredMember("F" + std::to_string(100000 + i) + ".TXT", "x"));
        }
        return Write("many" + std::to_string(count) + ".exe", contents);
    };
    const Outcome few = Quorvane({"-l", "--json", imageOf(500).string()});
    const Outcome many = Quorvane({"-l", "--json", imageOf(20000).string()});
    ASSERT_EQ(few.exitCode, 0) << few.err;
    ASSERT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(JsonLines(many.out).at(0)["totals"]["files"].number, 20000);
    // Half a kilobyte a member would be 10 MB more.
    EXPECT_LT(many.maxRssKb - few.maxRssKb, 6 * 1024)
        << few.maxRssKb << " KB, then " << many.maxRssKb << " KB";
}

// Memory that cannot be had ends the run with exit code 2, never with an abort, whatever the
// limit (too low for the code page tables, for the machine, for the report).
TEST_F(BatchTest, MemoryThatCannotBeHadIsNoAbort) {
    if (SANITIZED) {
        GTEST_SKIP() << "the sanitizer reserves its shadow memory beyond any such limit";
    }
    ImageSpec contents;
    contents.members.push_back(StoredMember("A.TXT", "alpha"));
    const fs::path image = Write("small.exe", contents);
    int reachedUs = 0;
    // Steps of a quarter megabyte: the band where the program loads but its memory runs out is
    // narrow, and it moves with the program's size.
    for (long quarters = 16; quarters <= 40; ++quarters) {
        SCOPED_TRACE(std::to_string(quarters * 256) + " KiB");
        const Outcome run =
            Launcher({{"-t", image.string()}, work, home, 0, quarters * 256 * 1024});
        // Below some limit the loader cannot even map the program: no code of ours ran.
        if (run.exitCode == 127 &&
            run.err.find("error while loading shared libraries") != std::string::npos) {
            continue;
        }
        ++reachedUs;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2) << run.exitCode << " " << run.err;
    }
    EXPECT_GT(reachedUs, 0);
}

ImageSpec SelectionImage() {
    ImageSpec contents;
    contents.members.push_back(StoredMember("README.TXT", "readme\n"));
    contents.members.push_back(StoredMember("SUB\\A.TXT", "a\n"));
    contents.members.push_back(StoredMember("SUB\\B.DOC", "b\n"));
    contents.members.push_back(StoredMember("C.TXT", "c\n"));
    return contents;
}

// Member selection: DOS-style patterns, case-insensitive, against the name and the DOS path;
// the folders of a selected member are made; a pattern that selects nothing is an error.
TEST_F(BatchTest, IncludeAndExcludeSelectMembers) {
    const fs::path image = Write("select.exe", SelectionImage());
    struct Case {
        std::vector<std::string> patterns;
        std::vector<std::string> files; // what lands under out/
        int exitCode;
    } cases[] = {
        {{"--include", "*.txt"}, {"C.TXT", "README.TXT", "SUB/A.TXT"}, 0},
        {{"--include", "sub\\a.txt"}, {"SUB/A.TXT"}, 0},
        {{"--include", "D:\\SUB\\*"}, {"SUB/A.TXT", "SUB/B.DOC"}, 0},
        {{"--include", "?.TXT"}, {"C.TXT"}, 0},
        {{"--include", "*.TXT", "--exclude", "SUB\\*"}, {"C.TXT", "README.TXT"}, 0},
        {{"--exclude", "*.DOC"}, {"C.TXT", "README.TXT", "SUB/A.TXT"}, 0},
        {{"--include", "C.TXT", "--include", "NOPE*"}, {"C.TXT"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path out = dir / ("out" + std::to_string(n++));
        SCOPED_TRACE(c.patterns[1]);
        std::vector<std::string> args = {"-x",         "--here",    "-o",
                                         out.string(), "--machine", machine.string()};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        args.push_back(image.string());
        Outcome run = Quorvane(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::vector<std::string> files;
        for (const auto& [path, bytes] : Snapshot(out)) {
            if (bytes != "<dir>") {
                files.push_back(path);
            }
        }
        EXPECT_EQ(files, c.files);
        if (c.exitCode == 1) {
            EXPECT_TRUE(Contains(run.err, "'NOPE*'")) << run.err;
        }
    }
    // Test and list take the same selection.
    Outcome test = Quorvane({"-t", "--json", "--include", "*.DOC", image.string()});
    EXPECT_EQ(test.exitCode, 0) << test.err;
    const Json tested = JsonLines(test.out).at(0);
    EXPECT_EQ(tested["totals"]["ok"].number, 1);
    EXPECT_EQ(tested["members"][0]["status"].text, "not-selected");
    Outcome list = Quorvane({"-l", "--include", "*.DOC", image.string()});
    EXPECT_TRUE(Contains(list.out, "SUB\\B.DOC")) << list.out;
    EXPECT_FALSE(Contains(list.out, "README.TXT")) << list.out;
}

// Print: the selected members' data on stdout in archive order, CRC checked, nothing on disk.
TEST_F(BatchTest, PrintWritesTheMembersToStandardOutput) {
    ImageSpec contents = SelectionImage();
    for (const MemberSpec& member : FixtureMembers("lh5.lzh")) {
        if (member.name == "MIXED.TXT") {
            contents.members.push_back(member);
        }
    }
    MemberSpec bad = StoredMember("BAD.TXT", "bad data\n");
    bad.crc = 0xBEEF;
    contents.members.push_back(bad);
    const fs::path image = Write("print.exe", contents);
    struct Case {
        std::vector<std::string> patterns;
        std::string out;
        int exitCode;
    } cases[] = {
        {{"--include", "C.TXT", "--include", "readme.*"}, "readme\nc\n", 0},
        {{"--include", "*.TXT", "--exclude", "BAD.TXT", "--exclude", "MIXED.TXT"},
         "readme\na\nc\n",
         0},
        {{"--include", "MIXED.TXT"}, Fixture("mixed.txt"), 0},
        {{"--include", "BAD.TXT"}, "bad data\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns[1]);
        const auto before = Snapshot(dir / "");
        std::vector<std::string> args = {"-p"};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        args.push_back(image.string());
        Outcome run = Quorvane(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(Snapshot(dir / ""), before) << "nothing written";
        if (c.exitCode == 1) {
            EXPECT_TRUE(Contains(run.err, "BAD.TXT: CRC error")) << run.err;
        }
    }
}

// Salvage: -x --keep-going extracts every member whose header and data are whole, also when the
// scan pass refuses the image; it stops at the first header it cannot read and says what was
// lost. Without --keep-going nothing is extracted.
TEST_F(BatchTest, KeepGoingSalvagesWhatIsWhole) {
    ImageSpec contents;
    contents.endByte = false;
    contents.members.push_back(StoredMember("ONE.TXT", "one"));
    contents.members.push_back(StoredMember("TWO.TXT", "two"));
    contents.members.push_back(StoredMember("THREE.TXT", std::string(3000, '3')));
    const std::string good = BuildImage(contents);
    std::string damagedHeader = good;
    damagedHeader[good.find("TWO.TXT") - 20] ^= 0x40; // the header's checksum no longer adds up
    const std::string cut = good.substr(0, good.size() - 1000);
    struct Case {
        const char* name;
        const std::string& bytes;
        std::vector<std::string> salvaged;
        const char* lost;
    } cases[] = {
        {"header.exe", damagedHeader, {"ONE.TXT"}, "member 2"},
        {"cut.exe", cut, {"ONE.TXT", "TWO.TXT"}, "lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path image = dir / c.name;
        WriteFile(image, c.bytes);
        for (bool keepGoing : {false, true}) {
            const fs::path out = dir / (std::string(c.name) + (keepGoing ? ".salvage" : ".plain"));
            std::vector<std::string> args = {"-x",         "--here",    "-o",
                                             out.string(), "--machine", machine.string()};
            if (keepGoing) {
                args.push_back("--keep-going");
            }
            args.push_back(image.string());
            Outcome run = Quorvane(args);
            EXPECT_EQ(run.exitCode, 3) << run.err;
            EXPECT_TRUE(Contains(run.err, c.lost)) << run.err;
            std::vector<std::string> files;
            for (const auto& [path, bytes] : Snapshot(out)) {
                files.push_back(path);
            }
            EXPECT_EQ(files, keepGoing ? c.salvaged : std::vector<std::string>{});
        }
    }
}

TEST_F(BatchTest, CommandLineErrorsAndMissingImages) {
    const fs::path image = Write("ok.exe", ImageSpec{});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* named;
    } cases[] = {
        {{"-l"}, 2, "IMAGE"},
        {{"-l", "-o", "x", image.string()}, 2, "-o"},
        {{"-t", "--overwrite", "all", image.string()}, 2, "--overwrite"},
        {{"-x", "--overwrite", "sometimes", image.string()}, 2, "sometimes"},
        {{"-x", "--jobs", "0", image.string()}, 2, "--jobs"},
        {{"-x", "--bogus", image.string()}, 2, "--bogus"},
        {{"-t", (dir / "missing.exe").string()}, 2, "missing.exe"},
        {{"-x", "--here", "-o", (dir / "ok.exe" / "sub").string(), image.string()},
         2,
         "output folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.named);
        Outcome run = Quorvane(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(Contains(run.err, c.named)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(BatchTest, HelpListsTheModesAndExitCodes) {
    Outcome modeHelp = Quorvane({"-x", "--help"});
    EXPECT_EQ(modeHelp.exitCode, 0) << modeHelp.err;
    EXPECT_TRUE(Contains(modeHelp.out, "-x, --extract")) << modeHelp.out;
    Outcome help = Quorvane({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: quorvane [OPTION...] IMAGE [ARG...]", 0), 0u);
    for (const char* part : {"-l, --list", "-t, --test", "-x, --extract", "--overwrite WHEN",
                             "--keep-going", "--keep-broken", "--jobs N", "DIR/<name>/",
                             "Exit codes", "  0  ", "  1  ", "  2  ", "  3  "}) {
        EXPECT_TRUE(Contains(help.out, part)) << part;
    }
}

} // namespace
