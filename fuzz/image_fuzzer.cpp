// A whole run of both passes on an image: the configuration block and the archive behind it.
// Input: the 281 bytes of the block and what follows it; the image is 512 zero bytes and then
// the input, so archiveOffset 793 points right behind the block. The scan pass runs as start-up
// runs it; when it succeeds the extract pass runs into the expanded default directory (D:\OUT
// when that is empty), and a second time over what the first left when flags bit 0x40 is set
// (existing files: the overwrite rules). Bit 0x80 sets keepNewer. The program ignores both bits.
//
// Besides the sanitizers and the machine's own checks (handles, memory, nothing outside the
// drives), every box must carry one of the program's messages, the program's own file must be
// unchanged, and every file left on the drives must be a member that was written whole: its CRC is
// the CRC field of some header in the input. A partial file that survived a fatal error would fail
// that.
#include "base/errors.h"
#include "engine/archive_pass.h"
#include "fuzz_machine.h"
#include "image_limits.h"
#include "startup/winmain.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using fuzzing::Check;

constexpr u8 FLAG_EXTRACT_TWICE = 0x40;
constexpr u8 FLAG_KEEP_NEWER = 0x80;

// The CRC fields of everything in the input that could be read as a member header.
std::set<uint16_t> HeaderCrcs(const uint8_t* data, size_t size) {
    std::set<uint16_t> crcs;
    for (size_t at = 0; at + 22 <= size; ++at) {
        const uint8_t* m = data + at + 2;
        if (m[0] != '-' || m[1] != 'l' || m[2] != 'h' || m[4] != '-') {
            continue;
        }
        const size_t crcAt = at + 22 + data[at + 21];
        if (crcAt + 2 <= size) {
            crcs.insert(static_cast<uint16_t>(data[crcAt] | (data[crcAt + 1] << 8)));
        }
    }
    return crcs;
}

bool IsProgramMessage(const fuzzing::ShownBox& box) {
    if ((box.style & MB_ICONQUESTION) != 0) {
        return true; // the notice or the overwrite question
    }
    static const char* const MESSAGES[] = {
        MSG_OPEN_ERROR, MSG_READ_ERROR,  MSG_DATA_LOST, MSG_BAD_HEADER,  MSG_ALTERED,
        MSG_CRC_ERROR,  MSG_CLOSE_ERROR, MSG_BAD_TABLE, MSG_WRITE_ERROR,
    };
    for (const char* message : MESSAGES) {
        const std::string tail = std::string("' ") + message;
        if (box.text.size() > tail.size() && box.text[0] == '\'' &&
            box.text.compare(box.text.size() - tail.size(), tail.size(), tail) == 0) {
            return box.style == (MB_OK | MB_ICONHAND);
        }
    }
    return false;
}

void CheckFilesLeft(const fuzzing::FuzzMachine& machine, const std::set<uint16_t>& crcs) {
    const fs::path image = machine.DriveD() / "PROGRAM.EXE";
    for (const fs::path& drive : {machine.DriveC(), machine.DriveD()}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive)) {
            if (!entry.is_regular_file() || entry.path() == image) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            const uint16_t crc =
                fuzzing::Crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (crcs.count(crc) == 0) {
                fuzzing::Fault("a file that no member wrote whole was left: " +
                               entry.path().string());
            }
        }
    }
}

bool ExtractInto() {
    SfxContext* c = ctx;
    lstrcpy(c->destDir, c->config.defaultDir[0] != '\0' ? c->config.defaultDir : "D:\\OUT");
    c->extracting = 1;
    return ProcessArchive(0, PASS_EXTRACT) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::FuzzMachine machine;
    if (fuzzing::ClaimsTooMuch(data, size)) {
        return -1;
    }
    std::string image(SFX_CONFIG_OFFSET, '\0');
    image.append(reinterpret_cast<const char*>(data), size);
    if (!machine.Start(image)) {
        return 0;
    }
    const u8 driverFlags = size > offsetof(SfxConfig, flags) ? data[offsetof(SfxConfig, flags)] : 0;
    keepNewer = (driverFlags & FLAG_KEEP_NEWER) != 0 ? 1 : 0;

    machine.Run([&] {
        ReadSettings();
        if (ProcessArchive(0, PASS_SCAN) == 0) {
            return;
        }
        Check(ctx->archiveFile == NO_FILE, "the scan pass left the archive open");
        // The proposed destination as start-up settles it; one that does not fit the
        // destination box is not taken.
        ProposeDestination();
        if (strnlen(ctx->config.defaultDir, DEST_DIR_SIZE) >= DEST_DIR_SIZE) {
            ctx->config.defaultDir[0] = '\0';
        }
        ExtractInto();
        if ((driverFlags & FLAG_EXTRACT_TWICE) != 0) {
            Check(ctx->archiveFile == NO_FILE, "the extract pass left the archive open");
            ExtractInto();
        }
    });
    for (const fuzzing::ShownBox& box : machine.Boxes()) {
        if (!IsProgramMessage(box)) {
            fuzzing::Fault("a box without one of the program's messages: " + box.text);
        }
    }
    std::ifstream program(machine.DriveD() / "PROGRAM.EXE", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(program)),
                            std::istreambuf_iterator<char>());
    Check(after == image, "the program's own file was changed");
    CheckFilesLeft(machine, HeaderCrcs(data, size));
    machine.Finish();
    return 0;
}
