/*
 * Turns one JSON line of the transcript into an Event whose values tests look up by key. A parser
 * object moves a single cursor forward through the line, and each reading step leaves it just
 * behind what it consumed. Plain values at the top level go into the event's fields and those of
 * the nested object "items" into its items, all kept as text. A missing separator or an early end
 * throws std::runtime_error with the line in its message. Field parses the line again on every
 * call, so code that needs several values does less work with one Event.
 */
#include "support/json_lines.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

// Accepts one object whose values are strings, bare words or objects one level deep. The cursor is
// never rewound, so an instance serves for a single Parse.
class JsonLine {
  public:
    explicit JsonLine(const std::string& text) : text_(text) {}

    Event Parse() {
        Event event;
        event.raw = text_;
        Expect('{');
        if (Peek() == '}') {
            ++pos_;
            return event;
        }
        for (;;) {
            std::string key = String();
            Expect(':');
            if (Peek() == '{') {
                ++pos_;
                // An object under another key is still read to its end, because the cursor has to
                // get past it; the null target only drops the values.
                ParseObjectInto(key == "items" ? &event.items : nullptr);
            } else {
                event.fields[key] = Scalar();
            }
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return event;
        }
    }

  private:
    void ParseObjectInto(std::map<std::string, std::string>* out) {
        if (Peek() == '}') {
            ++pos_;
            return;
        }
        for (;;) {
            std::string key = String();
            Expect(':');
            std::string value = Scalar();
            if (out != nullptr) {
                (*out)[key] = value;
            }
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return;
        }
    }

    // Skips white space for good but leaves the character it returns unread. It throws at the end
    // of the text, so callers always get a real character.
    char Peek() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        if (pos_ >= text_.size()) {
            throw std::runtime_error("transcript line ends early: " + text_);
        }
        return text_[pos_];
    }

    void Expect(char c) {
        if (Peek() != c) {
            throw std::runtime_error(std::string("transcript line lacks '") + c + "': " + text_);
        }
        ++pos_;
    }

    // Strings as their text; numbers, true, false and null as written.
    std::string Scalar() {
        if (Peek() == '"') {
            return String();
        }
        size_t start = pos_;
        // strchr also finds the terminating zero of its list, so a zero byte ends the value as
        // well. From "48,", the text 48 is taken and the comma is left for the caller.
        while (pos_ < text_.size() && std::strchr(",}] \t", text_[pos_]) == nullptr) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // Each range adds one continuation byte with six bits of the code. U+89E3 falls in the third
    // and becomes E8 A7 A3.
    static void AppendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    uint32_t Hex4() {
        // substr would quietly return fewer than four digits at the end of the line, so the length
        // is checked first.
        if (pos_ + 4 > text_.size()) {
            throw std::runtime_error("bad \\u escape: " + text_);
        }
        uint32_t value = static_cast<uint32_t>(std::stoul(text_.substr(pos_, 4), nullptr, 16));
        pos_ += 4;
        return value;
    }

    std::string String() {
        Expect('"');
        std::string out;
        // Reads the text directly and not through Peek, which would swallow blanks inside the
        // string.
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                // A backslash at the very end leaves the loop, and the Expect after it throws for
                // the missing quote.
                break;
            }
            char escape = text_[pos_++];
            switch (escape) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                uint32_t code = Hex4();
                // Characters above U+FFFF come as two escapes with ten bits each. For d83d and
                // de00 the sum is 10000 + F400 + 200 = 1F600 in hex.
                if (code >= 0xD800 && code < 0xDC00 && text_.compare(pos_, 2, "\\u") == 0) {
                    pos_ += 2;
                    uint32_t low = Hex4();
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                out += escape;
                break; // \" \\ \/
            }
        }
        Expect('"');
        return out;
    }

    // Only a reference, so the line must outlive the parser. ParseJsonLine keeps to this, and the
    // Event it returns holds its own copies.
    const std::string& text_;
    size_t pos_ = 0;
};

} // namespace

Event ParseJsonLine(const std::string& line) {
    return JsonLine(line).Parse();
}

// A top-level field wins over an item of the same name. An absent key gives an empty string, which
// looks the same as an empty value.
std::string Field(const std::string& line, const std::string& key) {
    const Event event = ParseJsonLine(line);
    if (auto it = event.fields.find(key); it != event.fields.end()) {
        return it->second;
    }
    if (auto it = event.items.find(key); it != event.items.end()) {
        return it->second;
    }
    return {};
}

const std::string& Event::operator[](const std::string& key) const {
    // The static empty string gives the returned reference something to refer to when the key is
    // absent. Unlike Field, this looks only in fields, not in items.
    static const std::string none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
}

} // namespace testing_support
