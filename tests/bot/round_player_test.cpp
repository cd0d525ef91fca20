// The player-like bot on whole stages, opened from level resources the way the menus open them.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/engine/random.h"
#include "scenes/menu_scenes.h"

using namespace platform;
using round_testing::RoundTest;

namespace {

class RoundPlayerTest : public RoundTest {
  protected:
    void SetUp() override {
        RoundTest::SetUp();
        // Stage 1: ten words of three counting letters (15 s on the clock). Stage 2: a word of one
        // piece and one counting letter (5 s on the clock) before twelve-piece ones.
        ASSERT_TRUE(WriteFileAtomic(data.File("res/level-data.json"), R"({"levels": [
            {"level": 1, "words": ["kmn", "esovePA", "kaHmn", "bcd", "eRkamn", "km<\u00FACa", "fgh", "jkl", "mnp", "qrs"]},
            {"level": 2, "words": ["kaH", "bcdfghjklmnp", "pnmlkjhgfdcb", "cbdfhgkjmlpn", "bdcgfjhlknmp"]},
            {"level": 3, "words": ["kmnnnn", "bcdfgh"]}
        ]})"));
        std::string dictionary = "{";
        const char* words[] = {"cat", "dog", "cow", "pig", "hen",
                               "owl", "rat", "bee", "ant", "fox"};
        for (int i = 0; i < 10; ++i)
            dictionary += std::string(i ? "," : "") + "\"eg" + std::to_string(i) +
                          "\": {\"def\": \"an animal\", \"word\": \"" + words[i] + "\"}";
        ASSERT_TRUE(WriteFileAtomic(data.File("res/DataEn/WordList.json"), dictionary + "}"));
    }
    Velunor::RoundOutcome Play(bool khmer, int level, std::vector<Velunor::WordReport>* reports,
                               float think = 0) {
        player.reset();
        host.reset();  // one engine at a time
        host = std::make_unique<HeadlessHost>();
        Random::InitState(11);
        std::string error;
        EXPECT_TRUE(Velunor::OpenStage(*host, khmer, level, &error)) << error;
        player = std::make_unique<Velunor::RoundPlayer>(*host);
        player->SetThinkSeconds(think);
        EXPECT_TRUE(player->TapStart());
        return player->PlayToEnd(
            [reports](const Velunor::WordReport& r) { reports->push_back(r); });
    }
};

TEST_F(RoundPlayerTest, AStageOpenedDirectlyLeadsToTheMenuFromItsEndScreen) {
    std::vector<Velunor::WordReport> reports;
    ASSERT_TRUE(Play(true, 3, &reports).victory);
    ASSERT_TRUE(host->Tap("VictoryCanvas/ButtonMenu"));
    // The menus are there as in a run that started from the first scene: back from a round the
    // Khmer menu opens on the level map.
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("CanvasLevel") != nullptr; }, 2));
    EXPECT_EQ(SceneManager::GetActiveScene().name, START_MENU_SCENE_KM);
}

TEST_F(RoundPlayerTest, WinsAKhmerStageByTappingTiles) {
    std::vector<Velunor::WordReport> reports;
    Velunor::RoundOutcome outcome = Play(true, 1, &reports);
    EXPECT_TRUE(outcome.victory);
    EXPECT_EQ(outcome.wordsSolved, 10);
    EXPECT_EQ(outcome.unlockedLevel, 2);
    EXPECT_FLOAT_EQ(outcome.medals, 1);
    EXPECT_FLOAT_EQ(outcome.score, 1500);
    ASSERT_EQ(reports.size(), 10u);
    for (const auto& r : reports) {
        EXPECT_TRUE(r.solved) << r.word;
        std::string joined;
        for (const std::string& p : r.pieces) joined += p;
        EXPECT_EQ(joined, r.word);
        EXPECT_LE(r.swaps.size(), r.pieces.size());
        // Every swap the bot made went through the round's own swap.
        for (auto [a, b] : r.swaps) {
            EXPECT_GE(a, 1);
            EXPECT_LE(b, static_cast<int>(r.pieces.size()));
        }
    }
    std::vector<std::string> played;
    for (const auto& r : reports) played.push_back(r.word);
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<std::string>{
                          "bcd", "eRkamn", "esovePA", "fgh", "jkl", "kaHmn", "km<\u00FACa", "kmn",
                          "mnp", "qrs"}));  // every word, in the round's shuffled order
    EXPECT_EQ(CountSound("Swap"), [&] {
        int n = 0;
        for (const auto& r : reports) n += static_cast<int>(r.swaps.size());
        return n;
    }());
}

