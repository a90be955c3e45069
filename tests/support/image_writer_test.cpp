// The test images must have the layout the program reads: if they drifted, every end-to-end test
// would be checking the wrong thing.
#include "support/image_writer.h"

#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Reads little-endian by starting at the highest byte. The test has its own readers, so a mistake
// in the writer's byte order cannot cancel itself out.
uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

uint16_t U16At(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

} // namespace

TEST(ImageWriter, LaysOutHeaderBlockStubAndArchive) {
    ts::ImageSpec layout;
    layout.caption = "Setup";
    layout.runCommand = "SETUP.EXE /q";
    // This flag puts a two-byte check word in front of the first member.
    layout.flags = 0x04;
    layout.members.push_back(ts::StoredMember("A.TXT", "123456789"));
    layout.members.push_back(ts::StoredMember("B.TXT", "x"));
    layout.members.back().crc = 0x1234;
    const std::string image = ts::BuildImage(layout);

    EXPECT_EQ(image.substr(0, 2), "MZ");
    EXPECT_EQ(U16At(image, 0x08), 32u);
    const uint32_t ne = U32At(image, 0x3C);
    ASSERT_LT(ne + 2, image.size());
    EXPECT_EQ(image.substr(ne, 2), "NE");
    // Building the string from a pointer stops at the first zero byte, so this also checks that
    // the field is terminated.
    EXPECT_EQ(std::string(&image[512 + 4]), "Setup");
    EXPECT_EQ(std::string(&image[512 + 152]), "SETUP.EXE /q");
    EXPECT_EQ(static_cast<unsigned char>(image[512 + 279]), 0x04);
    EXPECT_EQ(image[793], '\0');
    EXPECT_EQ(static_cast<unsigned char>(image[794]), 0xEB); // the stub's jump

    const uint32_t archive = U32At(image, 512);
    EXPECT_GT(archive, ne);
    // BB3D is the CRC-16/ARC of "123456789". The second member counts with its overridden CRC
    // 1234, not with the real one of "x".
    EXPECT_EQ(U16At(image, archive), 0xBB3D ^ 0x1234); // the check word
    const size_t first = archive + 2;
    const uint8_t headerSize = static_cast<unsigned char>(image[first]);
    // The size leaves out the size and checksum bytes: 20 bytes of fixed fields from the method
    // on, 5 of name and 2 of CRC make 27.
    EXPECT_EQ(headerSize, 22 + 5);
    uint8_t sum = 0;
    for (size_t i = first + 2; i < first + 2 + headerSize; ++i) {
        sum = static_cast<uint8_t>(sum + static_cast<unsigned char>(image[i]));
    }
    EXPECT_EQ(static_cast<unsigned char>(image[first + 1]), sum);
    EXPECT_EQ(image.substr(first + 2, 5), "-lh0-");
    EXPECT_EQ(U32At(image, first + 7), 9u); // packed size of a stored member
    // The name starts at offset 22, so five characters put the CRC at 27 and the data at 29.
    EXPECT_EQ(U16At(image, first + 27), 0xBB3D);
    EXPECT_EQ(image.substr(first + 29, 9), "123456789");
    EXPECT_EQ(image.back(), '\0'); // the end byte
}

TEST(ImageWriter, ArchiveOffsetPadsAndOverridesApply) {
    ts::ImageSpec layout;
    layout.archiveOffset = 4096;
    layout.endByte = false;
    layout.members.push_back(ts::PackedMember("!", '5', "hi", "PK"));
    layout.members.back().unpackedSize = 7;
    layout.members.back().headerSum = 0x99;
    const std::string image = ts::BuildImage(layout);
    EXPECT_EQ(U32At(image, 512), 4096u);
    // The terms are the padding, the size and checksum bytes, 22 + 1 header bytes for the
    // one-character name, and the two packed bytes. There is neither a check word nor an end byte.
    ASSERT_EQ(image.size(), 4096u + 2 + 23 + 2);
    EXPECT_EQ(image.substr(4096 + 2, 5), "-lh5-");
    EXPECT_EQ(static_cast<unsigned char>(image[4096 + 1]), 0x99);
    // The overridden 7 is stored although the data "hi" has two bytes.
    EXPECT_EQ(U32At(image, 4096 + 11), 7u);
    EXPECT_EQ(image.substr(image.size() - 2), "PK");
}
