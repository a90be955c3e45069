// The DOS environment of the machine, built from its defaults and the --env settings.
#include "kernel/environment.h"

#include "base/code_page.h"
#include "kernel/machine.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>; // name, value (UTF-8)

// The sizes are compared first, so std::equal never reads past the end of b. Bytes outside a to z
// must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

} // namespace

const char TEMP_DIRECTORY[] = "C:\\WINDOWS\\TEMP";

bool CheckEnvSetting(const std::string& setting, std::string* error) {
    // Without '=', find returns npos and substr keeps the whole setting as the name. Only the name
    // is checked for blanks; the value may hold them.
    std::string name = setting.substr(0, setting.find('='));
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        *error = "--env takes NAME=VALUE, NAME= or NAME, not '" + setting + "'";
        return false;
    }
    return true;
}

std::string BuildDosEnvironment(const std::vector<std::string>& settings) {
    Variables variables = {{"PATH", "C:\\WINDOWS;C:\\WINDOWS\\SYSTEM"}, {"TEMP", TEMP_DIRECTORY}};
    for (const std::string& setting : settings) {
        size_t equals = setting.find('=');
        std::string name = setting.substr(0, equals);
        auto it = std::find_if(variables.begin(), variables.end(), [&](const auto& variable) {
            return SameName(variable.first, name);
        });
        // A bare NAME removes the variable, defaults included; removing one that is not set does
        // nothing.
        if (equals == std::string::npos) {
            if (it != variables.end()) {
                variables.erase(it);
            }
            continue;
        }
        // Only the first '=' splits, so A=B=C sets A to "B=C".
        std::string value = setting.substr(equals + 1);
        // A replaced variable keeps its place but takes the new spelling: path=C:\X turns the
        // leading PATH entry into path=C:\X.
        if (it != variables.end()) {
            *it = {name, value};
        } else {
            variables.emplace_back(name, value);
        }
    }
    std::string block;
    for (const auto& [name, value] : variables) {
        block += Utf8ToAnsi(name + "=" + value);
        block += '\0';
    }
    // This second null ends the block. If the settings removed every variable, it is the only
    // byte.
    block += '\0';
    return block;
}

} // namespace host
