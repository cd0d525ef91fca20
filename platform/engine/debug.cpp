#include "platform/engine/debug.h"

#include <cstdio>

namespace platform {
namespace {

struct LogState {
    std::vector<std::string> lines;
    bool echo = true;
    std::size_t capacity = 100000;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Debug::Log(std::string_view line) {
    LogState& s = State();
    if (s.echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (s.capacity == 0) return;
    if (s.lines.size() >= s.capacity) s.lines.erase(s.lines.begin(), s.lines.begin() + s.lines.size() / 2);
    s.lines.emplace_back(line);
}

const std::vector<std::string>& Debug::Lines() { return State().lines; }
void Debug::ClearLog() { State().lines.clear(); }

bool Debug::Contains(std::string_view part) { return Count(part) > 0; }

std::size_t Debug::Count(std::string_view part) {
    std::size_t n = 0;
    for (const auto& line : State().lines)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

void Debug::SetEcho(bool echo) { State().echo = echo; }
void Debug::SetCapacity(std::size_t lines) { State().capacity = lines; }

}  // namespace platform
