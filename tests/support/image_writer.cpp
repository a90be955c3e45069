#include "support/image_writer.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "image_format.h"

namespace testing_support {

namespace {

using namespace image_format;

constexpr size_t kStubOffset = 794; // CS:IP 0011:000A, relative to the load image at 512
// The block is followed by a 0 byte, and the stub starts right behind that.
static_assert(CONFIG_OFFSET + CONFIG_SIZE + 1 == kStubOffset);

void PutU16(std::string& out, size_t at, uint16_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void PutU32(std::string& out, size_t at, uint32_t value) {
    PutU16(out, at, static_cast<uint16_t>(value & 0xFFFF));
    PutU16(out, at + 2, static_cast<uint16_t>(value >> 16));
}

void AppendU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void AppendU32(std::string& out, uint32_t value) {
    AppendU16(out, static_cast<uint16_t>(value & 0xFFFF));
    AppendU16(out, static_cast<uint16_t>(value >> 16));
}

// A string field of the configuration block: the text, cut to fit with its terminator.
void PutString(std::string& out, size_t at, size_t size, const std::string& text) {
    size_t length = text.size() < size ? text.size() : size - 1;
    out.replace(at, length, text.substr(0, length));
}

// The DOS stub: a short jump over its message, the two-line message, then code that prints it
// (int 21h, 09h) and exits with code 1 (4Ch). CS is 0011h above the load image, so the stub
// starts at offset 000Ah of that segment and the message at 000Ch.
std::string DosStub() {
    const std::string message = "This is a self-extracting LZH file for Windows.\r\n"
                                "This program requires Microsoft Windows.\r\n$";
    std::string stub;
    stub.push_back(static_cast<char>(0xEB)); // jmp short over the message
    stub.push_back(static_cast<char>(message.size()));
    stub += message;
    const uint8_t code[] = {
        0x0E,             // push cs
        0x1F,             // pop ds
        0xBA, 0x0C, 0x00, // mov dx, 000Ch (the message)
        0xB4, 0x09,       // mov ah, 09h
        0xCD, 0x21,       // int 21h
        0xB8, 0x01, 0x4C, // mov ax, 4C01h
        0xCD, 0x21,       // int 21h
    };
    stub.append(reinterpret_cast<const char*>(code), sizeof code);
    return stub;
}

// The MZ header of a DOS program of `fileSize` bytes (the stub's end) whose Windows header is at
// `neOffset`.
void PutDosHeader(std::string& image, uint32_t fileSize, uint32_t neOffset) {
    image[0] = 'M';
    image[1] = 'Z';
    PutU16(image, 0x02, static_cast<uint16_t>(fileSize % 512));         // bytes on the last page
    PutU16(image, 0x04, static_cast<uint16_t>((fileSize + 511) / 512)); // pages
    PutU16(image, 0x06, 0);                                             // relocations
    PutU16(image, 0x08, 32);                                            // header paragraphs
    PutU16(image, 0x0A, 0);                                             // minimum extra paragraphs
    PutU16(image, 0x0C, 0xFFFF);                                        // maximum extra paragraphs
    PutU16(image, 0x0E, 0x0000);                                        // SS
    PutU16(image, 0x10, 0x011A);                                        // SP
    PutU16(image, 0x14, 0x000A);                                        // IP
    PutU16(image, 0x16, 0x0011);                                        // CS
    PutU16(image, 0x18, 0x0040); // relocation table offset (empty)
    PutU32(image, 0x3C, neOffset);
}

// A placeholder for the Windows program: only its signature; nothing reads further.
std::string WindowsHeader() {
    std::string header(64, '\0');
    header[0] = 'N';
    header[1] = 'E';
    return header;
}

} // namespace

uint16_t Crc16(const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

namespace {

uint16_t MemberCrc(const MemberSpec& member) {
    return member.crc ? *member.crc : Crc16(member.data);
}

std::string PackedBytes(const MemberSpec& member) {
    if (member.method == METHOD_STORED && member.packed.empty()) {
        return member.data;
    }
    return member.packed;
}

} // namespace

MemberSpec StoredMember(const std::string& name, const std::string& data) {
    MemberSpec member;
    member.name = name;
    member.data = data;
    return member;
}

MemberSpec PackedMember(const std::string& name, char method, const std::string& data,
                        const std::string& packed) {
    MemberSpec member = StoredMember(name, data);
    member.method = method;
    member.packed = packed;
    return member;
}

std::string BuildMember(const MemberSpec& member) {
    if (member.name.size() > 255) {
        throw std::invalid_argument("member name longer than 255 bytes");
    }
    const std::string packed = PackedBytes(member);
    std::string out(HDR_METHOD, '\0'); // size and checksum, filled in below
    out += member.method5 ? member.method5->substr(0, 5) : std::string("-lh") + member.method + "-";
    out.resize(HDR_PACKED_SIZE, '\0');
    AppendU32(out, member.packedSize ? *member.packedSize : static_cast<uint32_t>(packed.size()));
    AppendU32(out, member.unpackedSize ? *member.unpackedSize
                                       : static_cast<uint32_t>(member.data.size()));
    AppendU16(out, member.dosTime);
    AppendU16(out, member.dosDate);
    out.push_back(static_cast<char>(member.attribute));
    out.push_back(static_cast<char>(member.level));
    out.push_back(static_cast<char>(member.name.size()));
    out += member.name;
    AppendU16(out, MemberCrc(member));
    out += member.extension;

    const size_t naturalSize = out.size() - HDR_METHOD;
    if (!member.headerSize && naturalSize > HDR_MAX_SIZE_BYTE) {
        throw std::invalid_argument("member header longer than 257 bytes");
    }
    const uint8_t headerSize =
        member.headerSize ? *member.headerSize : static_cast<uint8_t>(naturalSize);
    out[HDR_SIZE] = static_cast<char>(headerSize);
    out += packed;

    // The sum covers headerSize bytes from offset 2, as a reader sees them: with an overridden
    // size that may include bytes of the member's data.
    uint8_t sum = 0;
    for (size_t i = HDR_METHOD; i < HDR_METHOD + size_t{headerSize} && i < out.size(); ++i) {
        sum = static_cast<uint8_t>(sum + static_cast<unsigned char>(out[i]));
    }
    out[HDR_SUM] = static_cast<char>(member.headerSum ? *member.headerSum : sum);
    return out;
}

std::string BuildImage(const ImageSpec& layout) {
    std::string image(kStubOffset, '\0');
    image += DosStub();
    while (image.size() % 16 != 0) {
        image.push_back('\0');
    }
    const uint32_t neOffset = static_cast<uint32_t>(image.size());
    image += WindowsHeader();

    const uint32_t programEnd = static_cast<uint32_t>(image.size());
    const uint32_t archiveOffset = layout.archiveOffset.value_or(programEnd);
    // An offset inside the program part (or 0) is only written into the block; the archive then
    // still follows the program part, where nothing will look for it.
    if (archiveOffset > programEnd) {
        image.resize(archiveOffset, '\0');
    }

    if (layout.flags & SFX_CHECK_WORD) {
        uint16_t check = 0;
        for (const MemberSpec& member : layout.members) {
            check ^= MemberCrc(member);
        }
        AppendU16(image, layout.checkWord.value_or(check));
    }
    for (const MemberSpec& member : layout.members) {
        image += BuildMember(member);
    }
    if (layout.endByte) {
        image.push_back('\0');
    }
    image += layout.trailer;

    PutDosHeader(image, programEnd, neOffset);
    PutU32(image, CONFIG_OFFSET + CFG_ARCHIVE_OFFSET,
           layout.archiveOffsetField.value_or(archiveOffset));
    PutString(image, CONFIG_OFFSET + CFG_CAPTION, CAPTION_ROOM, layout.caption);
    PutString(image, CONFIG_OFFSET + CFG_DIR_LABEL, DIR_LABEL_ROOM, layout.dirLabel);
    PutString(image, CONFIG_OFFSET + CFG_DEFAULT_DIR, DEFAULT_DIR_ROOM, layout.defaultDir);
    PutString(image, CONFIG_OFFSET + CFG_RUN_COMMAND, RUN_COMMAND_ROOM, layout.runCommand);
    image[CONFIG_OFFSET + CFG_FLAGS] = static_cast<char>(layout.flags);
    image[CONFIG_OFFSET + CFG_ATTR_MODE] = static_cast<char>(layout.attrMode);
    image[CONFIG_OFFSET + CONFIG_SIZE] = '\0'; // the 0 byte behind the block
    return image;
}

std::string Fixture(const std::string& name) {
    const std::string path = std::string(QUORVANE_SOURCE_DIR) + "/tests/fixtures/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {

uint16_t U16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t U32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(U16(bytes, at)) |
           (static_cast<uint32_t>(U16(bytes, at + 2)) << 16);
}

} // namespace

std::vector<MemberSpec> ReadArchiveMembers(const std::string& archive) {
    std::vector<MemberSpec> members;
    size_t at = 0;
    while (at < archive.size() && archive[at] != '\0') {
        const size_t headerLength = static_cast<unsigned char>(archive[at]) + size_t{HDR_METHOD};
        // The shortest header: the fixed fields, an empty name and the CRC.
        constexpr size_t shortest = HDR_NAME + HDR_CRC_SIZE;
        if (at + headerLength > archive.size() || headerLength < shortest) {
            throw std::runtime_error("truncated member header");
        }
        const std::string header = archive.substr(at, headerLength);
        const size_t nameLength = static_cast<unsigned char>(header[HDR_NAME_LENGTH]);
        if (shortest + nameLength > headerLength) {
            throw std::runtime_error("member name runs past its header");
        }
        MemberSpec member;
        member.method = header[HDR_METHOD_CHAR];
        member.name = header.substr(HDR_NAME, nameLength);
        member.crc = U16(header, HDR_NAME + nameLength);
        member.extension = header.substr(shortest + nameLength);
        const uint32_t packedSize = U32(header, HDR_PACKED_SIZE);
        member.unpackedSize = U32(header, HDR_UNPACKED_SIZE);
        member.dosTime = U16(header, HDR_DOS_TIME);
        member.dosDate = U16(header, HDR_DOS_DATE);
        member.attribute = static_cast<uint8_t>(header[HDR_ATTRIBUTE]);
        member.level = static_cast<uint8_t>(header[HDR_LEVEL]);
        at += headerLength;
        if (at + packedSize > archive.size()) {
            throw std::runtime_error("member data runs past the archive");
        }
        member.packed = archive.substr(at, packedSize);
        if (member.method == METHOD_STORED) {
            member.data = member.packed;
        }
        at += packedSize;
        members.push_back(member);
    }
    return members;
}

std::vector<MemberSpec> FixtureMembers(const std::string& name) {
    return ReadArchiveMembers(Fixture(name));
}

} // namespace testing_support
