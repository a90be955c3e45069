// Damaged data and failing files stop the member's decoding with a status, and the pass turns it
// into the box and the end of the run with exit code 1, leaving no partial file.
#include "decode/bit_input.h"
#include "decode/block_decoder.h"
#include "decode/crc_sink.h"
#include "decode/decode_table.h"
#include "decode/member_decoder.h"

#include <sys/resource.h>

#include <csignal>

#include "engine/archive_pass.h"
#include "engine/member_header.h"
#include "support/engine_fixture.h"
#include "support/stream_writer.h"
#include "support/temp_dir.h"

namespace engine_test {
namespace {

namespace ts = testing_support;
using decode_test::BitWriter;

// What the error box shows on standard error (the script display's line for each box).
constexpr char kBadTable[] = "'D:.PROGRAM.EXE' Bad table";
constexpr char kReadError[] = "'D:.PROGRAM.EXE' Reading Error ";
constexpr char kWriteError[] = "'D:.OUT.BIN' Writting Error";

class FatalPath : public EngineTest {
  protected:
    // Installs an image with one member, opens it as a pass would, reads the header and creates
    // D:\OUT.BIN as the member's output file.
    void Prepare(const ts::MemberSpec& member, bool withOutput = true, u16 attributes = 0x20) {
        ts::ImageSpec layout;
        layout.members.push_back(member);
        Install(layout);
        OpenArchiveAt(ArchiveStart());
        ASSERT_EQ(ReadMemberHeader(), HEADER_MEMBER);
        BuildCrcTable(CRC_POLYNOMIAL);
        if (withOutput) {
            std::strcpy(ctx->outPath, "D:\\OUT.BIN");
            ASSERT_EQ(DosCreate(ctx->outPath, attributes, &ctx->outFile), 0);
        }
        ctx->crc = 0;
        ctx->inPos = IN_BUF_EMPTY;
    }
    // Decodes the prepared member the way the pass does.
    static void Decode() { EndFailedDecode(DecodeMemberData()); }
    bool OutputExists() const { return std::filesystem::exists(DriveD() / "OUT.BIN"); }
};

struct TableCase {
    const char* what;
    std::vector<u8> lengths;
};

// The table is left cleared to symbol 0, so that a decoder that reads on until it sees the status
// stays inside its tables.
TEST_F(FatalPath, LengthsThatAreNoCodeStopTheMember) {
    const TableCase cases[] = {
        {"one length of 1 (half the code space)", {1, 0, 0}},
        {"three lengths of 1", {1, 1, 1}},
        {"four lengths of 1 (twice the code space)", {1, 1, 1, 1}},
        {"a length of 17", {1, 2, 17, 0}},
        {"a length of 20", {1, 1, 20}},
    };
    std::strcpy(ctx->archivePath, kProgramPath);
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> lengths = c.lengths;
        lengths.resize(19, 0);
        ctx->decodeStatus = DECODE_OK;
        std::fill(std::begin(ctx->ptTable), std::end(ctx->ptTable), u16{7});
        BuildDecodeTable(19, lengths.data(), 8, ctx->ptTable);
        EXPECT_EQ(ctx->decodeStatus, DECODE_BAD_TABLE);
        EXPECT_TRUE(std::all_of(std::begin(ctx->ptTable), std::end(ctx->ptTable),
                                [](u16 entry) { return entry == 0; }));
    }
}

// Block headers that the tables cannot hold.
struct BlockCase {
    const char* what;
    void (*write)(BitWriter&);
};

void FullCodeLengthCode(BitWriter& out) {
    out.Put(19, 5); // code-length count
    for (int i = 0; i < 19; ++i) {
        decode_test::PutSmallLength(out, i < 13 ? 4 : 5);
        if (i == 2) {
            out.Put(0, 2); // zero run: none
        }
    }
}

TEST_F(FatalPath, DamagedBlockHeadersEndTheRun) {
    const BlockCase cases[] = {
        {"code-length code of the single symbol 19",
         [](BitWriter& out) {
             out.Put(0, 5);  // count 0
             out.Put(19, 5); // the symbol: outside the 19
         }},
        {"literal/length count 511",
         [](BitWriter& out) {
             FullCodeLengthCode(out);
             out.Put(511, 9);
         }},
        {"literal/length code of the single symbol 510",
         [](BitWriter& out) {
             FullCodeLengthCode(out);
             out.Put(0, 9);   // count 0
             out.Put(510, 9); // the symbol
         }},
        {"zero run past index 509",
         [](BitWriter& out) {
             FullCodeLengthCode(out);
             out.Put(510, 9); // count 510
             const decode_test::Code clen =
                 decode_test::CanonicalCode(decode_test::FullCodeLengthLengths());
             decode_test::PutSymbol(out, clen, 2); // run of 20 + 9 bits
             out.Put(489, 9);                      // 509 zeros: indexes 0..508
             decode_test::PutSymbol(out, clen, 1); // run of 3 + 4 bits: 509..511
             out.Put(0, 4);
         }},
        {"position code of the single symbol 14",
         [](BitWriter& out) {
             out.Put(0, 5); // code-length count 0
             out.Put(0, 5); // its symbol
             out.Put(0, 9); // literal/length count 0
             out.Put('a', 9);
             out.Put(0, 4);  // position count 0
             out.Put(14, 4); // the symbol: np is 14
         }},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        BitWriter out;
        out.Put(1, 16); // block size
        c.write(out);
        out.Put(0, 32);
        Prepare(ts::PackedMember("A.TXT", '5', "a", out.Bytes()));
        EXPECT_EXIT(Decode(), ::testing::ExitedWithCode(1), kBadTable);
        EXPECT_FALSE(OutputExists()) << "the partial file is deleted";
        DosClose(ctx->outFile);
        ctx->outFile = NO_FILE;
        DosClose(ctx->archiveFile);
        ctx->archiveFile = NO_FILE;
    }
}

TEST_F(FatalPath, StoredMemberCutShortByTheEndOfTheFile) {
    ts::MemberSpec member = ts::StoredMember("A.TXT", std::string(40000, 's'));
    member.packedSize = member.unpackedSize = 40002; // the end byte is there, one more is not
    Prepare(member);
    EXPECT_EXIT(Decode(), ::testing::ExitedWithCode(1), kReadError);
    EXPECT_FALSE(OutputExists());
}

TEST_F(FatalPath, ReadErrorInsideCompressedData) {
    BitWriter out;
    out.Put(0, 16);
    Prepare(ts::PackedMember("A.TXT", '5', "a", out.Bytes()));
    DosClose(ctx->archiveFile); // every further read of this handle fails
    EXPECT_EXIT(Decode(), ::testing::ExitedWithCode(1), kReadError);
    EXPECT_FALSE(OutputExists());
}

// Decodes with the output file limited to `bytes`; writes past it come up short.
void DecodeUnderSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    EndFailedDecode(DecodeMemberData());
}

