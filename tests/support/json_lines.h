// The one reader of the script display's transcript for tests: one JSON object a line, flat but
// for the "items" object of dialog events.
#pragma once

#include <map>
#include <string>

namespace testing_support {

// One transcript event: its flat fields as text ("null" for null, numbers as written), and the
// "items" object of dialog events.
struct Event {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> items;
    std::string raw;
    const std::string& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return fields.count(key) != 0; }
};

// Parses one transcript line; throws std::runtime_error for a line that is not such an object.
Event ParseJsonLine(const std::string& line);

// One field of a transcript line as text: strings unescaped, numbers, true, false and null as
// written; an entry of "items" when no top-level field has the name; empty when neither has it.
std::string Field(const std::string& line, const std::string& key);

} // namespace testing_support
