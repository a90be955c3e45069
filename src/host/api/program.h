// What the loader expects from a program module: its entry points and its resources.
#pragma once

#include "win16.h"

// The program's entry point; its result is the exit code of the task.
int16_t WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR cmdLine, int16_t cmdShow);

// The dialog templates and icons the program carries.
extern const MODULERESOURCES ProgramResources;

// The handle the loader gives the program's module, the template of its main dialog (which the
// script display accepts once an empty script has ended) and the id of its icon.
constexpr HINSTANCE PROGRAM_INSTANCE = 0x0100;
inline constexpr char MAIN_DIALOG_TEMPLATE[] = "SfxDialog";
constexpr uint16_t PROGRAM_ICON_ID = 101;

// ---- Batch mode: the program's passes run unattended ----

// What went wrong, recorded by the program beside each of its error boxes.
enum FailureKind : uint8_t {
    FAILURE_NONE,
    FAILURE_OPEN,      // the image, or a member's file or folder, could not be opened or made
    FAILURE_READ,      // reading the image failed
    FAILURE_TRUNCATED, // a member's data runs past the end of the image
    FAILURE_HEADER,    // a member header is damaged
    FAILURE_ALTERED,   // the check word does not match
    FAILURE_CRC,       // the member's data does not match its CRC
    FAILURE_WRITE,     // writing the member's file failed
    FAILURE_CLOSE,     // closing the member's file failed
    FAILURE_TABLE,     // the compressed data is damaged
    FAILURE_CANCELLED, // the user stopped the extraction
};

enum BatchTask : uint8_t { BATCH_LIST, BATCH_TEST, BATCH_EXTRACT, BATCH_PRINT };
enum BatchOverwrite : uint8_t { BATCH_KEEP_EXISTING, BATCH_REPLACE_ALL, BATCH_REPLACE_OLDER };
enum MemberOutcome : uint8_t {
    OUTCOME_LISTED,       // list: nothing done to it
    OUTCOME_TESTED,       // test, print: decoded, its CRC matches
    OUTCOME_EXTRACTED,    // extract: its file written or its folder made
    OUTCOME_KEPT,         // extract: an existing file stayed as it was
    OUTCOME_FAILED,       // failure and failedMember say why
    OUTCOME_NOT_SELECTED, // left out by the policy's patterns
};

constexpr uint32_t NO_MEMBER = 0xFFFFFFFFu;

// The configuration block as the program reads it (texts in the ANSI code page).
struct BatchConfig {
    const char* caption;
    const char* label;
    const char* destination;         // as stored
    const char* proposedDestination; // as the main dialog would propose it on this machine
    const char* command;
    uint8_t flags;
    uint8_t attrMode;
    uint32_t archiveOffset;
};

// One member as its header says, with the path the program would write for destination D:\.
struct BatchMember {
    uint32_t index;      // counted from 0 in archive order, the notice included
    const char* name;    // as stored
    const char* dosPath; // with '\' separators; null when no path can be formed
    char method[6];      // "-lh5-"
    uint32_t packed;
    uint32_t size;
    uint16_t date;
    uint16_t time;
    uint8_t attributes;
    uint16_t crc;          // as the header promises
    uint32_t headerOffset; // in the image
    uint32_t dataOffset;
    uint8_t isNotice;
    uint8_t isDirectory;
};

struct BatchOutcome {
    MemberOutcome outcome;
    FailureKind failure;
    uint16_t decodedCrc;
    const char* outPath; // the DOS path written or refused; null when none was formed
};

// How one image ended as a whole.
struct BatchSummary {
    FailureKind failure;       // the image's own failure (the members' are in their outcomes)
    uint32_t failedMember;     // the member whose header or data the failure is in, or NO_MEMBER
    uint8_t checkWordCompared; // the scan pass compared the check word
    uint8_t checkWordMatches;  // and it matched
    uint32_t archiveSize;      // bytes from the archive's offset to behind its end mark
};

struct BatchPolicy {
    BatchTask task;
    BatchOverwrite overwrite;
    uint8_t keepGoing; // go on after a failed member, and salvage an archive the scan refuses
    const char* const* include; // DOS-style patterns (* and ?), case-insensitive; none: all
    uint16_t includeCount;
    uint8_t* includeHits; // null, or includeCount flags set to 1 for a pattern that selected one
    const char* const* exclude;
    uint16_t excludeCount;
    int16_t printHandle; // print: the DOS handle the members' data goes to
};

// Every callback may be null. Texts are valid only during the call.
struct BatchCallbacks {
    void* user;
    void (*configSeen)(void* user, const BatchConfig* config);
    void (*noticeSeen)(void* user, const char* text);
    // After the scan pass, before the first member: the summary as far as the scan goes.
    void (*scanFinished)(void* user, const BatchSummary* summary);
    void (*memberSeen)(void* user, const BatchMember* member);
    // Before the program deletes a member's file that failed its CRC (extract only).
    void (*failedOutput)(void* user, const BatchMember* member, const char* outPath);
    void (*memberFinished)(void* user, const BatchMember* member, const BatchOutcome* outcome);
    void (*progress)(void* user, uint32_t done, uint32_t total);
};

// Runs one task over the program's own file; 0 when the record could not be had, else 1 (the
// summary and the outcomes say what happened). A machine must be running.
int16_t BATCHMAIN(HINSTANCE hInstance, const BatchPolicy* policy, const BatchCallbacks* callbacks,
                  BatchSummary* summary);
