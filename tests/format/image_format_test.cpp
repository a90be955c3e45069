// The image format's facts have one home, src/format/image_format.h. Python cannot include it,
// so bench/image.py reads the numbers out of the header's text; this checks that what it reads
// is what the compiler sees, so that a header edit the reader's pattern misses is caught here
// rather than as a benchmark that silently writes the wrong byte.
#include "image_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Runs bench/image.py's reader and returns its "NAME VALUE" lines as a map.
std::map<std::string, long> PythonFormatConstants() {
    const std::string command = std::string("python3 -c \"import sys; sys.path.insert(0, '") +
                                QUORVANE_SOURCE_DIR +
                                "/bench'); import image\n"
                                "for k, v in image.format_constants().items(): print(k, v)\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::map<std::string, long> constants;
    if (!pipe) {
        return constants;
    }
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        text += buffer;
    }
    std::istringstream lines(text);
    std::string name;
    long value = 0;
    while (lines >> name >> value) {
        constants[name] = value;
    }
    return constants;
}

TEST(ImageFormat, PythonReaderSeesTheHeadersNumbers) {
    namespace f = image_format;
    struct Row {
        const char* name;
        long value;
    };
    const Row rows[] = {
        {"CONFIG_OFFSET", f::CONFIG_OFFSET},           {"CONFIG_SIZE", f::CONFIG_SIZE},
        {"CFG_ARCHIVE_OFFSET", f::CFG_ARCHIVE_OFFSET}, {"CFG_CAPTION", f::CFG_CAPTION},
        {"CFG_DIR_LABEL", f::CFG_DIR_LABEL},           {"CFG_DEFAULT_DIR", f::CFG_DEFAULT_DIR},
        {"CFG_RUN_COMMAND", f::CFG_RUN_COMMAND},       {"CFG_FLAGS", f::CFG_FLAGS},
        {"CFG_ATTR_MODE", f::CFG_ATTR_MODE},           {"SFX_AUTO_START", f::SFX_AUTO_START},
        {"SFX_OVERWRITE_ALL", f::SFX_OVERWRITE_ALL},   {"SFX_CHECK_WORD", f::SFX_CHECK_WORD},
        {"HDR_METHOD_CHAR", f::HDR_METHOD_CHAR},       {"HDR_NAME", f::HDR_NAME},
    };
    const std::map<std::string, long> python = PythonFormatConstants();
    ASSERT_FALSE(python.empty()) << "bench/image.py's reader printed nothing";
    for (const Row& row : rows) {
        auto it = python.find(row.name);
        ASSERT_NE(it, python.end()) << row.name << " not found by bench/image.py";
        EXPECT_EQ(it->second, row.value) << row.name;
    }
}

} // namespace
