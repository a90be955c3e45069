// Writes program images for tests: the MZ header, the configuration block at 512, the stub, and
// an archive of level-0 members with an optional check word and end byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct MemberSpec {
    std::string name;   // stored name, ANSI (CP932) bytes, separators as given
    char method = '0';  // '0', '4'..'7' or 'd'
    std::string data;   // the member's decoded bytes (their CRC goes into the header)
    std::string packed; // packed bytes for compressed methods; for '0' empty means data
    std::optional<uint32_t> packedSize;   // overrides the packed size field
    std::optional<uint32_t> unpackedSize; // overrides the unpacked size field
    std::optional<uint16_t> crc;          // overrides the CRC field
    uint16_t dosTime = 0x6000;            // 12:00:00
    uint16_t dosDate = 0x5A21;            // 2025-01-01
    uint8_t attribute = 0x20;
    uint8_t level = 0;
    std::string extension;              // extra header bytes after the CRC field
    std::optional<uint8_t> headerSize;  // overrides the size byte (the checksum follows it)
    std::optional<uint8_t> headerSum;   // overrides the checksum
    std::optional<std::string> method5; // overrides the five method bytes
};

struct ImageSpec {
    std::string caption;
    std::string dirLabel;
    std::string defaultDir;
    std::string runCommand;
    uint8_t flags = 0;
    uint8_t attrMode = 0;
    // Where the archive starts, padded with zeros up to it; default: right behind the program part.
    // An offset inside the program part (0, say) is only written into the block, and the archive
    // still follows the program part.
    std::optional<uint32_t> archiveOffset;
    // Overrides only the archiveOffset field of the block (for offsets past the end of the file).
    std::optional<uint32_t> archiveOffsetField;
    std::optional<uint16_t> checkWord; // default with SFX_CHECK_WORD: the XOR of the CRCs
    std::vector<MemberSpec> members;
    bool endByte = true;
    std::string trailer; // bytes after the archive
};

// Shorthands (designated initializers of MemberSpec trip -Wmissing-field-initializers).
MemberSpec StoredMember(const std::string& name, const std::string& data);
MemberSpec PackedMember(const std::string& name, char method, const std::string& data,
                        const std::string& packed);

// The image as bytes.
std::string BuildImage(const ImageSpec& layout);
// One member's header and data as the archive holds them.
std::string BuildMember(const MemberSpec& member);
// CRC-16/ARC of the bytes.
uint16_t Crc16(const std::string& bytes);
// The fixture file's bytes (tests/fixtures/NAME).
std::string Fixture(const std::string& name);
// The members of a level-0 LZH archive as MemberSpecs: name, method, packed bytes, sizes, CRC,
// stamp and attribute as the archive has them (data is set only for stored members).
std::vector<MemberSpec> ReadArchiveMembers(const std::string& archive);
// The members of the fixture archive tests/fixtures/NAME.
std::vector<MemberSpec> FixtureMembers(const std::string& name);

} // namespace testing_support