// A file-size limit makes a write come up short; a short count is as fatal as an error.
TEST_F(FatalPath, ShortWriteEndsTheRun) {
    const std::string data(40000, 'w');
    Prepare(ts::StoredMember("A.TXT", data));
    EXPECT_EXIT(DecodeUnderSizeLimit(1000), ::testing::ExitedWithCode(1), kWriteError);
    EXPECT_FALSE(OutputExists());
}

// A member created read-only is deleted all the same when its run ends fatally.
TEST_F(FatalPath, ReadOnlyPartialFileIsDeletedToo) {
    Prepare(ts::StoredMember("A.TXT", std::string(40000, 'r')), true, 0x21);
    EXPECT_EXIT(DecodeUnderSizeLimit(1000), ::testing::ExitedWithCode(1), kWriteError);
    EXPECT_FALSE(OutputExists());
}

// The notice has no file: a fatal error while decoding it deletes nothing.
TEST_F(FatalPath, NoticeMemberHasNoFileToDelete) {
    BitWriter out;
    out.Put(1, 16); // block size
    out.Put(0, 5);
    out.Put(19, 5); // damaged code-length code
    ts::WriteFile(DriveD() / "OUT.BIN", "an earlier file");
    Prepare(ts::PackedMember("!", '5', "a", out.Bytes()), false);
    std::strcpy(ctx->outPath, "D:\\OUT.BIN"); // a path left from elsewhere must not be deleted
    ctx->toMemory = SINK_NOTICE;
    EXPECT_EXIT(Decode(), ::testing::ExitedWithCode(1), kBadTable);
    EXPECT_TRUE(OutputExists());
}

} // namespace
} // namespace engine_test
