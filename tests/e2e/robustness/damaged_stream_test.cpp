// Compressed data damaged inside its blocks, end to end: block sizes at their extremes, code
// lengths that do not fill the code space or cannot be held, counts past the tables, codes of one
// symbol outside their range, and a last match that runs past the uncompressed size. The damaged
// member stands between two good stored ones.
#include "robustness_fixture.h"
#include "support/stream_writer.h"

#include <gtest/gtest.h>

namespace robustness {
namespace {

using decode_test::AllPositionsLengths;
using decode_test::AllSymbolsLengths;
using decode_test::BitWriter;
using decode_test::BlockWriter;
using decode_test::FullCodeLengthLengths;
using decode_test::PutSmallLength;

const std::string kBadTable = "'D:\\PROGRAM.EXE' Bad table";
const std::string kGoodText = "good\n";
const std::string kLastText = "last\n";
constexpr uint16_t NP = 14; // -lh5-
constexpr int PBIT = 4;

using Files = std::map<std::string, std::string>;

// A block header up to the literal/length count, with a complete code-length code.
void FullCodeLengthCode(BitWriter& out, uint16_t blockSize) {
    out.Put(blockSize, 16);
    const std::vector<uint8_t> clen = FullCodeLengthLengths();
    out.Put(19, 5);
    for (size_t i = 0; i < clen.size(); ++i) {
        PutSmallLength(out, clen[i]);
        if (i == 2) {
            out.Put(0, 2);
        }
    }
}

// Codes of one symbol each: a block of `blockSize` copies of `literal`, no bits per symbol.
std::string OneSymbolBlock(uint16_t blockSize, uint16_t literal, uint16_t position = 0) {
    BitWriter out;
    out.Put(blockSize, 16);
    out.Put(0, 5); // code-length code: one symbol
    out.Put(0, 5);
    out.Put(0, 9); // literal/length code: one symbol
    out.Put(literal, 9);
    out.Put(0, PBIT); // position code: one symbol
    out.Put(position, PBIT);
    return out.Bytes();
}

struct StreamCase {
    const char* what;
    std::string packed;
    uint32_t unpackedSize;
    std::string crcOf; // the bytes whose CRC the header carries
    uint8_t attribute;
    int exitCode;
    std::vector<std::string> boxes;
    Files files; // besides GOOD.TXT, which always stays
};

class DamagedStreamTest : public RobustnessTest {
  protected:
    void Check(const StreamCase& c) {
        SCOPED_TRACE(c.what);
        fs::remove_all(DriveD() / "OUT");
        ImageSpec desc;
        desc.defaultDir = "D:\\OUT";
        MemberSpec data = PackedMember("DATA.BIN", '5', c.crcOf, c.packed);
        data.unpackedSize = c.unpackedSize;
        data.attribute = c.attribute;
        desc.members = {StoredMember("GOOD.TXT", kGoodText), data,
                        StoredMember("LAST.TXT", kLastText)};
        RunResult run = Run(BuildImage(desc));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
        EXPECT_EQ(BoxTexts(run), c.boxes) << run.stderrText;
        Files expected = c.files;
        expected["D:/OUT/GOOD.TXT"] = kGoodText;
        Files found = FilesOnTheDrives();
        EXPECT_EQ(found.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            EXPECT_TRUE(found.count(name) == 1 && found[name] == bytes) << name;
        }
    }
};

std::string Incomplete() {
    BitWriter out;
    BlockWriter block(out, NP, PBIT);
    std::vector<uint8_t> lengths = AllSymbolsLengths();
    lengths[0] = 9; // 128 code points short of the full space
    block.Header(1, lengths, AllPositionsLengths(NP));
    return out.Bytes() + std::string(4, '\0');
}

TEST_F(DamagedStreamTest, BlocksAndCodes) {
    std::string overfull;
    {
        BitWriter out;
        out.Put(1, 16);
        out.Put(19, 5);
        for (int i = 0; i < 19; ++i) {
            PutSmallLength(out, 1); // nineteen codes of one bit
            if (i == 2) {
                out.Put(0, 2);
            }
        }
        overfull = out.Bytes();
    }
    std::string tooLong;
    {
        BitWriter out;
        out.Put(1, 16);
        out.Put(1, 5);
        PutSmallLength(out, 17); // 111, ten 1 bits, 0: more than 16 bits
        out.Put(0, 2);
        tooLong = out.Bytes() + std::string(4, '\0');
    }
    std::string count511;
    {
        BitWriter out;
        FullCodeLengthCode(out, 1);
        out.Put(511, 9);
        count511 = out.Bytes() + std::string(8, '\0');
    }
    std::string runPast510;
    {
        BitWriter out;
        FullCodeLengthCode(out, 1);
        out.Put(510, 9);
        const decode_test::Code clen = decode_test::CanonicalCode(FullCodeLengthLengths());
        decode_test::PutSymbol(out, clen, 2); // a run of 20 + 511 zero lengths
        out.Put(511, 9);
        runPast510 = out.Bytes() + std::string(8, '\0');
    }
    std::string lastMatch;
    {
        BitWriter out;
        BlockWriter block(out, NP, PBIT);
        block.Header(2, AllSymbolsLengths(), AllPositionsLengths(NP));
        block.Literal('a');
        block.Match(256, 0); // 256 more copies of the byte just written
        lastMatch = out.Bytes();
    }
    const std::string as65536 = std::string(65536, 'A');
    const StreamCase cases[] = {
        {"block size 0 is 65536 symbols; past the data zero bits give a block of byte 0",
         OneSymbolBlock(0, 'A'),
         65536 + 3,
         as65536 + std::string(3, '\0'),
         0x20,
         1,
         {},
         {{"D:/OUT/DATA.BIN", as65536 + std::string(3, '\0')}, {"D:/OUT/LAST.TXT", kLastText}}},
        {"packed size 0: every bit is 0",
         "",
         5,
         std::string(5, '\0'),
         0x20,
         1,
         {},
         {{"D:/OUT/DATA.BIN", std::string(5, '\0')}, {"D:/OUT/LAST.TXT", kLastText}}},
        {"literal lengths 128 code points short", Incomplete(), 1, "a", 0x20, 1, {kBadTable}, {}},
        {"the same in a read-only member: its partial file goes too",
         Incomplete(),
         1,
         "a",
         0x21,
         1,
         {kBadTable},
         {}},
        {"a code-length code that overfills the space", overfull, 1, "a", 0x20, 1, {kBadTable}, {}},
        {"a code length above 16", tooLong, 1, "a", 0x20, 1, {kBadTable}, {}},
        {"511 literal lengths announced", count511, 1, "a", 0x20, 1, {kBadTable}, {}},
        {"a zero run past the 510 literal lengths", runPast510, 1, "a", 0x20, 1, {kBadTable}, {}},
        {"a one-symbol literal code of symbol 510",
         OneSymbolBlock(1, 510),
         1,
         "a",
         0x20,
         1,
         {kBadTable},
         {}},
        {"a one-symbol position code of symbol 14",
         OneSymbolBlock(1, 'A', NP),
         1,
         "A",
         0x20,
         1,
         {kBadTable},
         {}},
        {"a last match past the size: all 257 bytes are written and checked",
         lastMatch,
         10,
         std::string(10, 'a'),
         0x20,
         1,
         {"'D:/OUT/DATA.BIN' CRC Error "},
         {}},
        {"a last match past the size whose CRC covers the overrun",
         lastMatch,
         10,
         std::string(257, 'a'),
         0x20,
         1,
         {},
         {{"D:/OUT/DATA.BIN", std::string(257, 'a')}, {"D:/OUT/LAST.TXT", kLastText}}},
    };
    for (const StreamCase& c : cases) {
        Check(c);
    }
}

} // namespace
} // namespace robustness
