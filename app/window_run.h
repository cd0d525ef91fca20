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

// What the two runs below return when the window could not be opened (the reason is logged).
inline constexpr int WINDOW_DID_NOT_OPEN = -1;

// A person plays until the window is closed or the app quits: exit code 0.
int RunWindowGame(const WindowOptions& options);

// Opens the window with player input off and runs `play` (a bot) on its frames; returns
// `play`'s exit code.
int RunInWindow(const WindowOptions& options,
                const std::function<int(platform::HeadlessHost&)>& play);
