#pragma once
// Demo players for a fresh server: names, ids "demo-0001", … and record strings drawn from a
// fixed seed, so every seeded server shows the same leaderboard.

#include <cstddef>
#include <string>
#include <vector>

#include "server/player_store.h"

std::vector<PlayerRecord> DemoPlayers(std::size_t count, std::size_t first = 0);
// Adds `count` demo players in batches; false with `error` when the storage refuses.
bool SeedPlayers(PlayerStore& store, std::size_t count, std::string* error);
