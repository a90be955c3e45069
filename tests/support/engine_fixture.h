// Engine tests on a fresh machine: the test image is installed as the program's own file and its
// configuration block loaded into the record, as start-up does; the boxes shown are read back
// from the transcript.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/context.h"
#include "platform/files.h"
#include "support/image_writer.h"
#include "support/json_lines.h"
#include "support/machine_fixture.h"

namespace engine_test {

constexpr char kProgramPath[] = "D:\\PROGRAM.EXE";

struct Box {
    std::string text;
    std::string owner; // "null" for none
    std::string style;
    std::string caption;
};

using testing_support::Field;

class EngineTest : public testing_support::MachineTest {
  protected:
    // Writes the image as the program's file and loads its block into the record.
    void Install(const testing_support::ImageSpec& layout) {
        image_ = testing_support::BuildImage(layout);
        InstallImage(image_);
        std::strcpy(ctx->archivePath, kProgramPath);
        std::memcpy(&ctx->config, image_.data() + SFX_CONFIG_OFFSET, SFX_CONFIG_SIZE);
        if (ctx->config.caption[0] == '\0') {
            std::strcpy(ctx->config.caption, "Quorvane");
        }
    }

    // Opens the program's file as a pass does and moves to `offset`.
    void OpenArchiveAt(u32 offset) {
        ASSERT_EQ(DosOpen(ctx->archivePath, DOS_READ_DENY_WRITE, &ctx->archiveFile), 0);
        ASSERT_EQ(DosFileLength(ctx->archiveFile, &ctx->archiveLength), 0);
        u32 position = 0;
        ASSERT_EQ(DosSeek(ctx->archiveFile, static_cast<i32>(offset), SEEK_FROM_START, &position),
                  0);
    }

    u32 ArchivePosition() const {
        u32 position = 0;
        EXPECT_EQ(DosSeek(ctx->archiveFile, 0, SEEK_FROM_CURRENT, &position), 0);
        return position;
    }

    u32 ArchiveStart() const {
        u32 offset = 0;
        std::memcpy(&offset, image_.data() + SFX_CONFIG_OFFSET, 4);
        return offset;
    }

    std::vector<Box> Boxes() const {
        std::vector<Box> boxes;
        for (const std::string& line : Transcript()) {
            if (Field(line, "event") == "box") {
                boxes.push_back({Field(line, "text"), Field(line, "owner"), Field(line, "style"),
                                 Field(line, "caption")});
            }
        }
        return boxes;
    }

    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const Box& box : Boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    static std::string ArchiveError(const std::string& message) {
        return std::string("'") + kProgramPath + "' " + message;
    }

    const std::string& Image() const { return image_; }

  private:
    std::string image_;
};

} // namespace engine_test
