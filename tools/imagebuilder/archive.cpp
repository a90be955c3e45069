/*
 * Lays out the archive in memory. BuildArchive walks the members in their given order and has
 * AppendMember put the header made by MemberHeader in front of each one's packed bytes. A header
 * is filled by offset into a zeroed buffer, and its numbers go in low byte first through Put16 and
 * Put32.
 */
#include "archive.h"

#include <algorithm>
#include <cassert>

namespace qbuild {
namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

} // namespace

std::vector<uint8_t> MemberHeader(const Member& m, uint32_t packedSize) {
    using namespace image_format;
    assert(m.name.size() <= MAX_HEADER_NAME && "name too long for a level-0 header");
    std::vector<uint8_t> out(HDR_NAME + m.name.size() + HDR_CRC_SIZE, 0);
    // The size byte counts from the method on, so it grows with the name and reaches its largest
    // value at MAX_HEADER_NAME bytes.
    out[HDR_SIZE] = static_cast<uint8_t>(out.size() - HDR_METHOD);
    const char method[] = {'-', 'l', 'h', m.method, '-'};
    std::copy(method, method + 5, out.begin() + HDR_METHOD);
    Put32(out, HDR_PACKED_SIZE, packedSize);
    Put32(out, HDR_UNPACKED_SIZE, m.size);
    Put16(out, HDR_DOS_TIME, m.dosTime);
    Put16(out, HDR_DOS_DATE, m.dosDate);
    out[HDR_ATTRIBUTE] = m.attribute;
    out[HDR_LEVEL] = 0;
    out[HDR_NAME_LENGTH] = static_cast<uint8_t>(m.name.size());
    std::copy(m.name.begin(), m.name.end(), out.begin() + HDR_NAME);
    Put16(out, HDR_NAME + m.name.size(), m.crc);
    // The sum, kept modulo 256, covers everything from the method to the CRC, so it has to come
    // after those fields are set.
    uint8_t sum = 0;
    for (size_t i = HDR_METHOD; i < out.size(); ++i) {
        sum = static_cast<uint8_t>(sum + out[i]);
    }
    out[HDR_SUM] = sum;
    return out;
}

void AppendMember(std::vector<uint8_t>& out, const Member& m) {
    const std::vector<uint8_t> header = MemberHeader(m, static_cast<uint32_t>(m.packed.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), m.packed.begin(), m.packed.end());
}

std::vector<uint8_t> BuildArchive(const std::vector<Member>& members, bool checkWord) {
    std::vector<uint8_t> out;
    if (checkWord) {
        // XOR does not depend on order, and two members with equal CRCs cancel out; with no
        // members the word is 0.
        uint16_t x = 0;
        for (const Member& m : members) {
            x ^= m.crc;
        }
        out.push_back(static_cast<uint8_t>(x));
        out.push_back(static_cast<uint8_t>(x >> 8));
    }
    for (const Member& m : members) {
        AppendMember(out, m);
    }
    out.push_back(image_format::ARCHIVE_END);
    return out;
}

} // namespace qbuild
