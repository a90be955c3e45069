// The table of written files against a plain map: every sequence of adds and removes leaves the
// same files in the same folders, across growth, reuse of removed slots and rebuilds.
#include "base/written_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

// A folder gets an entry only when its first file is counted, since ++ on a missing key starts
// from zero. A table with no files therefore gives an empty map, not folders with a count of 0.
std::map<uint32_t, size_t> PerFolder(const host::WrittenFiles& files) {
    std::map<uint32_t, size_t> counts;
    files.ForEach([&](uint32_t folder) { ++counts[folder]; });
    return counts;
}

// The same tally over the model, in the same type, so the two results compare with ==.
std::map<uint32_t, size_t> PerFolder(const std::map<uint64_t, uint32_t>& model) {
    std::map<uint32_t, size_t> counts;
    for (const auto& [hash, folder] : model) {
        ++counts[folder];
    }
    return counts;
}

TEST(WrittenFiles, KeepsWhatAMapOfTheSameCallsKeeps) {
    struct Case {
        const char* what;
        uint64_t keySpace; // small spaces hit the same files again and again
        int removePercent;
        int operations;
    };
    const Case cases[] = {
        {"files written again, few removed", 300, 10, 20000},
        {"as many removes as adds: removed slots reused and swept", 500, 50, 40000},
        {"many distinct files: the table grows", UINT64_MAX, 5, 30000},
        {"hashes 0 and 1 and their neighbours", 4, 40, 2000},
    };
    for (const Case& c : cases) {
        // The seed is fixed, so each run makes the same calls and a reported operation number can
        // be reached again.
        std::mt19937_64 random(7);
        host::WrittenFiles files;
        std::map<uint64_t, uint32_t> model;
        for (int i = 0; i < c.operations; ++i) {
            // UINT64_MAX stands for the whole range and takes the number as drawn; a key space of
            // 4 gives the hashes 0 to 3.
            uint64_t hash = c.keySpace == UINT64_MAX ? random() : random() % c.keySpace;
            if (static_cast<int>(random() % 100) < c.removePercent) {
                files.Remove(hash);
                model.erase(hash);
            } else {
                // The folder is drawn anew for each add, so adding a known hash often moves its
                // file to another folder.
                uint32_t folder = static_cast<uint32_t>(random() % 5);
                files.Add(hash, folder);
                model[hash] = folder;
            }
            ASSERT_EQ(files.Count(), model.size()) << c.what << ", operation " << i;
        }
        EXPECT_EQ(PerFolder(files), PerFolder(model)) << c.what;
        // Removing what the model holds must leave nothing: a file the model lacks would keep the
        // count above zero.
        for (const auto& [hash, folder] : model) {
            files.Remove(hash);
        }
        EXPECT_EQ(files.Count(), 0u) << c.what;
        EXPECT_TRUE(PerFolder(files).empty()) << c.what;
    }
}

TEST(WrittenFiles, RemovingFromAnEmptyTableDoesNothing) {
    host::WrittenFiles files;
    files.Remove(42);
    EXPECT_EQ(files.Count(), 0u);
    files.Add(42, 3);
    // A second add of the same hash replaces the folder: one file is left, in folder 4.
    files.Add(42, 4);
    EXPECT_EQ(PerFolder(files), (std::map<uint32_t, size_t>{{4, 1}}));
}

} // namespace
