// The archive part: level-0 member headers with their data, an optional check word in front
// and the end byte 0 behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbuild {

struct Member {
    std::string name;  // as stored: CP932 bytes, '\' separators
    char method = '0'; // '0', '5', '6', '7' or 'd'
    std::vector<uint8_t> packed;
    uint32_t size = 0; // decoded size
    uint16_t crc = 0;  // CRC-16 of the decoded bytes
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint8_t attribute = 0;
};

// The longest name a level-0 header can hold: its size byte counts 22 + the name's length.
constexpr size_t kMaxHeaderName = 255 - 22;

// The member's level-0 header for packed data of `packed_size` bytes (member.packed is not read).
std::vector<uint8_t> MemberHeader(const Member& member, uint32_t packed_size);

// Appends the member's level-0 header and its packed data.
void AppendMember(std::vector<uint8_t>& out, const Member& member);

// The whole archive: the check word (the XOR of every member's CRC field) when asked for,
// the members in the given order, then the end byte.
std::vector<uint8_t> BuildArchive(const std::vector<Member>& members, bool check_word);

} // namespace qbuild
