// The decoder of one member: bit input, block headers, tables, symbols and the window, or the
// stored copy. Input: a mode byte, a 24-bit unpacked size, then the member's packed bytes.
//   mode bits 0-2: method '0', '4', '5', '6', '7', 'd' (values 6 and 7 wrap around)
//   mode bit 3:    the notice member: decoded into msgBuf instead of a file
//   mode bit 4:    the packed size claims 1000 bytes more than the file holds (a cut archive)
// Behind the packed bytes the file holds a trailer that the decoder must never read. A run that
// returns must have written every byte it produced, with the CRC of what was written, and no more
// than 255 bytes past the size; a run that ends the task must have deleted its output file.
#include "decode/crc_sink.h"
#include "decode/member_decoder.h"
#include "engine/archive_pass.h"
#include "engine/member_header.h"
#include "fuzz_machine.h"
#include "platform/files.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using fuzzing::Check;

constexpr char METHODS[] = {'0', '4', '5', '6', '7', 'd', '5', '7'};
constexpr u8 MODE_NOTICE = 0x08;
constexpr u8 MODE_CUT = 0x10;
constexpr u32 CUT_EXTRA = 1000;
constexpr size_t TRAILER_SIZE = 64;
constexpr u32 MAX_OVERRUN = 255; // a last match copied whole

void PutU32(u8* at, u32 value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<u8>(value >> (8 * i));
    }
}

std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::FuzzMachine machine;
    if (size < 4) {
        return 0;
    }
    const u8 mode = data[0];
    const char method = METHODS[mode & 7];
    const u32 unpacked = static_cast<u32>(data[1] | (data[2] << 8) | ((data[3] & 0x0F) << 16));
    const bool notice = (mode & MODE_NOTICE) != 0;
    const bool cut = (mode & MODE_CUT) != 0;
    std::string packed(reinterpret_cast<const char*>(data) + 4, size - 4);
    const u32 packedSize = static_cast<u32>(packed.size()) + (cut ? CUT_EXTRA : 0);
    std::string image = packed;
    if (!cut) {
        image.append(TRAILER_SIZE, '\xA5');
    }
    if (!machine.Start(image)) {
        return 0;
    }

    SfxContext* c = ctx;
    BuildCrcTable(CRC_POLYNOMIAL); // as a pass does before its first member
    std::memcpy(c->header + HDR_METHOD, "-lh?-", 5);
    c->header[HDR_METHOD_CHAR] = static_cast<u8>(method);
    PutU32(c->header + HDR_PACKED_SIZE, packedSize);
    PutU32(c->header + HDR_UNPACKED_SIZE, unpacked);
    lstrcpy(c->outPath, "D:\\OUT.BIN");
    Check(DosOpen(c->archivePath, DOS_READ_DENY_WRITE, &c->archiveFile) == 0, "no archive");
    if (notice) {
        c->toMemory = SINK_NOTICE;
        lstrcpy(c->msgBuf, "before");
    } else {
        Check(DosCreate(c->outPath, ATTR_ARCHIVE, &c->outFile) == 0, "no output file");
    }
    // As the pass does: a member whose decoding stops ends the run with its box.
    const bool returned = machine.Run([&] { EndFailedDecode(DecodeMemberData()); });
    const std::filesystem::path outHost = machine.DriveD() / "OUT.BIN";

    if (!returned) {
        Check(!std::filesystem::exists(outHost), "the partial output file was left behind");
        machine.Finish();
        return 0;
    }
    u32 position = 0;
    DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &position);
    // The stored copy reads its unpacked size, whatever the packed size says.
    Check(method == '0' || position <= packedSize, "the decoder read past the packed data");
    DosClose(c->archiveFile);
    c->archiveFile = NO_FILE;
    if (notice) {
        Check(memchr(c->msgBuf, 0, MSG_BUF_SIZE) != nullptr, "the notice text is not terminated");
        Check(c->crc == 0, "the notice text was folded into the CRC");
    } else {
        DosClose(c->outFile);
        c->outFile = NO_FILE;
        const std::string out = ReadHostFile(outHost);
        const u32 produced = method == '0' ? unpacked : c->outCount;
        Check(out.size() == produced, "bytes produced and bytes written differ");
        Check(produced >= unpacked && produced - unpacked <= MAX_OVERRUN,
              "the output does not end at the size or a last match behind it");
        Check(c->crc == fuzzing::Crc16(reinterpret_cast<const u8*>(out.data()), out.size()),
              "the CRC does not cover the bytes written");
        if (method == '0' && unpacked <= packed.size()) {
            Check(out == packed.substr(0, unpacked), "the stored copy differs from the data");
        }
    }
    machine.Finish();
    return 0;
}
