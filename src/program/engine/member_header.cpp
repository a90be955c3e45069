#include "engine/member_header.h"

#include "base/errors.h"
#include "platform/files.h"

// Bytes of a header with nothing behind its name: the fixed fields before the name, and the CRC.
constexpr u16 HDR_FIXED_BEFORE_NAME = HDR_NAME;
using image_format::HDR_CRC_SIZE;

// "-lhX-" with X one of the methods the format knows (stored, directory or compressed).
static bool IsSupportedMethod(const u8* method) {
    if (method[0] != '-' || method[1] != 'l' || method[2] != 'h' || method[4] != '-') {
        return false;
    }
    return image_format::IsKnownMethod(static_cast<char>(method[3]));
}

u8 HeaderChecksum(const u8* header) {
    const u16 size = header[HDR_SIZE];
    u8 sum = 0;
    for (u16 i = 0; i < size; ++i) {
        sum = static_cast<u8>(sum + header[HDR_METHOD + i]);
    }
    return sum;
}

HeaderResult ReadMemberHeader() {
    SfxContext* c = ctx;
    u8* const header = c->header;
    u16 done = 0;
    // A failure from here on is this header's: the count moves on before anything is read.
    c->memberIndex = c->memberIndex + 1;
    if (DosRead(c->archiveFile, header, 1, &done) != 0 || done != 1 ||
        header[HDR_SIZE] == image_format::ARCHIVE_END) {
        return HEADER_END;
    }
    // headerSize + 1 is at most 256, which lands exactly at the end of the 257-byte buffer.
    const u16 rest = static_cast<u16>(header[HDR_SIZE] + 1);
    if (DosRead(c->archiveFile, header + HDR_SUM, rest, &done) != 0 || done != rest) {
        ReportBadHeader();
        return HEADER_BAD;
    }
    if (HeaderChecksum(header) != header[HDR_SUM] || !IsSupportedMethod(header + HDR_METHOD)) {
        ReportBadHeader();
        return HEADER_BAD;
    }
    // The name and the CRC behind it must lie inside the bytes just read; otherwise they would be
    // taken from an earlier header's leftovers (or from past the buffer).
    const u16 nameLength = header[HDR_NAME_LENGTH];
    if (HDR_FIXED_BEFORE_NAME + nameLength + HDR_CRC_SIZE > header[HDR_SIZE] + 2) {
        ReportBadHeader();
        return HEADER_BAD;
    }
    u32 position = 0;
    DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &position);
    // A stored member is its data: sizes that differ leave no sound place for the next header.
    // Data that runs past the end of the file is the more exact verdict, which skipping it gives.
    if (MemberMethodChar() == image_format::METHOD_STORED &&
        MemberPackedSize() != MemberUnpackedSize() &&
        uint64_t{position} + MemberPackedSize() <= c->archiveLength) {
        ReportBadHeader();
        return HEADER_BAD;
    }
    const u16 crcOffset = static_cast<u16>(HDR_NAME + nameLength);
    c->headerCrc = HeaderU16(crcOffset);
    header[crcOffset] = 0;
    c->dataStart = position;
    return HEADER_MEMBER;
}

u16 FindMemberDataEnd(u32* position, uint64_t* end) {
    SfxContext* c = ctx;
    // In 64 bits: a packed size of 2^31 or more must not turn into a backward seek, which would
    // let an archive walk in circles. The end counts from the data's start, wherever the decoder
    // stopped reading, so that every pass finds the next header at the same place.
    if (DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, position) != 0) {
        return ReportReadError();
    }
    *end = uint64_t{c->dataStart} + MemberPackedSize();
    if (*end > c->archiveLength) {
        return ReportDataLost();
    }
    return 1;
}

u16 SkipMemberData() {
    SfxContext* c = ctx;
    u32 position = 0;
    uint64_t target = 0;
    if (FindMemberDataEnd(&position, &target) == 0) {
        return 0;
    }
    // A target within the file is less than 2^32 away; relative seeks of at most 2^31 - 1 each.
    // The decoder never reads past the member's data, so the target is never behind.
    uint64_t left = target > position ? target - position : 0;
    do {
        const u32 step = left > INT32_MAX ? INT32_MAX : static_cast<u32>(left);
        if (DosSeek(c->archiveFile, static_cast<i32>(step), SEEK_FROM_CURRENT, &position) != 0) {
            return ReportReadError();
        }
        left -= step;
    } while (left > 0);
    return 1;
}
