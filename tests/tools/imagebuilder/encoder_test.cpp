// The encoder and its code lengths, checked against a strict second decoder.
#include <gtest/gtest.h>

#include <numeric>

#include "bit_writer.h"
#include "crc16.h"
#include "helpers.h"
#include "huffman.h"
#include "lzh_encoder.h"
#include "strict_decoder.h"

namespace build_tests {
namespace {

using qbuild::Method;

uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
    uint64_t sum = 0;
    for (uint8_t len : lengths) {
        sum += len != 0 ? uint64_t{1} << (16 - len) : 0;
    }
    return sum;
}

TEST(CodeLengths, OptimalWhenTheLimitDoesNotBind) {
    const std::vector<uint32_t> freq = {1, 1, 2, 3, 5, 0};
    const auto lengths = qbuild::LimitedCodeLengths(freq, 16);
    EXPECT_EQ(lengths, (std::vector<uint8_t>{4, 4, 3, 2, 1, 0}));
}

TEST(CodeLengths, SkewedFrequenciesStayWithinSixteenBitsAndComplete) {
    // Fibonacci frequencies make an unlimited Huffman code as deep as the symbol count.
    std::vector<uint32_t> freq = {1, 1};
    while (freq.size() < 30) {
        freq.push_back(freq[freq.size() - 1] + freq[freq.size() - 2]);
    }
    for (unsigned limit : {16u, 9u, 5u}) {
        const auto lengths = qbuild::LimitedCodeLengths(freq, limit);
        EXPECT_EQ(KraftSum(lengths), 65536u) << "limit " << limit;
        EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), limit);
        EXPECT_GE(*std::min_element(lengths.begin(), lengths.end()), 1);
    }
}

