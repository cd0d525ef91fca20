/*
 * Keeps one log state for the whole process behind static functions. A logged line is first capped
 * in length, then echoed, then written to the file, then stored in memory, and each of the three
 * outlets can be off without stopping the others. When the memory list is full its older half is
 * dropped, while the file is bounded by size and rolls over to a single backup. Setting a file
 * closes the previous one first, so at most one is open.
 */
#include "platform/engine/debug.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

// A null `file` means that no log file is open. Write then returns at once, which is how logging
// goes on after a failed open or rollover.
struct LogFile {
    std::string path;
    std::FILE* file = nullptr;
    std::size_t bytes = 0;  // in the current file
    std::size_t maxBytes = 0;

    ~LogFile() { Close(); }

    void Close() {
        if (file) std::fclose(file);
        file = nullptr;
    }

    bool Open(std::string* error) {
        file = std::fopen(path.c_str(), "a");
        if (!file) {
            if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        // The start position of an append stream is not fixed by the standard, so seek first. The
        // size found makes bytes from earlier runs count towards the bound.
        std::fseek(file, 0, SEEK_END);
        const long at = std::ftell(file);
        bytes = at > 0 ? static_cast<std::size_t>(at) : 0;
        return true;
    }

    void Write(std::string_view line) {
        if (!file) return;
        // The extra byte is the newline: with a bound of 10, a 15-byte line is cut to 9 and fills
        // the file exactly.
        if (maxBytes > 0 && line.size() + 1 > maxBytes) line = line.substr(0, maxBytes - 1);
        // An empty file is not rolled over. With a bound of 100 and 95 bytes written, a 4-byte
        // line still fits, but a 5-byte line starts a new file.
        if (bytes > 0 && bytes + line.size() + 1 > maxBytes) {
            Close();
            std::error_code ec;
            std::filesystem::rename(path, path + ".1", ec);
            std::string error;
            if (ec || !Open(&error)) {
                std::fprintf(stderr,
                             "velunor: the log file %s cannot be rolled over (%s); it is no longer "
                             "written\n",
                             path.c_str(), ec ? ec.message().c_str() : error.c_str());
                // Leaves `file` null, so later lines skip the file and the message above, which
                // bypasses Debug::Log to avoid coming back here, is printed once.
                Close();
                return;
            }
        }
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        // Flushed line by line, so the file still tells what happened when the run dies.
        std::fflush(file);
        bytes += line.size() + 1;
    }
};

struct LogState {
    std::vector<std::string> lines;
    bool echo = true;
    std::FILE* echoTo = nullptr;  // null: standard error
    std::size_t capacity = 100000;
    LogFile file;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32] = "?";
    if (gmtime_r(&now, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// The line as logged: at most MAX_LINE_BYTES of it, then how much was left out.
std::string_view Capped(std::string_view line, std::string& storage) {
    if (line.size() <= Debug::MAX_LINE_BYTES) return line;
    // A plain ASCII line of 3000 bytes keeps 2048 and reports 952 more. `line[keep]` is the first
    // byte left out, and it exists because the line is longer than the limit.
    std::size_t keep = Debug::MAX_LINE_BYTES;
    // Back off continuation bytes (10xxxxxx) so the cut falls between characters.
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    storage.assign(line.substr(0, keep));
    storage += "\xE2\x80\xA6 (" + std::to_string(line.size() - keep) + " more bytes)";
    return storage;
}

}  // namespace

void Debug::Log(std::string_view whole) {
    std::string storage;
    // May point into `storage`, which therefore has to live as long as `line` is used.
    const std::string_view line = Capped(whole, storage);
    LogState& s = State();
    if (s.echo)
        std::fprintf(s.echoTo ? s.echoTo : stderr, "%.*s\n", static_cast<int>(line.size()),
                     line.data());
    s.file.Write(line);
    if (s.capacity == 0) return;
    if (s.lines.size() >= s.capacity)
        s.lines.erase(s.lines.begin(), s.lines.begin() + s.lines.size() / 2);
    s.lines.emplace_back(line);
}

const std::vector<std::string>& Debug::Lines() {
    return State().lines;
}
void Debug::ClearLog() {
    State().lines.clear();
}

bool Debug::Contains(std::string_view part) {
    return Count(part) > 0;
}

std::size_t Debug::Count(std::string_view part) {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line that holds `part` twice adds one.
    for (const auto& line : State().lines)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

void Debug::SetEcho(bool echo) {
    State().echo = echo;
}
bool Debug::Echo() {
    return State().echo;
}
void Debug::SetEchoStream(std::FILE* to) {
    State().echoTo = to;
}
void Debug::SetCapacity(std::size_t lines) {
    State().capacity = lines;
}

bool Debug::SetLogFile(const std::string& path, std::size_t maxBytes, std::string* error) {
    LogFile& f = State().file;
    f.Close();
    f.path = path;
    f.maxBytes = maxBytes;
    if (path.empty()) return true;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The error code is not looked at: if the folder cannot be made, the open below fails and
    // gives the reason.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!f.Open(error)) return false;
    // Goes through Write, so the marker counts towards the bound and can itself cause a rollover.
    f.Write("--- log opened " + UtcNow() + " ---");
    return true;
}

}  // namespace platform
