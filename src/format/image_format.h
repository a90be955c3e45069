// The self-extracting image as data: where the configuration block sits and how it is laid out,
// its flag bits, the level-0 member header and the parameters of each method. The program, the
// image builder and the test writer all read the format from here; nothing else may spell out
// one of these numbers. The header depends on nothing but <cstdint>.
#pragma once

#include <cstdint>

namespace image_format {

// The configuration block: 281 bytes at offset 512 of the program file, a 0 byte behind it.
constexpr uint32_t CONFIG_OFFSET = 512;
constexpr uint16_t CONFIG_SIZE = 281;

// Offsets of the block's fields from its first byte; strings are NUL-terminated in their room.
constexpr uint16_t CFG_ARCHIVE_OFFSET = 0; // u32: where the archive starts in the file
constexpr uint16_t CFG_CAPTION = 4;        // char[41]
constexpr uint16_t CFG_DIR_LABEL = 45;     // char[41]
constexpr uint16_t CFG_DEFAULT_DIR = 86;   // char[66]
constexpr uint16_t CFG_RUN_COMMAND = 152;  // char[127]
constexpr uint16_t CFG_FLAGS = 279;        // u8, the SFX_ bits below
constexpr uint16_t CFG_ATTR_MODE = 280;    // u8

// Room of each string field, its terminator included.
constexpr uint16_t CAPTION_ROOM = 41;
constexpr uint16_t DIR_LABEL_ROOM = 41;
constexpr uint16_t DEFAULT_DIR_ROOM = 66;
constexpr uint16_t RUN_COMMAND_ROOM = 127;

// Bits of the flags byte.
constexpr uint8_t SFX_AUTO_START = 0x01;    // start extracting 700 ms after the dialog opens
constexpr uint8_t SFX_OVERWRITE_ALL = 0x02; // replace existing files without asking
constexpr uint8_t SFX_CHECK_WORD = 0x04;    // a 16-bit check word precedes the first member

// The level-0 member header: offsets of its fields from its first byte. Byte 0 is the size of
// the header from offset 2 on, byte 1 the 8-bit sum of those bytes; the CRC-16 of the member's
// data follows the name.
constexpr uint16_t HDR_SIZE = 0;
constexpr uint16_t HDR_SUM = 1;
constexpr uint16_t HDR_METHOD = 2;      // five bytes "-lhX-"
constexpr uint16_t HDR_METHOD_CHAR = 5; // the X of "-lhX-"
constexpr uint16_t HDR_PACKED_SIZE = 7;
constexpr uint16_t HDR_UNPACKED_SIZE = 11;
constexpr uint16_t HDR_DOS_TIME = 15;
constexpr uint16_t HDR_DOS_DATE = 17;
constexpr uint16_t HDR_ATTRIBUTE = 19;
constexpr uint16_t HDR_LEVEL = 20;
constexpr uint16_t HDR_NAME_LENGTH = 21;
constexpr uint16_t HDR_NAME = 22;
constexpr uint16_t HDR_CRC_SIZE = 2;      // the member CRC behind the name
constexpr uint8_t HDR_MAX_SIZE_BYTE = 255; // the size byte's largest value
constexpr uint8_t ARCHIVE_END = 0;         // a size byte of 0 ends the archive

// The member named "!" holds the notice text, shown before anything is extracted.
constexpr char NOTICE_NAME[] = "!";

// Method characters of "-lhX-".
constexpr char METHOD_STORED = '0';
constexpr char METHOD_LH4 = '4';
constexpr char METHOD_LH5 = '5';
constexpr char METHOD_LH6 = '6';
constexpr char METHOD_LH7 = '7';
constexpr char METHOD_DIRECTORY = 'd';

// What a compressed method needs: the dictionary size and the position code's parameters (the
// number of position symbols and the width of their count field in the block header). The
// program's decoder sizes its tables for the larger methods' 17 position symbols and accepts
// that many for -lh6- as well.
struct MethodParameters {
    char methodChar;
    uint8_t dictionaryBits;
    uint8_t positionSymbols; // np
    uint8_t positionBits;    // pbit
};
constexpr MethodParameters COMPRESSED_METHODS[] = {
    {METHOD_LH4, 12, 14, 4},
    {METHOD_LH5, 13, 14, 4},
    {METHOD_LH6, 15, 16, 5},
    {METHOD_LH7, 16, 17, 5},
};

// The parameters of a compressed method, or null for any other character.
constexpr const MethodParameters* FindMethod(char methodChar) {
    for (const MethodParameters& m : COMPRESSED_METHODS) {
        if (m.methodChar == methodChar) {
            return &m;
        }
    }
    return nullptr;
}

// A method the program reads: stored, directory or compressed.
constexpr bool IsKnownMethod(char methodChar) {
    return methodChar == METHOD_STORED || methodChar == METHOD_DIRECTORY ||
           FindMethod(methodChar) != nullptr;
}

// Literal-and-length symbols: 256 bytes and lengths 3 to 256; matches are 3 to 256 bytes long.
constexpr uint16_t LITLEN_SYMBOLS = 510;
constexpr uint16_t MIN_MATCH = 3;
constexpr uint16_t MAX_MATCH = 256;

} // namespace image_format
