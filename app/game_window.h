#pragma once
// The game's window settings: its size, the game's look for what the platform draws, screen
// names for screenshots. For programs built with the desktop host (the game, the screenshot
// program, the window's tests and benchmarks).

#include "platform/desktop/desktop_host.h"

// `person`: a player's input is taken; otherwise only closing the window is heard (a bot plays).
platform::DesktopOptions GameWindowOptions(int width, int height, bool person);
