// The layout of a self-extracting image: DOS header, configuration block, stub, members.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "crc16.h"
#include "helpers.h"
#include "support/temp_dir.h"

namespace build_tests {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory holding the same small pkg tree. The tree covers a
// larger program, a text, a write-protected file and an empty directory, and the member test
// relies on these names, modes and stamps.
class Image : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "pkg" / "docs" / "empty");
        WriteBytes(dir_ / "pkg" / "setup.exe", ProgramBytes(20000));
        WriteBytes(dir_ / "pkg" / "docs" / "ReadMe.txt", TextLike(3000, 1));
        WriteBytes(dir_ / "pkg" / "docs" / "locked.txt", {'r', 'o'});
        ::chmod((dir_ / "pkg" / "docs" / "locked.txt").c_str(), 0444);
        // 2024-06-15 13:45:31 UTC; with TZ=UTC this is DOS 13:45:30.
        struct utimbuf t = {1718459131, 1718459131};
        ::utime((dir_ / "pkg" / "setup.exe").c_str(), &t);
    }

    // A test passes only the options it cares about; the switch in front and the input and output
    // words behind are added here. A failed run is recorded but does not stop the test, and a
    // second call in one test writes out.exe anew.
    std::vector<uint8_t> Build(std::vector<std::string> options) {
        options.insert(options.begin(), "-q");
        options.insert(options.end(), {"-C", "pkg", "out.exe", "."});
        const CommandResult r = RunBuilder(options, dir_.path(), {"TZ=UTC"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return ReadBytes(dir_ / "out.exe");
    }

    testing_support::TempDir dir_;
};

TEST_F(Image, DosHeaderAndStub) {
    const auto b = Build({});
    EXPECT_EQ(b[0], 'M');
    EXPECT_EQ(b[1], 'Z');
    EXPECT_EQ(Get16(b, 0x06), 0);      // no relocations
    // 32 paragraphs of 16 bytes are 512, so the load image starts at file offset 512. The
    // configuration block is read from that same offset in the other tests.
    EXPECT_EQ(Get16(b, 0x08), 32);     // header paragraphs
    EXPECT_EQ(Get16(b, 0x0E), 0x0000); // SS
    // SS:SP comes to 0x011A in the load image and so does CS:IP (0x110 + 0x0A). The stack
    // therefore grows down from the first instruction, away from the code.
    EXPECT_EQ(Get16(b, 0x10), 0x011A); // SP
    EXPECT_EQ(Get16(b, 0x14), 0x000A); // IP
    EXPECT_EQ(Get16(b, 0x16), 0x0011); // CS
    // The load image covers the stub: pages and last-page bytes reach at least its end.
    const uint32_t pages = Get16(b, 0x04);
    const uint32_t last = Get16(b, 0x02);
    // The page count includes a partly filled last page, and a last-page value of 0 means that
    // page is full. With 3 pages and 100 bytes the end is 2 * 512 + 100 = 1124; with 3 and 0 it is
    // 1536.
    const uint32_t loadEnd = (pages - (last != 0)) * 512 + last;
    const uint32_t ne = Get32(b, 0x3C);
    EXPECT_EQ(b.at(ne), 'N');
    EXPECT_EQ(b.at(ne + 1), 'E');
    EXPECT_EQ(Get16(b, ne + 0x3E), 0x030A); // expected Windows version 3.10
    // Offset 281 of the configuration block, the last byte before the entry point.
    EXPECT_EQ(b.at(793), 0);

    // At 794 (512 + 0x110 + 0x0A): a short jump over the message, then the printing code.
    ASSERT_EQ(b.at(794), 0xEB);
    // The jump's operand counts from the end of the two-byte instruction, so it equals the length
    // of the message that starts at 796.
    const size_t msgLen = b.at(795);
    const std::string message(b.begin() + 796, b.begin() + 796 + static_cast<long>(msgLen));
    EXPECT_EQ(message, "This is a self-extracting LZH file for Windows.\r\n"
                       "This program requires Microsoft Windows.\r\n$");
    const std::vector<uint8_t> code(b.begin() + 796 + static_cast<long>(msgLen),
                                    b.begin() + 796 + static_cast<long>(msgLen) + 14);
    // push cs; pop ds; mov dx,000C (the message, CS-relative); mov ah,09; int 21;
    // mov ax,4C01; int 21
    EXPECT_EQ(code, (std::vector<uint8_t>{0x0E, 0x1F, 0xBA, 0x0C, 0x00, 0xB4, 0x09, 0xCD, 0x21,
                                          0xB8, 0x01, 0x4C, 0xCD, 0x21}));
    // The load image ends exactly behind the printing code, and the NE header may not start inside
    // it.
    EXPECT_EQ(796 + msgLen + 14, loadEnd);
    EXPECT_LE(loadEnd, ne);
}

TEST_F(Image, ConfigurationBlockFromOptions) {
    // The caption goes in as UTF-8, where the last character takes three bytes. In CP932 it takes
    // two, the second of them 0x5C, the value of a backslash, which must survive as text.
    const auto b =
        Build({"--caption", "Setup \xE8\xA1\xA8", "--label", "&Install to:", "--dir", "%WORK%\\APP",
               "--run", "SETUP.EXE /q", "--auto-start", "--overwrite-all", "--attr-mode", "0x21"});
    auto field = [&](size_t at, size_t size) {
        return std::string(b.begin() + 512 + static_cast<long>(at),
                           b.begin() + 512 + static_cast<long>(at + size));
    };
    // The whole field is compared, zero fill included. The text must not be longer than the field,
    // since the unsigned difference would wrap around.
    auto padded = [](std::string s, size_t size) { return s.append(size - s.size(), '\0'); };
    EXPECT_EQ(field(4, 41), padded("Setup \x95\x5C", 41)); // CP932
    EXPECT_EQ(field(45, 41), padded("&Install to:", 41));
    EXPECT_EQ(field(86, 66), padded("%WORK%\\APP", 66));
    EXPECT_EQ(field(152, 127), padded("SETUP.EXE /q", 127));
    // Auto-start and overwrite-all together give 0x03, while the check word alone gives 0x04 in
    // the next test: the options share one byte of flags.
    EXPECT_EQ(b.at(512 + 279), 0x03);
    EXPECT_EQ(b.at(512 + 280), 0x21);
    const uint32_t offset = Get32(b, 512);
    size_t end = 0;
    ParseMembers(b, offset, &end);
    EXPECT_EQ(end, b.size()) << "the archive runs from archiveOffset to the end";
}

TEST_F(Image, MembersNamesStampsAttributesAndCheckWord) {
    const auto b = Build({"--check-word", "--notice", "Read me first.\nReally."});
    EXPECT_EQ(b.at(512 + 279), 0x04);
    const uint32_t offset = Get32(b, 512);
    // With a check word the archive offset points at that word, so the first member header follows
    // two bytes later.
    const auto members = ParseMembers(b, offset + 2);
    std::vector<std::string> names;
    uint16_t x = 0;
    for (const auto& m : members) {
        names.push_back(m.name);
        x ^= m.crc;
        const std::vector<uint8_t> data(b.begin() + static_cast<long>(m.dataAt),
                                        b.begin() + static_cast<long>(m.dataAt + m.packedSize));
        // Only a stored member's packed bytes are its contents, so only there can the CRC be
        // computed without decoding.
        if (m.method == "-lh0-") {
            EXPECT_EQ(qbuild::Crc16(data), m.crc) << m.name;
        }
    }
    // The check word is the XOR of the CRC fields of all members, the notice and the directories
    // included.
    EXPECT_EQ(Get16(b, offset), x);
    // The notice leads, a directory precedes what it holds, and even an empty directory has its
    // own member.
    EXPECT_EQ(names, (std::vector<std::string>{"!", "DOCS\\", "DOCS\\EMPTY\\", "DOCS\\LOCKED.TXT",
                                               "DOCS\\README.TXT", "SETUP.EXE"}));
    EXPECT_EQ(members[0].method, "-lh0-"); // a short notice does not pay for compression
    // The line feed of the option has become CR LF in the stored notice.
    EXPECT_EQ(std::string(b.begin() + static_cast<long>(members[0].dataAt),
                          b.begin() + static_cast<long>(members[0].dataAt + members[0].size)),
              "Read me first.\r\nReally.");
    EXPECT_EQ(members[1].method, "-lhd-");
    EXPECT_EQ(members[1].attribute, 0x10);
    EXPECT_EQ(members[1].packedSize, 0u);
    EXPECT_EQ(members[3].attribute, 0x21); // read-only from the missing write bits
    EXPECT_EQ(members[4].attribute, 0x20);
    EXPECT_EQ(members[4].method, "-lh5-");
    // (44 << 9) | (6 << 5) | 15 is 0x58CF: years since 1980, month, day.
    EXPECT_EQ(members[5].dosDate, ((2024 - 1980) << 9) | (6 << 5) | 15);
    EXPECT_EQ(members[5].dosTime, (13 << 11) | (45 << 5) | 15);
}

TEST_F(Image, SameInputsGiveTheSameBytes) {
    const auto first = Build({"--method", "lh7", "--check-word"});
    // Moves the first image away so that the second build starts without an out.exe, as the first
    // did.
    fs::rename(dir_ / "out.exe", dir_ / "first.exe");
    EXPECT_EQ(Build({"--method", "lh7", "--check-word"}), first);
}

} // namespace
} // namespace build_tests
