// The machine's own DOS environment: what a Windows 3.1 installation leaves, changed by the
// user's --env settings. The host's environment never reaches the DOS side.
#pragma once

#include <string>
#include <vector>

namespace host {

// "C:\WINDOWS\TEMP": the machine's TEMP folder, created with the machine.
extern const char TEMP_DIRECTORY[];

// Checks one --env setting: "NAME=VALUE" sets, "NAME=" sets an empty value, "NAME" removes the
// variable. False with a one-line error for an empty name or one holding a blank.
bool CheckEnvSetting(const std::string& setting, std::string* error);

// The environment block (NAME=value\0...\0\0, ANSI): PATH=C:\WINDOWS;C:\WINDOWS\SYSTEM and
// TEMP=C:\WINDOWS\TEMP, then the settings (UTF-8) applied in order. Names keep the case they are
// given in (Windows itself sets a lower-case "windir") and match ignoring ASCII case.
std::string BuildDosEnvironment(const std::vector<std::string>& settings);

} // namespace host
