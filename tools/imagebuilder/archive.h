// The archive part: level-0 member headers with their data, an optional check word in front
// and the end byte 0 behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_format.h"

namespace qbuild {

struct Member {
    std::string name;                          // as stored: CP932 bytes, '\' separators
    char method = image_format::METHOD_STORED; // an image_format::METHOD_ character
    std::vector<uint8_t> packed;
    uint32_t size = 0; // decoded size
    uint16_t crc = 0;  // CRC-16 of the decoded bytes
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint8_t attribute = 0;
};

// The longest name a level-0 header can hold: its size byte counts the bytes from the method
// on, the name and the CRC behind it included.
constexpr size_t MAX_HEADER_NAME = image_format::HDR_MAX_SIZE_BYTE - image_format::HDR_NAME -
                                   image_format::HDR_CRC_SIZE + image_format::HDR_METHOD;
static_assert(MAX_HEADER_NAME == 233);

// The member's level-0 header for packed data of `packedSize` bytes (member.packed is not read).
std::vector<uint8_t> MemberHeader(const Member& member, uint32_t packedSize);

// Appends the member's level-0 header and its packed data.
void AppendMember(std::vector<uint8_t>& out, const Member& member);

// The whole archive: the check word (the XOR of every member's CRC field) when asked for,
// the members in the given order, then the end byte.
std::vector<uint8_t> BuildArchive(const std::vector<Member>& members, bool checkWord);

} // namespace qbuild
