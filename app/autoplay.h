#pragma once
// Headless autoplay: plays one stage of the game with a player-like bot and prints what it did.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct AutoplayOptions {
    std::string lang = "km";  // "km" or "en"
    int level = 1;
    std::optional<std::uint64_t> seed;  // random source; unset: the engine's default state
    std::FILE* out = stdout;
};

// Exit codes: 0 victory, 1 game over, 3 the stage could not be opened.
int RunAutoplay(const AutoplayOptions& options);
