/*
 * Builds JSON objects one field at a time and writes each as a line of its own. JsonLine gathers
 * the fields in a string, converting ANSI values to UTF-8 and escaping through JsonString;
 * Transcript::Write then adds the line end and flushes. Write reports nothing to its caller: the
 * first error is kept, and Failure turns it into a message when asked.
 */
#include "display/transcript.h"

#include <cerrno>
#include <cstring>

#include "base/code_page.h"
#include "base/utf8.h"
#include "kernel/machine.h"

namespace host {
namespace {

void AppendEscape(std::string& out, unsigned char byte) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", byte);
    out += code;
}

} // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++i;
        } else if (byte == '\n') {
            out += "\\n";
            ++i;
        } else if (byte == '\r') {
            out += "\\r";
            ++i;
        } else if (byte == '\t') {
            out += "\\t";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(out, byte);
            ++i;
        } else if (size_t length = Utf8SequenceLength(utf8, i); length != 0) {
            // A well-formed sequence is copied whole, so non-ASCII characters stay readable in the
            // transcript.
            out.append(utf8, i, length);
            i += length;
        } else {
            AppendEscape(out, byte);
            ++i;
        }
    }
    return out + "\"";
}

// The object is left without its closing brace, which Str() adds to a copy, so fields can still
// follow; as "event" is always there, Key can put a comma before each one.
JsonLine::JsonLine(const std::string& event) : body_("{\"event\":" + JsonString(event)) {}

void JsonLine::Key(const std::string& key) {
    body_ += "," + JsonString(key) + ":";
}

JsonLine& JsonLine::Text(const std::string& key, const std::string& ansi) {
    return Utf8(key, AnsiToUtf8(ansi));
}

JsonLine& JsonLine::Utf8(const std::string& key, const std::string& utf8) {
    Key(key);
    body_ += JsonString(utf8);
    return *this;
}

JsonLine& JsonLine::Null(const std::string& key) {
    Key(key);
    body_ += "null";
    return *this;
}

JsonLine& JsonLine::Number(const std::string& key, int64_t value) {
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Bool(const std::string& key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::TextObject(const std::string& key,
                               const std::vector<std::pair<std::string, std::string>>& members) {
    Key(key);
    body_ += "{";
    bool first = true;
    for (const auto& [name, ansi] : members) {
        body_ += (first ? "" : ",") + JsonString(name) + ":" + JsonString(AnsiToUtf8(ansi));
        first = false;
    }
    body_ += "}";
    return *this;
}

Transcript::~Transcript() {
    // Standard output belongs to the process and is left open.
    if (file_ != nullptr && file_ != stdout) {
        std::fclose(file_);
    }
}

bool Transcript::Open(const std::string& path, std::string* error) {
    file_ = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        *error = "cannot write the transcript " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

void Transcript::Write(const JsonLine& line) {
    if (file_ == nullptr) {
        return;
    }
    std::string text = line.Str() + "\n";
    // Cleared so that an old error is not blamed on this write; a failure that sets no errno is
    // recorded as EIO.
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    // The flush stands first in the condition so that it runs even after a short write; later
    // failures do not replace the first cause.
    if ((std::fflush(file_) != 0 || !written) && writeError_ == 0) {
        writeError_ = errno != 0 ? errno : EIO;
    }
}

std::string Transcript::Failure() const {
    if (writeError_ == 0) {
        return {};
    }
    return "cannot write the transcript " + path_ + ": " + std::strerror(writeError_);
}

} // namespace host
