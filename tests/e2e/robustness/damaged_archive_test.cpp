// Damaged archives end to end: cut at every interesting point, single bit flips, sizes at their
// extremes and an archive offset past the end. Each case names the boxes, the exit code and
// exactly what stays on the drives. The scan pass walks every header before anything is
// extracted, so damage it can see ends the run with exit code 0 and no file at all; damage that
// only decoding can see ends the pass (a CRC verdict) or the run (a fatal error), and the
// members completed before it stay.
#include "robustness_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace robustness {
namespace {

// The globals below are built from this one, so it has to stay above them: within a file they are
// initialised from top to bottom.
const std::string kArchive = "'D:\\PROGRAM.EXE' ";
const std::string kHeaderBad = kArchive + "Header is incorrect.";
const std::string kDataLost = kArchive + "A part of data is lost";
// The space at the end belongs to the text, because boxes are compared as whole strings.
const std::string kReadError = kArchive + "Reading Error ";
const std::string kBadTable = kArchive + "Bad table";

// The members of the base image: a stored one, a compressed one (the -lh6- fixture), a stored one.
const std::string kGoodText = "good\n";
const std::string kLastText = "last\n";
// The first 20000 bytes of the fixture text are what the compressed member must unpack to. As a
// function it reads the fixture when a case is built, not while the globals are set up.
std::string PartText() {
    return Fixture("mixed.txt").substr(0, 20000);
}

// The order matters: the cases address members by index, with GOOD.TXT as 0, PART.TXT as 1 and
// LAST.TXT as 2, in the spec as well as in the layout's header and data offsets.
ImageSpec BaseImage() {
    ImageSpec desc;
    desc.defaultDir = "D:\\OUT";
    desc.members = {StoredMember("GOOD.TXT", kGoodText), FixtureMembers("lh6.lzh")[0],
                    StoredMember("LAST.TXT", kLastText)};
    return desc;
}

using Files = std::map<std::string, std::string>;
// For runs that must leave no file. The whole map is compared, so an unexpected extra file fails a
// case just as a missing one does.
const Files kNothing;
// What stays when PART.TXT fails: its own output is gone and LAST.TXT is not reached.
Files FirstOnly() {
    return {{"D:/OUT/GOOD.TXT", kGoodText}};
}
Files AllThree() {
    return {{"D:/OUT/GOOD.TXT", kGoodText},
            {"D:/OUT/PART.TXT", PartText()},
            {"D:/OUT/LAST.TXT", kLastText}};
}

// A change to the spec passes through the image writer, which makes a header sum that fits it. A
// change to the bytes comes later, so it must mend the sum itself unless a broken sum is the point
// of the case.
struct DamageCase {
    const char* what;
    std::function<void(ImageSpec&)> changeSpec;                   // before the image is written
    std::function<void(std::string&, const Layout&)> changeBytes; // afterwards
    int exitCode;
    // The exact texts in the order shown; an empty list means that the run must end without a box.
    std::vector<std::string> boxes;
    Files files;
};

class DamagedArchiveTest : public RobustnessTest {
  protected:
    void Check(const DamageCase& c) {
        SCOPED_TRACE(c.what);
        // All cases of a test share one pair of drives, so the files of the case before have to go
        // first.
        fs::remove_all(DriveD() / "OUT");
        ImageSpec desc = BaseImage();
        // A case passes nullptr for a change it does not need. That gives an empty std::function,
        // and calling one would throw.
        if (c.changeSpec) {
            c.changeSpec(desc);
        }
        std::string image = BuildImage(desc);
        if (c.changeBytes) {
            // The layout is worked out from the undamaged image, so its offsets hold while the
            // callback cuts or alters the bytes.
            c.changeBytes(image, LayoutOf(desc, image));
        }
        RunResult run = Run(image);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
        EXPECT_EQ(BoxTexts(run), c.boxes) << run.stderrText;
        EXPECT_EQ(FilesOnTheDrives(), c.files);
    }
};

// The offset is also the number of bytes kept: a cut at l.end keeps the last member's data whole
// and drops the end byte. An offset beyond the size would add zero bytes instead of cutting.
void Cut(std::string& image, size_t at) {
    image.resize(at);
}

TEST_F(DamagedArchiveTest, CutShort) {
    // Where the file stops decides the result. A stop within a header or within data is an error,
    // but a stop exactly where the next header would begin counts as the end of the archive, with
    // exit code 1 and no box.
    const DamageCase cases[] = {
        {"inside the first header",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.header[0] + 10); },
         0,
         {kHeaderBad},
         kNothing},
        {"right after the first header's size byte",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.header[0] + 1); },
         0,
         {kHeaderBad},
         kNothing},
        {"inside the last header",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.header[2] + 5); },
         0,
         {kHeaderBad},
         kNothing},
        {"inside the compressed member's data",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.data[1] + 1000); },
         0,
         {kDataLost},
         kNothing},
        {"one byte short of the last member's data",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.end - 1); },
         0,
         {kDataLost},
         kNothing},
        {"before the end byte: the archive ends quietly",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.end); },
         1,
         {},
         AllThree()},
        {"at the archive's start: no member at all",
         nullptr,
         [](std::string& i, const Layout& l) { Cut(i, l.archive); },
         1,
         {},
         kNothing},
    };
    for (const DamageCase& c : cases) {
        Check(c);
    }
}

