#pragma once
// The developer log: plain lines, no levels. Lines are kept in memory (hosts and tests read
// them back), echoed to standard error unless echo is turned off, and written to a log file
// once one is set.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Debug {
  public:
    // A longer line is cut there (never inside a UTF-8 sequence) and ends with
    // "… (N more bytes)": a whole server reply logged by mistake stays one readable line.
    static constexpr std::size_t MAX_LINE_BYTES = 2048;
    static void Log(std::string_view line);

    // Every line logged since the last ClearLog, oldest first.
    static const std::vector<std::string>& Lines();
    static void ClearLog();
    // True when some line logged since the last ClearLog contains `part`.
    static bool Contains(std::string_view part);
    static std::size_t Count(std::string_view part);

    static void SetEcho(bool echo);
    static bool Echo();
    // Where echoed lines go (standard error unless told otherwise; null: standard error).
    static void SetEchoStream(std::FILE* to);
    // At most this many lines are kept; older ones are dropped (0 = keep none).
    static void SetCapacity(std::size_t lines);

    // Appends every later line to the file at `path` (its folder is made when missing), after a
    // line that marks where this run starts. A file that would grow past `maxBytes` is renamed
    // to `path` + ".1", replacing the one before, and a new file is started: neither ever holds
    // more than the bound (a line longer than the bound itself is cut to fit). An empty path closes
    // the file. False, with the reason in `error`, when the file cannot be opened; the log then
    // goes on without a file.
    static bool SetLogFile(const std::string& path, std::size_t maxBytes,
                           std::string* error = nullptr);
};

}  // namespace platform
