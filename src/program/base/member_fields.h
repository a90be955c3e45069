// The fields of the current member header, read in place from ctx->header. The engine reads
// and validates the header (engine/member_header.h); the decoder and the path code only read
// these fields, so they live beside the record rather than in the engine.
#pragma once

#include "base/context.h"

// Offsets of the header fields from its first byte, as the image format lays them out.
using image_format::HDR_ATTRIBUTE;
using image_format::HDR_DOS_DATE;
using image_format::HDR_DOS_TIME;
using image_format::HDR_LEVEL;
using image_format::HDR_METHOD;
using image_format::HDR_METHOD_CHAR;
using image_format::HDR_NAME;
using image_format::HDR_NAME_LENGTH;
using image_format::HDR_PACKED_SIZE;
using image_format::HDR_SIZE;
using image_format::HDR_SUM;
using image_format::HDR_UNPACKED_SIZE;

inline u16 HeaderU16(u16 offset) {
    return static_cast<u16>(ctx->header[offset] | (ctx->header[offset + 1] << 8));
}
inline u32 HeaderU32(u16 offset) {
    return static_cast<u32>(HeaderU16(offset)) | (static_cast<u32>(HeaderU16(offset + 2)) << 16);
}
inline u8 MemberMethodChar() {
    return ctx->header[HDR_METHOD_CHAR];
}
inline u32 MemberPackedSize() {
    return HeaderU32(HDR_PACKED_SIZE);
}
inline u32 MemberUnpackedSize() {
    return HeaderU32(HDR_UNPACKED_SIZE);
}
inline u16 MemberDosTime() {
    return HeaderU16(HDR_DOS_TIME);
}
inline u16 MemberDosDate() {
    return HeaderU16(HDR_DOS_DATE);
}
inline u8 MemberAttribute() {
    return ctx->header[HDR_ATTRIBUTE];
}
inline u8 MemberNameLength() {
    return ctx->header[HDR_NAME_LENGTH];
}
// The member's name, NUL-terminated in place once the header has been validated.
inline char* MemberName() {
    return reinterpret_cast<char*>(&ctx->header[HDR_NAME]);
}
// Room the name may use in place, from its first byte to the end of the header buffer.
constexpr u16 MEMBER_NAME_ROOM = HEADER_BUF_SIZE - HDR_NAME;
