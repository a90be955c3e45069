#include "image.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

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

void PutString(std::vector<uint8_t>& out, size_t at, const std::string& s,
               [[maybe_unused]] size_t room) {
    assert(s.size() < room && "string too long for its field");
    std::memcpy(out.data() + at, s.data(), s.size()); // the bytes behind it stay 0
}

// DOS enters the stub at CS:IP 0011:000A of the load image, which starts behind the 512-byte
// header: 512 + 0x110 + 0x0A = 794, the stub offset. The stack (SS:SP 0000:011A) ends there.
constexpr uint16_t ENTRY_CS = 0x0011;
constexpr uint16_t ENTRY_IP = 0x000A;
constexpr uint16_t STACK_SP = 0x011A;
static_assert(image_format::CONFIG_OFFSET + ENTRY_CS * 16u + ENTRY_IP == STUB_OFFSET);

constexpr std::string_view STUB_MESSAGE = "This is a self-extracting LZH file for Windows.\r\n"
                                          "This program requires Microsoft Windows.\r\n$";
static_assert(STUB_MESSAGE.size() <= 127, "the short jump must reach over the message");

// The stub: jump over the message, make DS the code segment, print with DOS function 09h, end
// with DOS function 4Ch and exit code 1.
std::vector<uint8_t> StubCode() {
    std::vector<uint8_t> code = {0xEB, static_cast<uint8_t>(STUB_MESSAGE.size())}; // jmp short
    code.insert(code.end(), STUB_MESSAGE.begin(), STUB_MESSAGE.end());
    const uint16_t messageAt = ENTRY_IP + 2; // offset of the message within CS
    const uint8_t tail[] = {
        0x0E, // push cs
        0x1F, // pop ds
        0xBA, static_cast<uint8_t>(messageAt),
        0,          // mov dx, message
        0xB4, 0x09, // mov ah, 09h
        0xCD, 0x21, // int 21h
        0xB8, 0x01,
        0x4C,       // mov ax, 4C01h
        0xCD, 0x21, // int 21h
    };
    code.insert(code.end(), std::begin(tail), std::end(tail));
    return code;
}

// A minimal header for the Windows program: the fields that describe the module (Windows 3.10,
// protected mode only, 4096 bytes of local heap, 8192 of stack) with empty tables. The runtime
// stands in for the program, so no segments follow.
std::vector<uint8_t> WindowsHeader() {
    constexpr std::string_view MODULE = "QUORVANE";
    std::vector<uint8_t> ne(0x40, 0);
    ne[0] = 'N';
    ne[1] = 'E';
    ne[2] = 5; // linker version 5.10
    ne[3] = 10;
    const size_t resident = 0x40;
    const size_t imported = resident + 1 + MODULE.size() + 2 + 1;
    const size_t entries = imported + 1;
    Put16(ne, 0x04, static_cast<uint32_t>(entries)); // entry table: empty
    Put16(ne, 0x06, 1);
    Put16(ne, 0x0C, 0x0300 | 0x0008 | 0x0002); // Windows API program, protected mode only, own data
    Put16(ne, 0x10, 4096);                     // local heap
    Put16(ne, 0x12, 8192);                     // stack
    Put16(ne, 0x22, static_cast<uint32_t>(resident)); // segment table: empty
    Put16(ne, 0x24, static_cast<uint32_t>(resident)); // resource table: empty
    Put16(ne, 0x26, static_cast<uint32_t>(resident)); // resident names: the module name
    Put16(ne, 0x28, static_cast<uint32_t>(imported)); // module references: none
    Put16(ne, 0x2A, static_cast<uint32_t>(imported)); // imported names
    Put16(ne, 0x32, 9);                               // segments aligned to 512 bytes
    ne[0x36] = 2;                                     // target: Windows
    Put16(ne, 0x3E, 0x030A);                          // expected Windows version 3.10
    ne.push_back(static_cast<uint8_t>(MODULE.size()));
    ne.insert(ne.end(), MODULE.begin(), MODULE.end());
    ne.push_back(0); // ordinal 0
    ne.push_back(0);
    ne.push_back(0); // end of resident names
    ne.push_back(0); // imported names: empty
    ne.push_back(0); // entry table: no bundles
    assert(ne.size() == entries + 1);
    return ne;
}

} // namespace

std::vector<uint8_t> ProgramPart(const SfxSettings& s) {
    std::vector<uint8_t> out(STUB_OFFSET, 0);
    const std::vector<uint8_t> stub = StubCode();
    out.insert(out.end(), stub.begin(), stub.end());
    const size_t loadEnd = out.size(); // the DOS load image: header, block and stub
    out.resize((out.size() + 15) / 16 * 16, 0);
    const size_t neOffset = out.size();
    const std::vector<uint8_t> ne = WindowsHeader();
    out.insert(out.end(), ne.begin(), ne.end());
    out.resize((out.size() + 15) / 16 * 16, 0);
    const size_t archiveOffset = out.size();

    out[0] = 'M';
    out[1] = 'Z';
    Put16(out, 0x02, loadEnd % 512);                    // bytes in the last page
    Put16(out, 0x04, (loadEnd + 511) / 512);            // pages
    Put16(out, 0x06, 0);                                // relocations
    Put16(out, 0x08, image_format::CONFIG_OFFSET / 16); // header paragraphs: 32
    Put16(out, 0x0A, 0);                                // extra paragraphs needed
    Put16(out, 0x0C, 0xFFFF);                           // extra paragraphs wanted
    Put16(out, 0x0E, 0);                                // SS
    Put16(out, 0x10, STACK_SP);
    Put16(out, 0x14, ENTRY_IP);
    Put16(out, 0x16, ENTRY_CS);
    Put16(out, 0x18, 0x40); // relocation table offset: 0x40 marks a new-style executable
    Put32(out, 0x3C, static_cast<uint32_t>(neOffset));

    using namespace image_format;
    const size_t c = CONFIG_OFFSET;
    Put32(out, c + CFG_ARCHIVE_OFFSET, static_cast<uint32_t>(archiveOffset));
    PutString(out, c + CFG_CAPTION, s.caption, CAPTION_ROOM);
    PutString(out, c + CFG_DIR_LABEL, s.dirLabel, DIR_LABEL_ROOM);
    PutString(out, c + CFG_DEFAULT_DIR, s.defaultDir, DEFAULT_DIR_ROOM);
    PutString(out, c + CFG_RUN_COMMAND, s.runCommand, RUN_COMMAND_ROOM);
    out[c + CFG_FLAGS] = s.flags;
    out[c + CFG_ATTR_MODE] = s.attrMode;
    return out;
}

} // namespace qbuild
