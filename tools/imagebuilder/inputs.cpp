/*
 * Turns the command-line arguments into the list of members to store, with every name cut to 8.3
 * form on the way. Each argument is resolved to a host path and a stored name and passed to Visit,
 * which adds a file itself or hands a directory to VisitDirectory, and that calls Visit again for
 * each child. One Walker serves all arguments, so its sets and maps catch clashes and repeats
 * between them. Take moves the result out and so comes last.
 */
#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "build_error.h"
#include "dos_names.h"

namespace qbuild {
namespace fs = std::filesystem;
namespace {

constexpr uint8_t ATTR_READ_ONLY = 0x01;
// Two bits in one mask: hidden (0x02) and system (0x04).
constexpr uint8_t ATTR_HIDDEN_SYSTEM = 0x06;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

BuildError ReadError(const std::string& shown, int err) {
    return BuildError(EXIT_INPUT, "cannot read " + Quoted(shown) + ": " + std::strerror(err));
}

// The DOS attribute bits kept in the extended attribute user.DOSATTRIB ("0x21" and the like),
// when the host file has one.
std::optional<unsigned> StoredDosAttributes(const fs::path& host) {
    char text[32] = {};
    // The last byte of the zeroed buffer is held back, so the text stays terminated for strtoul. A
    // failed call returns -1, which the test for n < 3 turns into "no attributes".
    const ssize_t n = getxattr(host.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(text + 2, &end, 16);
    if (end == text + 2) {
        return std::nullopt;
    }
    return static_cast<unsigned>(v & 0xFF);
}

class Walker {
  public:
    Walker(fs::path base, const fs::path& exclude, std::optional<int64_t> newestStamp)
        : base_(std::move(base)), exclude_(Identity(exclude)), newestStamp_(newestStamp) {}

    void Argument(const std::string& arg) {
        const fs::path given(arg);
        // An absolute argument ignores base_.
        const fs::path host = given.is_absolute() || base_.empty() ? given : base_ / given;
        std::vector<std::string> parts;
        bool climbs = false;
        // Normalizing resolves inner climbs, so "a/../b" is simply "b"; a ".." that is left leads
        // out of the starting directory.
        for (const fs::path& p : given.lexically_normal()) {
            const std::string s = p.string();
            if (s == "..") {
                climbs = true;
            }
            if (!s.empty() && s != "." && s != "/") {
                parts.push_back(s);
            }
        }
        if (given.is_absolute() || climbs) {
            // The resolved path supplies the name, because the argument's own last component may
            // be "..". Symbolic links are resolved too, so a link gets its target's name.
            const fs::path last = fs::weakly_canonical(host).filename();
            parts.assign(1, last.string());
            if (last.empty()) {
                parts.clear(); // the root directory: its contents at the top
            }
        }
        // The directories named on the way to the argument are part of its stored name; they
        // claim their DOS names like walked ones, so that two host directories cannot merge.
        std::string stored;
        // Steps up to the host directory of the first component. With base "/w" and argument
        // "a/b/c", two steps from "/w/a/b/c" give "/w/a"; the loop below then appends "b" and "c"
        // again as it claims each level.
        fs::path prefixHost = host;
        for (size_t k = parts.size(); k > 1; --k) {
            prefixHost = prefixHost.parent_path();
        }
        for (size_t k = 0; k < parts.size(); ++k) {
            const std::string comp = DosName83(ToAnsiReplacing(parts[k]));
            stored = stored.empty() ? comp : stored + "\\" + comp;
            // The last component is left to Visit, which claims it once it knows what the entry
            // is.
            if (k + 1 < parts.size()) {
                Claim(stored, Identity(prefixHost), prefixHost.string());
                prefixHost /= parts[k + 1];
            }
        }
        Visit(host, arg, stored);
    }

    std::vector<InputEntry> Take() {
        // A directory's name ends in '\' and is a prefix of the names inside it, so it sorts
        // first. Add lets no name in twice, so the order is fully determined.
        std::sort(entries_.begin(), entries_.end(),
                  [](const InputEntry& a, const InputEntry& b) { return a.name < b.name; });
        return std::move(entries_);
    }

  private:
    // Two spellings of one path, or a link and its target, give the same string. The weak form
    // also accepts a path that does not exist yet.
    static std::string Identity(const fs::path& host) {
        std::error_code ec;
        const fs::path c = fs::weakly_canonical(host, ec);
        return ec ? host.lexically_normal().string() : c.string();
    }

    // Records that stored name `key` stands for the host entry `identity`; throws when another
    // host entry has claimed it before. The same entry may claim it again (given twice).
    void Claim(const std::string& key, const std::string& identity, const std::string& shown) {
        // An existing owner is left in place, so the message names the earlier claimant first.
        const auto [it, fresh] = claims_.try_emplace(key, Owner{identity, shown});
        if (fresh || it->second.identity == identity) {
            return;
        }
        throw BuildError(EXIT_INPUT, Quoted(it->second.shown) + " and " + Quoted(shown) +
                                         " would both be stored as " + Quoted(FromAnsi(key)) +
                                         " in the 8.3 form; rename one of them");
    }

    void CheckLength(const std::string& name, const std::string& shown) {
        if (name.size() > MAX_STORED_NAME) {
            throw BuildError(EXIT_INPUT, Quoted(shown) + " would be stored as " +
                                             Quoted(FromAnsi(name)) + ", longer than the " +
                                             std::to_string(MAX_STORED_NAME) +
                                             " bytes a member name may have");
        }
    }

    void Visit(const fs::path& host, const std::string& shown, const std::string& stored) {
        struct stat st {};
        // stat follows symbolic links, so a link is stored as what it points to and a dangling one
        // is an error.
        if (::stat(host.c_str(), &st) != 0) {
            throw ReadError(shown, errno);
        }
        const auto dosAttr = StoredDosAttributes(host);
        InputEntry e;
        e.host = host;
        e.shown = shown;
        const int64_t mtime = st.st_mtime;
        ToDosStamp(newestStamp_ ? std::min(mtime, *newestStamp_) : mtime, e.dosTime, e.dosDate);
        if (S_ISDIR(st.st_mode)) {
            VisitDirectory(host, shown, stored, st, e, dosAttr);
            return;
        }
        // Tested before the size check and the claim, so the excluded file can neither fail the
        // walk nor occupy a name.
        if (S_ISREG(st.st_mode) && Identity(host) == exclude_) {
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            throw BuildError(EXIT_INPUT, Quoted(shown) + " is neither a file nor a directory");
        }
        if (stored.empty()) {
            throw BuildError(EXIT_INPUT, Quoted(shown) + " has no name to store it under");
        }
        if (static_cast<uint64_t>(st.st_size) > MAX_MEMBER_SIZE) {
            throw BuildError(EXIT_INPUT, Quoted(shown) + " is larger than 2 GiB - 1 byte, the " +
                                             "largest member the runtime extracts");
        }
        // Opened only to find an unreadable file during the walk; nothing is read here.
        const int fd = ::open(host.c_str(), O_RDONLY);
        if (fd < 0) {
            throw ReadError(shown, errno);
        }
        ::close(fd);
        e.name = stored;
        e.size = static_cast<uint64_t>(st.st_size);
        const bool writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        // The read-only bit comes from the host's mode, not from the stored attributes: a writable
        // file with "0x23" gets 0x22, and a file of mode 0444 without stored attributes gets 0x21.
        e.attribute = static_cast<uint8_t>(
            (dosAttr ? (*dosAttr & (ATTR_HIDDEN_SYSTEM | ATTR_ARCHIVE)) : ATTR_ARCHIVE) |
            (writable ? 0 : ATTR_READ_ONLY));
        CheckLength(e.name, shown);
        // Must precede Add, which drops a repeated name silently; by then a repeat can only be the
        // same host entry.
        Claim(stored, Identity(host), shown);
        Add(std::move(e));
    }

    void VisitDirectory(const fs::path& host, const std::string& shown, const std::string& stored,
                        const struct stat& st, InputEntry& e,
                        const std::optional<unsigned>& dosAttr) {
        if (!stored.empty()) {
            e.name = stored + "\\";
            e.directory = true;
            e.attribute = static_cast<uint8_t>(ATTR_DIRECTORY |
                                               (dosAttr ? *dosAttr & ATTR_HIDDEN_SYSTEM : 0));
            // The trailing '\' counts towards the limit here.
            CheckLength(e.name, shown);
            // Claimed without the '\', so a file and a directory with the same stored name clash
            // as well.
            Claim(stored, Identity(host), shown);
            Add(e);
        }
        // The stored name is part of the key, so a directory reached under two different names is
        // walked for both.
        if (!walked_.insert(Identity(host) + '\n' + stored).second) {
            return; // given twice
        }
        const auto id = std::make_pair(st.st_dev, st.st_ino);
        // Catches links to an enclosing directory, whose stored name grows at each turn and so
        // passes the test above. The id is erased after the walk, so siblings may lead to the same
        // directory.
        if (!walking_.insert(id).second) {
            throw BuildError(EXIT_INPUT, Quoted(shown) + " leads back into a directory it is in");
        }
        std::error_code ec;
        std::vector<std::string> children;
        // Names are gathered first, so no directory handle stays open during the recursion.
        for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
            children.push_back(it->path().filename().string());
        }
        if (ec) {
            throw ReadError(shown, ec.value());
        }
        // The host's listing order is arbitrary; sorting makes the first error reported the same
        // on each run.
        std::sort(children.begin(), children.end());
        for (const std::string& child : children) {
            const std::string comp = DosName83(ToAnsiReplacing(child));
            Visit(host / child, shown == "." ? child : (fs::path(shown) / child).string(),
                  stored.empty() ? comp : stored + "\\" + comp);
        }
        walking_.erase(id);
    }

    void Add(InputEntry e) {
        if (added_.insert(e.name).second) {
            entries_.push_back(std::move(e));
        }
    }

    struct Owner {
        std::string identity;
        std::string shown;
    };

    fs::path base_;
    std::string exclude_;
    std::optional<int64_t> newestStamp_;
    std::vector<InputEntry> entries_;
    // Keyed by stored name without a trailing '\'; includes leading directories that get no entry
    // of their own.
    std::map<std::string, Owner> claims_;
    std::set<std::string> added_;  // stored names of the entries so far
    std::set<std::string> walked_; // directories walked, with the name they were walked under
    std::set<std::pair<dev_t, ino_t>> walking_; // directories on the current walk, against loops
};

} // namespace

std::optional<int64_t> SourceDateEpoch(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::string v = value;
    // Eighteen digits always fit in 64 signed bits, so stoll cannot overflow. The digit test also
    // refuses the signs and leading blanks stoll would accept.
    if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos) {
        throw BuildError(EXIT_USAGE, "SOURCE_DATE_EPOCH: '" + v +
                                         "' is not a number of seconds since 1970-01-01 UTC");
    }
    return std::stoll(v);
}

void ToDosStamp(int64_t unixSeconds, uint16_t& dosTime, uint16_t& dosDate) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    // tm_year counts from 1900, so 80 is 1980.
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1; // 1980-01-01 00:00:00
        return;
    }
    // The year field has 7 bits, 0 to 127 from 1980, so 2107 is the last year it holds.
    if (tm.tm_year > 207) {
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    // 13:45:31 packs as 13 << 11 | 45 << 5 | 15 = 0x6DAF. A leap second of 60 is cut to 59, as
    // seconds stop at 29 steps.
    dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) |
                                    (std::min(tm.tm_sec, 59) / 2));
    // tm_mon counts from 0. 2024-03-15 packs as 44 << 9 | 3 << 5 | 15 = 0x586F.
    dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

std::vector<InputEntry> CollectInputs(const std::vector<std::string>& args,
                                      const std::filesystem::path& baseDir,
                                      const std::filesystem::path& exclude,
                                      std::optional<int64_t> newestStamp) {
    Walker walker(baseDir, exclude, newestStamp);
    for (const std::string& arg : args) {
        walker.Argument(arg);
    }
    return walker.Take();
}

} // namespace qbuild
