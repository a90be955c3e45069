// The files a run has written, as the summary after the run counts them: one slot per file,
// keyed by a 64-bit hash of its DOS path (so that a file written twice counts once), holding
// the index of its host folder. An open-addressing table of 12 bytes a slot, so that a run of
// many thousand files keeps a few bytes per file rather than a heap node each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class WrittenFiles {
  public:
    // Records the file, or moves it to another folder when it is there already. Folder indices
    // stay below FIRST_MARK.
    void Add(uint64_t pathHash, uint32_t folder);
    // Forgets the file (nothing when it is not there).
    void Remove(uint64_t pathHash);
    size_t Count() const { return live_; }
    // Calls visit(folder) once for every file recorded.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (uint32_t folder : folders_) {
            if (folder < FIRST_MARK) {
                visit(folder);
            }
        }
    }

    // A slot's folder says what the slot is: a folder index, or one of these marks.
    static constexpr uint32_t FREE = UINT32_MAX;
    static constexpr uint32_t REMOVED = UINT32_MAX - 1;
    static constexpr uint32_t FIRST_MARK = REMOVED;

  private:
    // The slot holding the hash, else the slot where it would go.
    size_t Find(uint64_t pathHash) const;
    void Rebuild();

    std::vector<uint64_t> keys_;    // a power of two in size, or empty
    std::vector<uint32_t> folders_; // beside keys_, slot for slot
    size_t live_ = 0;
    size_t used_ = 0; // live and removed slots
};

// The files the program created, for the launcher's summary: the DOS path (the key, so that a
// file created twice counts once) and the host path. A file deleted again is forgotten.
void CountWrittenFile(const std::string& dosPath, const std::string& hostPath);
void ForgetWrittenFile(const std::string& dosPath);
// "wrote 12 files under ~/.local/share/quorvane/drive_c/WINDOWS/TEMP/APP", one line a folder
// tree, without the program name; none when nothing was written.
std::vector<std::string> WrittenFilesSummary();
// Forgets every file counted (a fresh machine).
void ResetWrittenFiles();

} // namespace host
