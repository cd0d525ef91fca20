#pragma once
// The developer log: plain lines, no levels. Lines are kept in memory (hosts and tests read
// them back) and echoed to standard error unless echo is turned off.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Debug {
public:
    static void Log(std::string_view line);

    // Every line logged since the last ClearLog, oldest first.
    static const std::vector<std::string>& Lines();
    static void ClearLog();
    // True when some line logged since the last ClearLog contains `part`.
    static bool Contains(std::string_view part);
    static std::size_t Count(std::string_view part);

    static void SetEcho(bool echo);
    // At most this many lines are kept; older ones are dropped (0 = keep none).
    static void SetCapacity(std::size_t lines);
};

}  // namespace platform