TEST_F(DamagedArchiveTest, SingleBitFlips) {
    // The first three flips leave the header sum alone and end in the scan. Later ones either mend
    // the sum or touch only data, so they get as far as the check word or the decoding.
    const DamageCase cases[] = {
        {"in a header's name: the checksum no longer matches",
         nullptr,
         [](std::string& i, const Layout& l) { i[l.header[1] + 22] ^= 0x01; },
         0,
         {kHeaderBad},
         kNothing},
        {"in a header's size byte",
         nullptr,
         [](std::string& i, const Layout& l) { i[l.header[1]] ^= 0x01; },
         0,
         {kHeaderBad},
         kNothing},
        {"in a header's method",
         nullptr,
         [](std::string& i, const Layout& l) {
             // The method text begins 2 bytes into the header, so offset 5 is the digit in -lh6-.
             i[l.header[1] + 5] ^= 0x01; // '6' becomes '7'; both supported, but the sum breaks
         },
         0,
         {kHeaderBad},
         kNothing},
        {"in the CRC field, checksum adjusted: the CRC verdict ends the pass",
         nullptr,
         [](std::string& i, const Layout& l) {
             // The CRC is the last field of this header, so its two bytes lie directly before the
             // data.
             i[l.data[1] - 2] ^= 0x01;
             // Without the new sum the scan would stop at the header, and the CRC would not be
             // compared at all.
             FixHeaderSum(i, l.header[1]);
         },
         1,
         {"'D:/OUT/PART.TXT' CRC Error "},
         FirstOnly()},
        {"in the CRC field, checksum adjusted, with a check word",
         [](ImageSpec& s) { s.flags = 0x04; },
         [](std::string& i, const Layout& l) {
             // The same flip as in the case before. With the check word it is found before
             // extraction starts, so even GOOD.TXT is not written.
             i[l.data[1] - 2] ^= 0x01;
             FixHeaderSum(i, l.header[1]);
         },
         0,
         {kArchive + "This is altered."},
         kNothing},
        {"in the first block header of the compressed data",
         nullptr,
         [](std::string& i, const Layout& l) { i[l.data[1] + 3] ^= 0x10; },
         1,
         {kBadTable},
         FirstOnly()},
        {"among the symbols of the compressed data",
         nullptr,
         [](std::string& i, const Layout& l) { i[l.data[1] + 4000] ^= 0x01; },
         1,
         {"'D:/OUT/PART.TXT' CRC Error "},
         FirstOnly()},
        {"in a stored member's data",
         nullptr,
         [](std::string& i, const Layout& l) { i[l.data[2]] ^= 0x01; },
         1,
         {"'D:/OUT/LAST.TXT' CRC Error "},
         {{"D:/OUT/GOOD.TXT", kGoodText}, {"D:/OUT/PART.TXT", PartText()}}},
    };
    for (const DamageCase& c : cases) {
        Check(c);
    }
}

