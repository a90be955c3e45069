#include "engine/archive_pass.h"

#include "base/errors.h"
#include "support/engine_fixture.h"

namespace engine_test {
namespace {

namespace ts = testing_support;

using ScanPass = EngineTest;

struct PassCase {
    const char* what;
    // Edits the intact layout before it is installed; a plain function pointer is enough because
    // the lambdas capture nothing.
    void (*change)(ts::ImageSpec&);
    std::vector<std::string> boxes; // messages, each naming the program's file
    u16 result;
};

ts::ImageSpec TwoMembers() {
    ts::ImageSpec layout;
    layout.members.push_back(ts::StoredMember("A.TXT", "first"));
    layout.members.push_back(ts::StoredMember("B.TXT", "second"));
    return layout;
}

// The scan pass over damaged and intact archives: the messages it shows (owned by no window),
// and its result.
TEST_F(ScanPass, FailureTable) {
    // The three offset cases fail at different stages. Offset 0 finds bytes that are no member
    // header, 0x7FFFFFF0 can be sought but lies behind all data, and 0x80000000 already fails in
    // the seek.
    const PassCase cases[] = {
        {"intact", [](ts::ImageSpec&) {}, {}, 1},
        {"empty archive", [](ts::ImageSpec& s) { s.members.clear(); }, {}, 1},
        {"archive offset 0", [](ts::ImageSpec& s) { s.archiveOffset = 0; }, {MSG_BAD_HEADER}, 0},
        {"archive offset past the end",
         [](ts::ImageSpec& s) { s.archiveOffsetField = 0x7FFFFFF0; },
         {MSG_DATA_LOST},
         0},
        {"archive offset 2^31: the seek fails",
         [](ts::ImageSpec& s) { s.archiveOffsetField = 0x80000000u; },
         {MSG_READ_ERROR},
         0},
        {"bad header second",
         [](ts::ImageSpec& s) { s.members[1].method5 = "-lh9-"; },
         {MSG_BAD_HEADER},
         0},
        {"bad header with a check word: no alteration report",
         [](ts::ImageSpec& s) {
             s.flags = SFX_CHECK_WORD;
             s.checkWord = 1;
             s.members[1].method5 = "-lh9-";
         },
         {MSG_BAD_HEADER},
         0},
        {"data of the last member past the end",
         [](ts::ImageSpec& s) {
             // "second" has 6 bytes. With a packed size of 7 and no end byte, the member claims
             // one byte more than the file holds.
             s.endByte = false;
             s.members[1].packedSize = 7;
         },
         {MSG_DATA_LOST},
         0},
        {"check word right", [](ts::ImageSpec& s) { s.flags = SFX_CHECK_WORD; }, {}, 1},
        {"check word wrong",
         [](ts::ImageSpec& s) {
             s.flags = SFX_CHECK_WORD;
             s.checkWord = 0x1234;
         },
         {MSG_ALTERED},
         0},
        {"one member's CRC changed, header sum adjusted",
         [](ts::ImageSpec& s) {
             s.flags = SFX_CHECK_WORD;
             // The word matches the true CRCs, but the header of B.TXT now says 0x4321, so the XOR
             // over the headers no longer gives it.
             s.checkWord = static_cast<uint16_t>(ts::Crc16("first") ^ ts::Crc16("second"));
             s.members[1].crc = 0x4321;
         },
         {MSG_ALTERED},
         0},
        {"check word of an empty archive is 0",
         [](ts::ImageSpec& s) {
             // With no member to add a CRC, the XOR stays at its starting value, 0.
             s.members.clear();
             s.flags = SFX_CHECK_WORD;
             s.checkWord = 0;
         },
         {},
         1},
        {"check word flag among other bits (0x36)",
         [](ts::ImageSpec& s) {
             // The flag has to be tested as a bit; comparing the whole field with SFX_CHECK_WORD
             // would skip the check here.
             s.flags = 0x36;
             s.checkWord = 0x1234;
         },
         {MSG_ALTERED},
         0},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework sets the fixture up once per test, so each case renews it by hand;
        // otherwise boxes and ctx fields of the case before would show up in this one.
        TearDown();
        SetUp();
        ts::ImageSpec layout = TwoMembers();
        c.change(layout);
        Install(layout);
        EXPECT_EQ(ProcessArchive(0, PASS_SCAN), c.result);
        // In this table each result of 0 comes from a failure, so failed is its opposite. A 0
        // caused by the answer no is tested further down, without looking at failed.
        EXPECT_EQ(ctx->failed, c.result == 1 ? 0 : 1);
        std::vector<std::string> expected;
        for (const std::string& message : c.boxes) {
            expected.push_back(ArchiveError(message));
        }
        // Comparing whole lists also catches a second message after the first failure.
        EXPECT_EQ(BoxTexts(), expected);
        for (const Box& box : Boxes()) {
            EXPECT_EQ(box.owner, "null");
            // 16 is MB_ICONHAND with a plain OK button.
            EXPECT_EQ(box.style, "16");
        }
        EXPECT_EQ(ctx->archiveFile, NO_FILE) << "the pass closes the program's file";
    }
}

TEST_F(ScanPass, ProgramFileThatCannotBeOpened) {
    Install(TwoMembers());
    // The image itself is in place; just the path in ctx names a missing file, so the open is what
    // fails.
    std::strcpy(ctx->archivePath, "D:\\MISSING.EXE");
    EXPECT_EQ(ProcessArchive(0, PASS_SCAN), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"'D:\\MISSING.EXE' Open Error    "});
    EXPECT_EQ(ctx->archiveFile, NO_FILE);
}

// The check word is the XOR of every header CRC, the notice's included.
TEST_F(ScanPass, CheckWordCoversTheNotice) {
    ts::ImageSpec layout = TwoMembers();
    layout.members.push_back(ts::StoredMember("!", "Read me"));
    layout.flags = SFX_CHECK_WORD;
    // The notice's CRC is left out on purpose. A pass that skipped the notice would find this word
    // right and show no alteration message.
    layout.checkWord = static_cast<uint16_t>(ts::Crc16("first") ^ ts::Crc16("second"));
    Install(layout);
    EXPECT_EQ(ProcessArchive(0, PASS_SCAN), 0);
    // The order matters: the notice is shown while members are scanned, the check word is compared
    // after them.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Read me", ArchiveError(MSG_ALTERED)}));
}

struct NoticeCase {
    const char* what;
    std::vector<std::string> notices; // texts of "!" members, in order
    std::string script;
    bool damagedLast; // a bad header behind the notices
    std::vector<std::string> boxes;
    u16 result;
};

TEST_F(ScanPass, NoticeQuestions) {
    // A later answer replaces the earlier one, so no then yes gives 1. An answer of no does not
    // stop the scan either: a damaged header behind the notice is still reported.
    const NoticeCase cases[] = {
        {"yes", {"Install it?"}, "answer yes\n", false, {"Install it?"}, 1},
        {"no", {"Install it?"}, "answer no\n", false, {"Install it?"}, 0},
        {"several, the last answer decides: no then yes",
         {"one", "two"},
         "answer no\nanswer yes\n",
         false,
         {"one", "two"},
         1},
        {"several, yes then no",
         {"one", "two"},
         "answer yes\nanswer no\n",
         false,
         {"one", "two"},
         0},
        {"damaged header after no",
         {"one"},
         "answer no\n",
         true,
         {"one", ArchiveError(MSG_BAD_HEADER)},
         0},
        {"empty notice shows an empty text", {""}, "answer yes\n", false, {""}, 1},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        UseScript(c.script);
        ts::ImageSpec layout = TwoMembers();
        for (const std::string& text : c.notices) {
            layout.members.push_back(ts::StoredMember("!", text));
        }
        if (c.damagedLast) {
            layout.members.push_back(ts::StoredMember("C.TXT", "x"));
            // A wrong header sum is enough to make this header count as bad.
            layout.members.back().headerSum = 0;
        }
        Install(layout);
        std::strcpy(ctx->msgBuf, "D:\\FROM-COMMAND-LINE");
        EXPECT_EQ(ProcessArchive(0, PASS_SCAN), c.result);
        EXPECT_EQ(BoxTexts(), c.boxes);
        const std::vector<Box> boxes = Boxes();
        // A failed EXPECT_EQ does not end the test, so an empty list must not be indexed. Only the
        // first box is checked, as a second one may be an error message with another style.
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].style, "36") << "MB_YESNO | MB_ICONQUESTION";
            EXPECT_EQ(boxes[0].owner, "null");
        }
    }
}