TEST(CodeLengths, FewerThanTwoSymbolsGiveNoLengths) {
    EXPECT_EQ(qbuild::LimitedCodeLengths(std::vector<uint32_t>{0, 7, 0}, 16),
              (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(qbuild::LimitedCodeLengths(std::vector<uint32_t>{0, 0}, 16),
              (std::vector<uint8_t>{0, 0}));
}

TEST(CodeLengths, CanonicalCodesCountUpByLengthThenSymbol) {
    EXPECT_EQ(qbuild::CanonicalCodes(std::vector<uint8_t>{2, 1, 0, 2}),
              (std::vector<uint16_t>{0b10, 0b0, 0, 0b11}));
}

// Pieces of bit stream joined by Append read the same as one writer given every field.
TEST(BitWriter, AppendJoinsPiecesBitExactly) {
    const std::vector<std::vector<std::pair<uint32_t, unsigned>>> pieces = {
        {{0b101, 3}}, {{0xABCD, 16}, {1, 1}}, {}, {{0x3F, 6}, {0x12345, 20}},
        {{0xFF, 8}},  {{0, 7}, {0x7FFF, 15}},
    };
    std::vector<uint8_t> whole;
    qbuild::BitWriter one(&whole);
    std::vector<uint8_t> joined;
    qbuild::BitWriter join(&joined);
    for (const auto& fields : pieces) {
        qbuild::PackedBits piece;
        qbuild::BitWriter w(&piece.bytes);
        for (const auto& [value, width] : fields) {
            w.Put(value, width);
            one.Put(value, width);
        }
        piece.bits = w.Bits();
        w.Flush();
        join.Append(piece);
        EXPECT_EQ(join.Bits(), one.Bits());
    }
    one.Flush();
    join.Flush();
    EXPECT_EQ(joined, whole);
}

TEST(Crc16, ArcCheckValues) {
    const std::string digits = "123456789";
    EXPECT_EQ(qbuild::Crc16({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}),
              0xBB3D);
    const uint8_t one = 1;
    EXPECT_EQ(qbuild::Crc16({&one, 1}), 0xC0C1);
}

struct Content {
    const char* name;
    std::vector<uint8_t> (*make)();
};

const Content CONTENTS[] = {
    {"one_byte", [] { return std::vector<uint8_t>{'x'}; }},
    {"three_bytes",
     [] {
         return std::vector<uint8_t>{'a', 'b', 'c'};
     }},
    {"zeros_300k", [] { return std::vector<uint8_t>(300000, 0); }},
    {"text_32k", [] { return TextLike(32768, 1); }},
    {"text_then_random",
     [] {
         auto t = TextLike(150000, 2);
         const auto r = RandomBytes(50000, 3);
         t.insert(t.end(), r.begin(), r.end());
         return t;
     }},
    {"program_300k", [] { return ProgramBytes(300000); }},
    {"random_70000", [] { return RandomBytes(70000, 4); }},
    {"repeat_8192", [] { return RepeatAt(8192, 5); }},
    {"repeat_32768", [] { return RepeatAt(32768, 6); }},
    {"repeat_65536", [] { return RepeatAt(65536, 7); }},
};

class EncoderRoundTrip : public ::testing::TestWithParam<Method> {};

TEST_P(EncoderRoundTrip, StrictDecoderGetsEveryContentBack) {
    const Method method = GetParam();
    const char character = qbuild::ParamsOf(method).character;
    for (const Content& c : CONTENTS) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = c.make();
        const std::vector<uint8_t> packed = qbuild::EncodeLzh(data, method);
        DecodeStats stats;
        std::vector<uint8_t> back;
        ASSERT_NO_THROW(back = StrictDecode(packed, character, data.size(), &stats));
        EXPECT_EQ(back, data);
    }
}

TEST_P(EncoderRoundTrip, UsesTheWholeReachOfTheMethodAndNoMore) {
    const Method method = GetParam();
    const auto params = qbuild::ParamsOf(method);
    for (uint32_t distance : {8192u, 32768u, 65536u}) {
        SCOPED_TRACE(distance);
        const std::vector<uint8_t> data = RepeatAt(distance, distance);
        const auto packed = qbuild::EncodeLzh(data, method);
        DecodeStats stats;
        ASSERT_EQ(StrictDecode(packed, params.character, data.size(), &stats), data);
        // The strict decoder refuses anything beyond the reach; within it the repeat must be
        // found at its full distance.
        if (distance <= params.maxDistance) {
            EXPECT_EQ(stats.farthest, distance);
        }
    }
}

TEST_P(EncoderRoundTrip, SingleSymbolCodesAndSplitBlocks) {
    const char character = qbuild::ParamsOf(GetParam()).character;
    // Nothing but zeros: the literal/length code of the later blocks has one symbol (the
    // longest match), and the position code one as well.
    const std::vector<uint8_t> zeros(2000000, 0);
    DecodeStats stats;
    ASSERT_EQ(StrictDecode(qbuild::EncodeLzh(zeros, GetParam()), character, zeros.size(), &stats),
              zeros);
    EXPECT_GT(stats.singleSymbolCodes, 0u);

    // Text followed by random bytes: the two halves want different codes.
    auto mixed = TextLike(200000, 8);
    const auto random = RandomBytes(200000, 9);
    mixed.insert(mixed.end(), random.begin(), random.end());
    ASSERT_EQ(StrictDecode(qbuild::EncodeLzh(mixed, GetParam()), character, mixed.size(), &stats),
              mixed);
    EXPECT_GE(stats.blocks, 2u);
}

TEST_P(EncoderRoundTrip, MatchesReachBackAcrossChunkBoundaries) {
    const auto params = qbuild::ParamsOf(GetParam());
    // Random bytes, except that the 4096 bytes behind each chunk boundary repeat the bytes the
    // method's whole reach before it: only a chunk whose finder was primed with the window
    // before it finds them.
    auto data = RandomBytes(2 * qbuild::CHUNK_BYTES + 8192, 14);
    for (const uint64_t boundary : {qbuild::CHUNK_BYTES, 2 * qbuild::CHUNK_BYTES}) {
        std::copy_n(data.begin() + static_cast<long>(boundary - params.maxDistance), 4096,
                    data.begin() + static_cast<long>(boundary));
    }
    const auto packed = qbuild::EncodeLzh(data, GetParam());
    DecodeStats stats;
    ASSERT_EQ(StrictDecode(packed, params.character, data.size(), &stats), data);
    EXPECT_EQ(stats.farthest, params.maxDistance);
}

TEST_P(EncoderRoundTrip, TextShrinksWellAndOutputIsRepeatable) {
    const auto text = TextLike(500000, 10);
    const auto packed = qbuild::EncodeLzh(text, GetParam());
    EXPECT_LT(packed.size(), text.size() * 35 / 100);
    EXPECT_EQ(qbuild::EncodeLzh(text, GetParam()), packed);
}

// The tuning only changes how hard the encoder works: one pass priced by code lengths alone,
// a shallow search, and many passes priced by information content all give valid streams over
// several parse windows and chunks (each later window starting from the statistics of the one
// before it), and the method's own passes pack smaller than a single one.
TEST_P(EncoderRoundTrip, EveryTuningGivesAValidStreamAndPassesPay) {
    const Method method = GetParam();
    const char character = qbuild::ParamsOf(method).character;
    auto data = TextLike(600000, 11);
    const auto program = ProgramBytes(300000);
    data.insert(data.end(), program.begin(), program.end());
    const qbuild::EncoderTuning own = qbuild::TuningFor(method);
    qbuild::EncoderTuning onePass = own;
    onePass.parsePasses = onePass.firstWindowPasses = 1;
    qbuild::EncoderTuning shallow = own;
    shallow.chainDepth = 1;
    shallow.firstWindowPasses = 5;
    qbuild::EncoderTuning thorough = own;
    thorough.parsePasses = 6;
    thorough.firstWindowPasses = 9;
    std::vector<size_t> sizes;
    for (const qbuild::EncoderTuning& tuning : {onePass, shallow, thorough, own}) {
        SCOPED_TRACE(sizes.size());
        const auto packed = qbuild::EncodeLzh(data, method, tuning);
        DecodeStats stats;
        ASSERT_EQ(StrictDecode(packed, character, data.size(), &stats), data);
        sizes.push_back(packed.size());
    }
    EXPECT_LT(sizes[3], sizes[0]);
    EXPECT_LT(sizes[2], sizes[0]);
}

INSTANTIATE_TEST_SUITE_P(Methods, EncoderRoundTrip,
                         ::testing::Values(Method::LH5, Method::LH6, Method::LH7),
                         [](const auto& info) {
                             return std::string("lh") + qbuild::ParamsOf(info.param).character;
                         });

} // namespace
} // namespace build_tests

