// The game server's player list, read as the client reads it, differentially: the streaming
// reader and the tree reader must give the same players (or the same refusal) for every reply
// the streaming one does not leave to the tree, with a small row cap and with the board's.

#include <cmath>

#include "fuzz/fuzz_support.h"
#include "online/server_parsing_service.h"
#include "online/server_replies.h"

namespace {

bool Same(const KRO_Player& a, const KRO_Player& b) {
    return a.social_id == b.social_id && a.name == b.name && a.medal == b.medal;
}

void Compare(const std::string& reply, std::size_t maxRows) {
    const PlayerListRead streaming = server_replies::ReadPlayersStreaming(reply, maxRows);
    const PlayerListRead tree = server_replies::ReadPlayersTree(reply, maxRows);
    FUZZ_CHECK(tree.outcome != PlayerListRead::Outcome::Declined);
    for (const PlayerListRead* read : {&streaming, &tree}) {
        FUZZ_CHECK(read->players.size() + read->skipped <= maxRows);
        for (const KRO_Player& p : read->players) FUZZ_CHECK(std::isfinite(p.medal));
    }
    if (streaming.outcome == PlayerListRead::Outcome::Declined) return;
    FUZZ_CHECK(streaming.outcome == tree.outcome);
    FUZZ_CHECK(streaming.skipped == tree.skipped);
    FUZZ_CHECK(streaming.capped == tree.capped);
    FUZZ_CHECK(streaming.players.size() == tree.players.size());
    for (std::size_t i = 0; i < tree.players.size(); ++i)
        FUZZ_CHECK(Same(streaming.players[i], tree.players[i]));
}

}  // namespace

VELUNOR_FUZZ_TARGET(input) {
    const std::string reply(input);
    const auto marked = server_replies::MarkIllFormedUtf8(reply);
    if (marked) FUZZ_CHECK(!server_replies::MarkIllFormedUtf8(*marked));
    const std::string& text = marked ? *marked : reply;
    Compare(text, 3);
    Compare(text, 100);
    if (auto players = DUXServerParsingService::ParsePlayers(reply, 100)) {
        FUZZ_CHECK(players->size() <= 100);
        for (const KRO_Player& p : *players)
            for (const auto* member : {&p.social_id, &p.name})
                FUZZ_CHECK(!*member || !server_replies::MarkIllFormedUtf8(**member));
    }
}
