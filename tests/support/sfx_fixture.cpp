/*
 * Puts the program's image and resources on top of the machine fixture so that its dialog can run
 * inside the test process. A test calls Prepare to load the record, then RunDialog to play a
 * script, and then reads the outcome through Events and Texts, which filter the transcript.
 */
#include "support/sfx_fixture.h"

#include <cstring>

#include "base/context.h"
#include "program.h"
#include "ui/main_dialog.h"
#include "user/module_resources.h"

namespace testing_support {

namespace {
constexpr HINSTANCE PROGRAM_INSTANCE = 0x0010;
}

void SfxTest::SetUp() {
    MachineTest::SetUp();
    hInstance = PROGRAM_INSTANCE;
    RegisterModuleResources(hInstance, &ProgramResources);
}

void SfxTest::Prepare(const ImageSpec& layout) {
    std::string image = BuildImage(layout);
    InstallImage(image);
    // Copies raw bytes from the image just built, which must therefore reach at least
    // SFX_CONFIG_OFFSET + SFX_CONFIG_SIZE.
    std::memcpy(&ctx->config, image.data() + SFX_CONFIG_OFFSET, SFX_CONFIG_SIZE);
    if (ctx->config.caption[0] == '\0') {
        std::strcpy(ctx->config.caption, "Quorvane");
    }
    std::strcpy(ctx->archivePath, "D:\\PROGRAM.EXE");
}

int16_t SfxTest::RunDialog(const std::string& script) {
    // The script has to be in place first, because DialogBox returns only after the dialog has
    // ended.
    UseScript(script);
    return DialogBox(hInstance, "SfxDialog", 0, SfxDlgProc);
}

std::vector<std::string> SfxTest::Events(const std::string& kind) const {
    std::vector<std::string> found;
    for (const std::string& line : Transcript()) {
        if (Field(line, "event") == kind) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<std::string> SfxTest::Texts(int id) const {
    std::vector<std::string> texts;
    for (const std::string& line : Events("text")) {
        if (Field(line, "id") == std::to_string(id)) {
            texts.push_back(Field(line, "text"));
        }
    }
    return texts;
}

} // namespace testing_support