// The size fields at 0 and at 2^31 and above, and the archive offset past the end.
TEST_F(DamagedArchiveTest, SizesAndOffsetsAtTheirExtremes) {
    auto setPacked = [](size_t member, uint32_t value) {
        return [=](std::string& i, const Layout& l) {
            PutU32(i, l.header[member] + 7, value);
            FixHeaderSum(i, l.header[member]);
        };
    };
    auto setUnpacked = [](size_t member, uint32_t value) {
        return [=](std::string& i, const Layout& l) {
            PutU32(i, l.header[member] + 11, value);
            FixHeaderSum(i, l.header[member]);
        };
    };
    const DamageCase cases[] = {
        {"packed size 0 on a stored member: its data is read as the next header",
         nullptr,
         setPacked(0, 0),
         0,
         {kHeaderBad},
         kNothing},
        {"packed size 2^31", nullptr, setPacked(1, 0x80000000u), 0, {kDataLost}, kNothing},
        {"packed size 2^32 - 1", nullptr, setPacked(1, 0xFFFFFFFFu), 0, {kDataLost}, kNothing},
        {"unpacked size 0 on the compressed member: nothing decoded, the CRC differs",
         nullptr,
         setUnpacked(1, 0),
         1,
         {"'D:/OUT/PART.TXT' CRC Error "},
         FirstOnly()},
        // A stored member is its data: a size that differs from the packed size is damage the
        // scan pass refuses, so that no pass reads a header where the other would not.
        {"unpacked size 2^31 on a stored member",
         nullptr,
         setUnpacked(0, 0x80000000u),
         0,
         {kHeaderBad},
         kNothing},
        {"unpacked size 2^32 - 1 on the last stored member",
         nullptr,
         setUnpacked(2, 0xFFFFFFFFu),
         0,
         {kHeaderBad},
         kNothing},
        // A notice or directory member that claims more data than the image holds is lost at
        // once: the notice is never shown, nothing of its data is read.
        {"a compressed notice claiming 2^31 - 1 bytes packed and unpacked",
         [](ImageSpec& s) {
             MemberSpec notice = FixtureMembers("lh6.lzh")[0];
             notice.name = "!";
             notice.packedSize = notice.unpackedSize = 0x7FFFFFFFu;
             s.members.insert(s.members.begin(), notice);
         },
         nullptr,
         0,
         {kDataLost},
         kNothing},
        {"a directory member claiming 2^32 - 1 bytes packed and unpacked",
         [](ImageSpec& s) {
             MemberSpec dir = StoredMember("SUB\\", "");
             dir.method = 'd';
             dir.packedSize = dir.unpackedSize = 0xFFFFFFFFu;
             s.members.insert(s.members.begin() + 1, dir);
         },
         nullptr,
         0,
         {kDataLost},
         kNothing},
        {"archive offset past the end of the file",
         [](ImageSpec& s) { s.archiveOffsetField = 0x00100000; },
         nullptr,
         0,
         {kDataLost},
         kNothing},
        // The seek takes a signed offset: from 2^31 on it is refused rather than lost.
        {"archive offset 2^31",
         [](ImageSpec& s) { s.archiveOffsetField = 0x80000000u; },
         nullptr,
         0,
         {kReadError},
         kNothing},
        {"archive offset 2^32 - 1",
         [](ImageSpec& s) { s.archiveOffsetField = 0xFFFFFFFFu; },
         nullptr,
         0,
         {kReadError},
         kNothing},
        {"archive offset exactly at the end: an empty archive",
         [](ImageSpec& s) { s.endByte = false; },
         [](std::string& i, const Layout&) { PutU32(i, 512, static_cast<uint32_t>(i.size())); },
         1,
         {},
         kNothing},
        {"a name that reaches past its header",
         [](ImageSpec& s) { s.members[1].extension = std::string(1, '\0'); },
         [](std::string& i, const Layout& l) {
             i[l.header[1] + 21] = static_cast<char>(i[l.header[1] + 21] + 2);
             FixHeaderSum(i, l.header[1]);
         },
         0,
         {kHeaderBad},
         kNothing},
        {"the largest header: 255 bytes behind the size, extension ignored",
         [](ImageSpec& s) {
             s.members[1].extension = std::string(255 - 22 - s.members[1].name.size(), 'x');
         },
         nullptr,
         1,
         {},
         AllThree()},
    };
    for (const DamageCase& c : cases) {
        Check(c);
    }
}

} // namespace
} // namespace robustness
