// Splitting the command line into separately allocated tokens.
#include "startup/command_line.h"

// Bytes 1 to 32 separate tokens; everything above, compared unsigned, belongs to them.
static bool IsTokenByte(char c) {
    return static_cast<u8>(c) > 32;
}

// A token whose block cannot be had, or one beyond MAX_TOKENS, ends the split: the tokens after
// it are not read, so no later token moves into its place.
u16 SplitCommandLine(const char* commandLine, char*** tokens) {
    char** array = static_cast<char**>(AllocBlock(static_cast<u16>(MAX_TOKENS * sizeof(char*))));
    *tokens = array;
    if (array == nullptr) {
        return 0;
    }
    u16 count = 0;
    const char* p = commandLine;
    while (count < MAX_TOKENS) {
        while (*p != '\0' && !IsTokenByte(*p)) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const char* start = p;
        while (IsTokenByte(*p)) {
            ++p;
        }
        u32 length = static_cast<u32>(p - start);
        if (length + 1 > 0xFFFF) {
            break; // a block holds at most 64 KiB
        }
        char* token = static_cast<char*>(AllocBlock(static_cast<u16>(length + 1)));
        if (token == nullptr) {
            break;
        }
        for (u32 i = 0; i < length; ++i) {
            token[i] = start[i];
        }
        token[length] = '\0';
        array[count++] = token;
    }
    return count;
}

void FreeTokens(char** tokens, u16 count) {
    if (tokens == nullptr) {
        return;
    }
    while (count > 0) {
        FreeBlock(tokens[--count]);
    }
    FreeBlock(tokens);
}
