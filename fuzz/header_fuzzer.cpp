// The member header reader and the output path of every member it accepts. The input is an
// archive: level-0 members from its first byte on. Each accepted header must hold its name and
// CRC inside the bytes read, and each output path must stay inside its buffers and, once
// resolved, inside its drive; the directories along it are made for real, so that one that
// escaped would show up beside the drives.
#include "engine/member_header.h"
#include "fuzz_machine.h"
#include "paths/output_paths.h"
#include "paths/string_helpers.h"
#include "platform/files.h"

#include <cstring>
#include <string>

namespace {

using fuzzing::Check;

// True when the path, resolved as the machine resolves it, stays inside the drive it names.
bool InsideDrive(const fuzzing::FuzzMachine& machine, const char* dosPath) {
    std::string hostPath;
    if (!host::ResolveDosPath(dosPath, &hostPath)) {
        return true; // names no drive: nothing can be written there
    }
    char letter = dosPath[0] != '\0' && dosPath[1] == ':' ? dosPath[0] : 'D';
    letter = static_cast<char>(letter & ~0x20);
    if (letter == 'Z') {
        return true; // read-only
    }
    std::string root = (letter == 'C' ? machine.DriveC() : machine.DriveD()).string();
    return hostPath == root || hostPath.rfind(root + "/", 0) == 0;
}

void CheckMemberPath(const fuzzing::FuzzMachine& machine) {
    SfxContext* c = ctx;
    lstrcpy(c->destDir, "D:\\OUT");
    if (ComposeOutputPath(c->outPath, c->destDir, MemberName()) == 0) {
        Check(c->outPath[0] == '\0', "a refused path left text behind");
        return;
    }
    Check(memchr(c->outPath, 0, OUT_PATH_SIZE) != nullptr, "outPath is not terminated");
    ConvertSeparators(c->outPath, '/');
    char* components = c->outPath;
    if (c->outPath[0] != '\0' && c->outPath[1] == ':') {
        components += 2;
    }
    SanitizePath83(components);
    Check(memchr(c->outPath, 0, OUT_PATH_SIZE) != nullptr, "the 8.3 path is not terminated");
    AbbreviatePath(c->msgBuf, c->outPath, DISPLAY_WIDTH);
    Check(strlen(c->msgBuf) < DISPLAY_WIDTH, "the display form is too long");
    Check(InsideDrive(machine, c->outPath), "an output path resolves outside its drive");
    MakeDirectories(c->outPath);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::FuzzMachine machine;
    // The archive is the whole image file: the header reader never looks at anything else.
    if (!machine.Start(std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    machine.Run([&] {
        SfxContext* c = ctx;
        Check(DosOpen(c->archivePath, DOS_READ_DENY_WRITE, &c->archiveFile) == 0,
              "the archive does not open");
        Check(DosFileLength(c->archiveFile, &c->archiveLength) == 0, "no archive length");
        for (;;) {
            u32 before = 0;
            DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &before);
            const HeaderResult result = ReadMemberHeader();
            if (result != HEADER_MEMBER) {
                Check(result == HEADER_END || c->failed == 1, "a bad header was not reported");
                break;
            }
            const u16 headerSize = c->header[HDR_SIZE];
            const u16 nameLength = MemberNameLength();
            Check(HDR_NAME + nameLength + 2 <= headerSize + 2, "name and CRC lie past the header");
            Check(c->header[HDR_NAME + nameLength] == 0, "the name is not terminated");
            u32 after = 0;
            DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &after);
            Check(after == before + headerSize + 2u, "the header read did not end at its data");
            const u32 packed = MemberPackedSize();
            CheckMemberPath(machine);
            if (SkipMemberData() == 0) {
                Check(c->failed == 1, "a failed skip was not reported");
                break;
            }
            DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &before);
            Check(before == after + packed && before <= c->archiveLength,
                  "the skip did not land behind the data");
        }
        DosClose(c->archiveFile);
        c->archiveFile = NO_FILE;
    });
    machine.Finish();
    return 0;
}