TEST_F(RoundPlayerTest, WinsAnEnglishStage) {
    std::vector<Velunor::WordReport> reports;
    Velunor::RoundOutcome outcome = Play(false, 1, &reports);
    EXPECT_TRUE(outcome.victory);
    EXPECT_EQ(reports.size(), 10u);
    EXPECT_EQ(reports[0].pieces.size(), 3u);
    EXPECT_EQ(outcome.unlockedLevel, 2);
}

TEST_F(RoundPlayerTest, AtASecondPerTapEveryTapWaitsAndTheStageIsStillWon) {
    auto swaps = [](const std::vector<Velunor::WordReport>& reports) {
        int n = 0;
        for (const auto& r : reports) n += static_cast<int>(r.swaps.size());
        return n;
    };
    std::vector<Velunor::WordReport> fast;
    const double quickly = Play(true, 1, &fast).gameSeconds;
    ASSERT_GT(swaps(fast), 0);
    EXPECT_LT(quickly, 2.0 * swaps(fast));  // without a pace the board's own time only

    std::vector<Velunor::WordReport> reports;
    Velunor::RoundOutcome outcome = Play(true, 1, &reports, 1);
    EXPECT_TRUE(outcome.victory);
    EXPECT_EQ(outcome.wordsSolved, 10);
    // Two taps a swap, a second before each.
    EXPECT_GE(outcome.gameSeconds, 2.0 * swaps(reports));
}

TEST_F(RoundPlayerTest, ASlowPlayerLosesWhenTheCountdownRunsOut) {
    // Three seconds before every tap: the long words cost more than they bring.
    std::vector<Velunor::WordReport> reports;
    Velunor::RoundOutcome outcome = Play(true, 2, &reports, 3);
    EXPECT_FALSE(outcome.victory);
    EXPECT_EQ(outcome.unlockedLevel, 1);
    EXPECT_LT(outcome.wordsSolved, 5);
    EXPECT_TRUE(Shown("GameOverCanvas"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].word, "kaH");  // solved as it appeared: one piece, nothing to swap
    EXPECT_TRUE(reports[0].solved);
    EXPECT_TRUE(reports[0].swaps.empty());
}

TEST_F(RoundPlayerTest, AWordTheFreeRevealsFinishWhileTheBotWaitsIsSolved) {
    // Two free reveals put "k" and "m" in place and the rest is all "n": the word solves itself
    // while a slow bot is still looking, and the next one, which needs the bot, appears.
    std::vector<Velunor::WordReport> reports;
    Velunor::RoundOutcome outcome = Play(true, 3, &reports, 3);
    EXPECT_TRUE(outcome.victory);
    EXPECT_EQ(outcome.wordsSolved, 2);
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) EXPECT_TRUE(r.solved) << r.word;
    const auto& itself = reports[0].word == "kmnnnn" ? reports[0] : reports[1];
    EXPECT_TRUE(itself.swaps.empty());
}

TEST_F(RoundPlayerTest, AStageWithoutWordsIsNotOpened) {
    host = std::make_unique<HeadlessHost>();
    std::string error;
    EXPECT_FALSE(Velunor::OpenStage(*host, true, 9, &error));
    EXPECT_NE(error.find("stage 9"), std::string::npos);
}

}  // namespace
