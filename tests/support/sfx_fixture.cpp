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
    std::memcpy(&ctx->config, image.data() + SFX_CONFIG_OFFSET, SFX_CONFIG_SIZE);
    if (ctx->config.caption[0] == '\0') {
        std::strcpy(ctx->config.caption, "Quorvane");
    }
    std::strcpy(ctx->archivePath, "D:\\PROGRAM.EXE");
}

int16_t SfxTest::RunDialog(const std::string& script) {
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

std::string Field(const std::string& line, const std::string& key) {
    std::string marker = "\"" + key + "\":";
    size_t at = line.find(marker);
    if (at == std::string::npos) {
        return "";
    }
    at += marker.size();
    if (line[at] != '"') {
        size_t end = line.find_first_of(",}", at);
        return line.substr(at, end - at);
    }
    std::string value;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            value += line[i];
            continue;
        }
        char escaped = line[++i];
        if (escaped == 'u') {
            value += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
            i += 4;
        } else {
            value += escaped == 'n'   ? '\n'
                     : escaped == 'r' ? '\r'
                     : escaped == 't' ? '\t'
                                      : escaped;
        }
    }
    return value;
}

} // namespace testing_support
