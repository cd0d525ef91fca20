#pragma once
// Opens a web address in the desktop's browser through the desktop's opener (xdg-open). Only
// http and https addresses are handed on; anything else (file:, javascript:, a bare word, text
// with control characters) is refused with a log line. The address is passed as one argument to
// the opener, never through a shell.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the opener was started (or, under a test launcher, when the launcher says so).
bool OpenUrl(std::string_view url);

// Whether OpenUrl would hand the address on.
bool IsOpenableUrl(std::string_view url);

// Test seam: receives the program and its arguments instead of starting anything, and returns
// whether the "start" worked. An empty function restores the real opener.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv)>;
void SetUrlLauncher(UrlLauncher launcher);

}  // namespace platform
