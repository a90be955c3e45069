// End-to-end runs of damaged or hostile images: the launcher runs an image on the drives of a
// fresh machine with an empty script (extract to the proposed D:\OUT), and the test checks the
// boxes, the exit code and every file left on the drives.
#pragma once

#include "support/image_writer.h"
#include "support/machine_fixture.h"
#include "support/run_quorvane.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace robustness {

namespace fs = std::filesystem;
using namespace testing_support;

// The box texts of a run, in order.
inline std::vector<std::string> BoxTexts(const RunResult& run) {
    std::vector<std::string> texts;
    for (const Event& box : run.Events("box")) {
        texts.push_back(box["text"]);
    }
    return texts;
}

// Where the parts of a written image lie: the archive, each member's header and data, the end.
struct Layout {
    size_t archive = 0;
    std::vector<size_t> header;
    std::vector<size_t> data;
    size_t end = 0;
};

inline Layout LayoutOf(const ImageSpec& desc, const std::string& image) {
    Layout layout;
    layout.archive = static_cast<uint8_t>(image[512]) | static_cast<uint8_t>(image[513]) << 8 |
                     static_cast<uint8_t>(image[514]) << 16 |
                     static_cast<size_t>(static_cast<uint8_t>(image[515])) << 24;
    size_t at = layout.archive + ((desc.flags & 0x04) != 0 ? 2 : 0);
    for (const MemberSpec& m : desc.members) {
        const std::string bytes = BuildMember(m);
        layout.header.push_back(at);
        layout.data.push_back(at + 2 + static_cast<uint8_t>(bytes[0]));
        at += bytes.size();
    }
    layout.end = at;
    return layout;
}

inline void PutU32(std::string& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// Recomputes the checksum of the header at `at` after a field was changed on purpose.
inline void FixHeaderSum(std::string& image, size_t at) {
    const uint8_t size = static_cast<uint8_t>(image[at]);
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(image[at + 2 + i]));
    }
    image[at + 1] = static_cast<char>(sum);
}

class RobustnessTest : public MachineTest {
  protected:
    RunResult Run(const std::string& image, RunOptions options = {}) {
        InstallImage(image);
        options.image = DriveD() / "PROGRAM.EXE";
        options.machineDir = DriveC();
        options.workDir = DriveD();
        options.env.emplace("TZ", "UTC");
        return RunQuorvane(options);
    }

    fs::path Out(const fs::path& relative) const { return DriveD() / "OUT" / relative; }

    // Everything a run may have left on the drives goes, except the image and the machine's own
    // directories (which the machine makes again at its start anyway).
    void ClearDrives() const {
        for (const fs::path& root : {DriveC(), DriveD()}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
                if (entry.path().filename() != "PROGRAM.EXE") {
                    fs::remove_all(entry.path());
                }
            }
        }
    }

    // Names beside the two drives' host directories other than the fixture's script and
    // transcript: something there came from outside the drives.
    std::set<std::string> BesideTheDrives() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(DriveC().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name != "c" && name != "d" && name != "script.txt" && name != "transcript.jsonl") {
                names.insert(name);
            }
        }
        return names;
    }

    // Every regular file on C: and D: (the image and the machine's own directories aside), by
    // its path relative to the drive's host directory with the drive letter in front, with its
    // bytes.
    std::map<std::string, std::string> FilesOnTheDrives() const {
        std::map<std::string, std::string> files;
        for (const auto& [letter, root] : {std::pair{"C:", DriveC()}, std::pair{"D:", DriveD()}}) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
                const fs::path relative = entry.path().lexically_relative(root);
                if (entry.is_regular_file() && relative != "PROGRAM.EXE") {
                    files[std::string(letter) + "/" + relative.generic_string()] =
                        ReadFile(entry.path());
                }
            }
        }
        return files;
    }
};

} // namespace robustness
