// The output, written piece by piece into a temporary file beside it and renamed into place
// only when complete, so that a failed run leaves no partial output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace qbuild {

class OutputFile {
  public:
    // Creates the temporary file. Every method throws BuildError(EXIT_OUTPUT) naming `path`.
    explicit OutputFile(std::filesystem::path path);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::span<const uint8_t> bytes);
    // Overwrites bytes already written.
    void WriteAt(uint64_t at, std::span<const uint8_t> bytes);
    // Drops everything from `size` on.
    void TruncateTo(uint64_t size);
    uint64_t Size() const { return written_ + pending_.size(); }
    // Gives the file the usual mode of a new file and renames it to its name.
    void Commit();

  private:
    void Flush();
    [[noreturn]] void Fail(int err) const;

    std::filesystem::path path_;
    std::string temp_;
    int fd_ = -1;
    uint64_t written_ = 0;         // bytes in the file
    std::vector<uint8_t> pending_; // bytes behind them, not yet written
};

} // namespace qbuild
