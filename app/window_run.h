#pragma once
// The game in a window (when the desktop host is built): a person plays from the loading screen,
// or the bot of --autoplay / --level plays while the window shows it.

#include <cstdio>
#include <functional>
#include <string>

namespace platform {
class HeadlessHost;
}

struct WindowOptions {
    int width = 0, height = 0;  // 0: fitted to the screen
    std::string screenshotDir;
};

// Whether this build has a window and a display to open it on; `why` says what is missing.
bool WindowAvailable(std::string* why);

// A person plays until the window is closed or the app quits. Exit code 0 (1 when the window
// could not be opened).
int RunWindowGame(const WindowOptions& options);

// Opens the window with player input off and runs `play` (a bot) on its frames. Returns
// `play`'s exit code (or `failed` when the window could not be opened).
int RunInWindow(const WindowOptions& options, const std::function<int(platform::HeadlessHost&)>& play, int failed);
