// The transcript of the script display: one JSON object a line, strings in UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "display/json_string.h"

namespace host {

// Builds one event object; Text() converts ANSI strings to UTF-8.
class JsonLine {
  public:
    explicit JsonLine(const std::string& event);
    JsonLine& Text(const std::string& key, const std::string& ansi);
    JsonLine& Utf8(const std::string& key, const std::string& utf8);
    JsonLine& Null(const std::string& key);
    JsonLine& Number(const std::string& key, int64_t value);
    JsonLine& Bool(const std::string& key, bool value);
    // An object of ANSI texts by key, in the order given.
    JsonLine& TextObject(const std::string& key,
                         const std::vector<std::pair<std::string, std::string>>& members);
    std::string Str() const { return body_ + "}"; }

  private:
    void Key(const std::string& key);
    std::string body_;
};

// A transcript file, flushed after every line so that nothing is lost when the task ends.
class Transcript {
  public:
    Transcript() = default;
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // False with a one-line error when the file cannot be created; "-" is standard output.
    bool Open(const std::string& path, std::string* error);
    void Write(const JsonLine& line);
    // Once a write has failed: the message that names the transcript and the cause; empty while
    // every line went out.
    std::string Failure() const;

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int writeError_ = 0; // errno of the first failed write
};

} // namespace host
