#pragma once
// The game's command: its options and the headless runs. Without a window the game is played by
// a player-like bot: through the menus from the loading scene, or one stage opened directly.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class HeadlessHost;
}

struct AutoplayOptions {
    std::string lang = "km";  // "km" or "en"
    int stages = 3;           // stages played one after another through the menus
    // Set: this one stage, opened directly without the loading screen and the menus.
    std::optional<int> level;
    std::optional<std::uint64_t> seed;  // random source; unset: the engine's default state
    float think = 0;  // the bot's pace: seconds of game time it waits before every tap
    // Set: the bot logs in with this name in the start menu (a player logged in on an earlier
    // run stays who it is), and waits for the game server before it closes the app.
    std::optional<std::string> name;
    std::FILE* out = stdout;
    // Set: play on this host's frames (a window's); unset: a headless host of its own.
    platform::HeadlessHost* host = nullptr;
};

// Through the menus: exit code 0 once the stages are played (or the app was closed), 3 when a
// screen the bot waits for does not come or a stage it opens has no words. One stage opened
// directly: 0 victory, 1 game over, 3 the stage could not be opened.
int RunAutoplay(const AutoplayOptions& options);

// The whole command line of `velunor` (without the program name). Option errors and a refused
// --ads text give exit code 2 with the reason on `err`.
int RunVelunorCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