namespace build_tests {
namespace {

// The control decoder itself must refuse what the runtime would misread.
TEST(StrictDecoder, RefusesHandBuiltFaults) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, unsigned>> fields; // value, width
        size_t size;                                       // the member's decoded size
        bool valid;
    };
    const Case cases[] = {
        {"one literal A through single-symbol codes",
         {{1, 16}, {0, 5}, {0, 5}, {0, 9}, {'A', 9}, {0, 4}, {0, 4}},
         1,
         true},
        {"a match before the first byte",
         {{1, 16}, {0, 5}, {0, 5}, {0, 9}, {256, 9}, {0, 4}, {0, 4}},
         3,
         false},
        {"an incomplete code-length code (one length of 1)",
         {{1, 16}, {1, 5}, {1, 3}, {0, 9}, {'A', 9}, {0, 4}, {0, 4}},
         1,
         false},
        {"a literal/length single symbol outside the code",
         {{1, 16}, {0, 5}, {0, 5}, {0, 9}, {511, 9}, {0, 4}, {0, 4}},
         1,
         false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> packed;
        qbuild::BitWriter w(&packed);
        for (const auto& [value, width] : c.fields) {
            w.Put(value, width);
        }
        w.Flush();
        if (c.valid) {
            EXPECT_EQ(StrictDecode(packed, '5', c.size), std::vector<uint8_t>{'A'}) << c.what;
        } else {
            EXPECT_THROW(StrictDecode(packed, '5', c.size), std::runtime_error) << c.what;
        }
    }
}

} // namespace
} // namespace build_tests