// The notice's text waits in msgBuf for its question; an empty notice leaves it empty rather
// than showing what the buffer held before (a destination from the command line, say).
TEST_F(ScanPass, NoticeTextIsDecodedIntoTheMessageBuffer) {
    struct Row {
        std::string text;
        char method;
    };
    for (const Row& row : {Row{"Read me first.", '0'}, Row{"", '0'}, Row{"", '5'}}) {
        SCOPED_TRACE("notice \"" + row.text + "\" method " + row.method);
        TearDown();
        SetUp();
        ts::ImageSpec layout = TwoMembers();
        layout.members.push_back(ts::StoredMember("!", row.text));
        layout.members.back().method = row.method;
        Install(layout);
        std::strcpy(ctx->msgBuf, "D:\\FROM-COMMAND-LINE");
        ProcessArchive(0, PASS_SCAN);
        EXPECT_EQ(std::string(ctx->msgBuf), row.text);
        EXPECT_EQ(ctx->toMemory, SINK_DISCARD);
    }
}

// "!x" and "DIR\!" are ordinary members; the notice may be compressed.
TEST_F(ScanPass, OnlyTheNameBangIsTheNotice) {
    ts::ImageSpec layout;
    layout.members.push_back(ts::StoredMember("!x", "not a notice"));
    layout.members.push_back(ts::StoredMember("DIR\\!", "not a notice either"));
    Install(layout);
    // Even an empty notice would overwrite this marker, so its survival shows that neither member
    // was taken for one. "DIR\!" requires the whole name to be compared, not just its last part.
    std::strcpy(ctx->msgBuf, "before");
    EXPECT_EQ(ProcessArchive(0, PASS_SCAN), 1);
    EXPECT_STREQ(ctx->msgBuf, "before") << "no notice was decoded";
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace
} // namespace engine_test
