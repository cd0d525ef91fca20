#include "app/autoplay.h"

#include <string>

#include "core/game_system.h"
#include "platform/engine/debug.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "scenes/round_player.h"

namespace {

constexpr int EXIT_VICTORY = 0;
constexpr int EXIT_GAME_OVER = 1;
constexpr int EXIT_NOT_OPENED = 3;

std::string Joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) {
        if (!out.empty()) out += "|";
        out += piece;
    }
    return out;
}

std::string SwapsText(const std::vector<std::pair<int, int>>& swaps) {
    if (swaps.empty()) return "none";
    std::string out;
    for (auto [a, b] : swaps) {
        if (!out.empty()) out += " ";
        out += std::to_string(a) + "<->" + std::to_string(b);
    }
    return out;
}

std::string Number(float value) {
    if (value == static_cast<float>(static_cast<long long>(value)))
        return std::to_string(static_cast<long long>(value));
    return std::to_string(value);
}

}  // namespace

int RunAutoplay(const AutoplayOptions& options) {
    const bool khmer = options.lang != "en";
    std::FILE* out = options.out ? options.out : stdout;
    platform::HeadlessHost host;
    if (options.seed) platform::Random::InitState(*options.seed);

    std::string error;
    if (!Velunor::OpenStage(host, khmer, options.level, &error)) {
        std::fprintf(out, "autoplay: %s\n", error.c_str());
        return EXIT_NOT_OPENED;
    }
    std::fprintf(out, "%s stage %d: %zu words\n", khmer ? "Khmer" : "English", options.level,
                 GameSystem::Instance()->wordsWithHints.size());

    Velunor::RoundPlayer player(host);
    if (!player.TapStart()) std::fprintf(out, "autoplay: no start panel to tap\n");
    int number = 0;
    Velunor::RoundOutcome outcome = player.PlayToEnd([&](const Velunor::WordReport& word) {
        std::fprintf(out, "word %d: %s  pieces %s  swaps %zu: %s%s\n", ++number, word.word.c_str(),
                     Joined(word.pieces).c_str(), word.swaps.size(), SwapsText(word.swaps).c_str(),
                     word.solved ? "" : "  (not solved)");
    });
    std::fprintf(out,
                 "%s: score %s, medals %s, unlocked level %d (%zu frames, %.1f s of game time)\n",
                 outcome.victory ? "victory" : "game over", Number(outcome.score).c_str(),
                 Number(outcome.medals).c_str(), outcome.unlockedLevel,
                 static_cast<std::size_t>(outcome.frames), outcome.gameSeconds);
    return outcome.victory ? EXIT_VICTORY : EXIT_GAME_OVER;
}
