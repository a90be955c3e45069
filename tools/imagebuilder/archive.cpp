#include "archive.h"

#include <cassert>

namespace qbuild {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> MemberHeader(const Member& m, uint32_t packed_size) {
    assert(m.name.size() <= kMaxHeaderName && "name too long for a level-0 header");
    std::vector<uint8_t> out;
    out.reserve(24 + m.name.size());
    out.push_back(static_cast<uint8_t>(22 + m.name.size())); // bytes behind the first two
    out.push_back(0);                                        // checksum, filled in below
    const char method[] = {'-', 'l', 'h', m.method, '-'};
    out.insert(out.end(), method, method + 5);
    Put32(out, packed_size);
    Put32(out, m.size);
    Put16(out, m.dos_time);
    Put16(out, m.dos_date);
    out.push_back(m.attribute);
    out.push_back(0); // header level
    out.push_back(static_cast<uint8_t>(m.name.size()));
    out.insert(out.end(), m.name.begin(), m.name.end());
    Put16(out, m.crc);
    uint8_t sum = 0;
    for (size_t i = 2; i < out.size(); ++i) {
        sum = static_cast<uint8_t>(sum + out[i]);
    }
    out[1] = sum;
    return out;
}

void AppendMember(std::vector<uint8_t>& out, const Member& m) {
    const std::vector<uint8_t> header = MemberHeader(m, static_cast<uint32_t>(m.packed.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), m.packed.begin(), m.packed.end());
}

std::vector<uint8_t> BuildArchive(const std::vector<Member>& members, bool check_word) {
    std::vector<uint8_t> out;
    if (check_word) {
        uint16_t x = 0;
        for (const Member& m : members) {
            x ^= m.crc;
        }
        Put16(out, x);
    }
    for (const Member& m : members) {
        AppendMember(out, m);
    }
    out.push_back(0);
    return out;
}

} // namespace qbuild
