// The game server's rank reply as the client reads it: a player with a rank from 1, or nothing.

#include <cmath>

#include "fuzz/fuzz_support.h"
#include "online/server_parsing_service.h"

VELUNOR_FUZZ_TARGET(input) {
    auto player = DUXServerParsingService::ReadRankReply(std::string(input));
    if (!player) return;
    FUZZ_CHECK(player->rank >= 1);
    FUZZ_CHECK(std::isfinite(player->medal));
}
