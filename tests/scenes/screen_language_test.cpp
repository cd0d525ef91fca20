// Every screen speaks the player's language: a Khmer screen shows Khmer words and Khmer digits,
// an English one no Khmer. The few texts the game's rules fix otherwise are listed below, each
// with its reason. Key names stay as printed on the keys. The labels are read as the player sees
// them (their display text), on every screen and panel as it is shown.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "online/leaderboard.h"
#include "online/server_parsing_service.h"
#include "platform/ui/graphic.h"
#include "platform/ui/overlays.h"
#include "platform/ui/painter.h"
#include "scenes/menu_scenes.h"
#include "scenes/style.h"
#include "screens/menu_test_support.h"

using namespace platform;
using round_testing::RoundTest;

namespace {

// Labels whose text the game's rules fix, by the end of their path.
struct Fixed {
    const char* path;
    const char* why;
};
const Fixed KHMER_EXCEPTIONS[] = {
    {"StageLabel", "\"STAGE\" and the unlocked level, as the menu writes it"},
    {"TimerIcon/Text", "the countdown in Latin digits in both games"},
    {"VictoryCanvas/TextScore", "the victory line's own spelling and its Latin digits"},
    {"Row/Rank", "\"#\" and the rank in ASCII digits, in both languages"},
    {"Row/MedalCount", "a player's medals in ASCII digits"},
    {"Row/Name", "the player's own name"},
};
const char* const GAME_NAME = "Velunor";  // the title, the same in every language

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool HasKhmer(const std::string& utf8) {
    // U+1780…U+17FF and U+19E0…U+19FF are E1 9E xx, E1 9F xx and E1 A7 xx in UTF-8.
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
        if (static_cast<unsigned char>(utf8[i]) == 0xE1 &&
            (static_cast<unsigned char>(utf8[i + 1]) == 0x9E ||
             static_cast<unsigned char>(utf8[i + 1]) == 0x9F))
            return true;
    return false;
}

// What is wrong with `shown` on a screen of the language, or nothing.
std::optional<std::string> Fault(std::string shown, bool khmer) {
    if (!khmer) {
        if (HasKhmer(shown)) return "Khmer on an English screen";
        return std::nullopt;
    }
    for (const char* key : {"Enter", "Esc"})
        for (auto at = shown.find(key); at != std::string::npos; at = shown.find(key))
            shown.erase(at, std::string(key).size());
    for (char c : shown) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return "Latin letters";
        if (c >= '0' && c <= '9') return "Western digits";
    }
    return std::nullopt;
}

// Every label on screen, with the fixed texts left out.
void ExpectLanguage(const Engine& engine, bool khmer, const std::string& screen) {
    SCOPED_TRACE(screen);
    for (GameObject* o : engine.AllObjects()) {
        auto* label = o->GetComponent<Label>();
        if (o->isDestroyed() || !o->activeInHierarchy() || !label || label->font == FontRole::Icon)
            continue;
        const std::string path = o->Path();
        bool fixed = label->text() == GAME_NAME;
        if (khmer)
            for (const Fixed& f : KHMER_EXCEPTIONS) fixed = fixed || EndsWith(path, f.path);
        if (fixed) continue;
        const std::string shown = LabelDisplayText(*label);
        if (auto fault = Fault(shown, khmer))
            ADD_FAILURE() << path << ": " << shown << " (" << *fault << ")";
        if (khmer && HasKhmer(shown) && label->font == FontRole::Ui)
            ADD_FAILURE() << path << ": " << shown << " (Khmer in the Latin face)";
    }
}

// The simulated ad as it covers a screen of the language.
void ExpectAdLanguage(bool khmer) {
    SCOPED_TRACE(khmer ? "simulated ad over a Khmer screen" : "simulated ad over an English one");
    for (const char* format : {"interstitial", "rewarded video"})
        for (float left : {4.2f, 0.0f}) {
            OverlaySource source;
            source.shownAd = [&] { return std::optional<ShownAdView>({"AdMob", format, left}); };
            Overlays overlays(style::Overlay(), source);
            RecordingTarget rec;
            overlays.Paint(rec, 0);
            int texts = 0;
            for (const auto& c : rec.calls) {
                if (c.kind != RecordingTarget::Call::Kind::Text || c.style.font == FontRole::Icon)
                    continue;
                ++texts;
                if (auto fault = Fault(c.text, khmer))
                    ADD_FAILURE() << c.text << " (" << *fault << ")";
                if (khmer) {
                    EXPECT_EQ(c.style.font, FontRole::UnicodeKhmer) << c.text;
                }
            }
            EXPECT_EQ(texts, 3);
        }
}

class MenuLanguageTest : public ::testing::Test {
  protected:
    testing_support::TempDataFolder data;
};

TEST_F(MenuLanguageTest, EveryMenuScreenSpeaksItsLanguageWithItsDigits) {
    struct Case {
        bool khmer;
        const char* button;
        const char* menu;
    };
    for (const Case& c : {Case{true, "KhmerButton", "CS_StartMenu"},
                          Case{false, "EnglishButton", "CS_StartMenu_En"}}) {
        SCOPED_TRACE(c.menu);
        menu_tests::StoreProgress(c.khmer ? Locale::KM : Locale::EN, 23, 12);
        HeadlessHost host;
        RegisterAllScenes(host.engine());
        menu_tests::RegisterStubScene(host.engine(), "CS_Game");
        menu_tests::RegisterStubScene(host.engine(), "CS_Game_En");
        ASSERT_TRUE(host.engine().LoadSceneNow(LOADING_SCENE));
        ASSERT_TRUE(host.RunUntil([] { return GameObject::Find("LanguagePanel") != nullptr; }, 5));
        ASSERT_TRUE(host.Tap(std::string("LanguagePanel/") + c.button));
        ASSERT_TRUE(host.RunUntil([&] { return host.engine().activeScene().name == c.menu; }, 1));
        host.RunFrames(2);
        ExpectLanguage(host.engine(), c.khmer, "main menu");

        ASSERT_TRUE(host.Tap("LeaderboardButton"));
        host.RunFrames(1);
        GameObject* panel = GameObject::Find("LeaderboardPanel");
        ASSERT_NE(panel, nullptr);
        std::vector<KRO_Player> players;
        for (int i = 0; i < 12; ++i)
            players.emplace_back("id" + std::to_string(i), "Player " + std::to_string(i),
                                 std::string("10|") + std::to_string(30 - i) + "|1");
        // Once the server's answer, whatever it is, has been shown.
        auto* board = panel->GetComponent<KRO_LeaderboartController>();
        ASSERT_TRUE(host.RunUntil([board] { return board->filled(); }, 10));
        board->Fill(players);
        host.RunFrames(2);
        ExpectLanguage(host.engine(), c.khmer, "leaderboard");
        ASSERT_TRUE(host.Tap("LeaderboardPanel/CloseButton"));
        host.RunFrames(1);

        if (c.khmer) {  // the Khmer menu's level map, two chapters deep
            ASSERT_TRUE(host.Tap("CanvasMenu/PlayButton"));
            host.RunFrames(2);
            ASSERT_NE(GameObject::Find("CanvasLevel"), nullptr);
            ExpectLanguage(host.engine(), true, "level map");
            // The level's number stays the label's own text; the player reads it in Khmer.
            auto* level = GameObject::Find("Level19/Text")->GetComponent<Label>();
            EXPECT_EQ(level->text(), "19");
            EXPECT_EQ(LabelDisplayText(*level), "\u17E1\u17E9");
        }
    }
}

class GameLanguageTest : public RoundTest {};

TEST_F(GameLanguageTest, EveryPanelOfTheRoundSpeaksItsLanguageWithItsDigits) {
    for (bool khmer : {true, false}) {
        SCOPED_TRACE(khmer ? "CS_Game" : "CS_Game_En");
        Open({.khmer = khmer,
              .words = {khmer ? "bcd" : "CAT"},
              .stage = 12,
              .handBoosters = 3,
              .iceBoosters = 2});
        ExpectLanguage(host->engine(), khmer, "start panel");
        StartPlaying();
        ExpectLanguage(host->engine(), khmer, "round");
        if (khmer) {
            EXPECT_EQ(LabelText("ButtonJoker/CountBadge/Count"), "\u17E3");
            EXPECT_EQ(LabelText("ButtonPauseTimer/CountBadge/Count"), "\u17E2");
        }
        ASSERT_TRUE(Tap("ButtonPause"));
        ExpectLanguage(host->engine(), khmer, "pause menu");
        ASSERT_TRUE(Tap("PauseCanvas/ButtonResume"));
        SolveWord();
        ASSERT_TRUE(host->RunUntil([this] { return Shown("VictoryCanvas"); }, 5));
        ExpectLanguage(host->engine(), khmer, "victory");

        // No boosters left: their offers, then the clock runs out.
        Open({.khmer = khmer,
              .words = {khmer ? "bcd" : "CAT"},
              .handBoosters = 0,
              .iceBoosters = 0});
        StartPlaying();
        ExpectLanguage(host->engine(), khmer, "round without boosters");
        for (const char* booster : {"ButtonJoker", "ButtonPauseTimer"}) {
            ASSERT_TRUE(Tap(booster));
            host->RunFrames(1);
            ExpectLanguage(host->engine(), khmer, std::string("offer of ") + booster);
            for (const char* offer : {"CanvasVideoHandBooster", "CanvasVideoTimerBooster"})
                if (Shown(offer)) {
                    ASSERT_TRUE(Tap(std::string(offer) + "/Card/ButtonClose"));
                }
            host->RunFrames(1);
        }
        round->timeLeft = 0.05f;
        ASSERT_TRUE(host->RunUntil([this] { return Shown("GameOverCanvas"); }, 5));
        ExpectLanguage(host->engine(), khmer, "game over");
    }
}

TEST(AdLanguageTest, TheSimulatedAdSpeaksTheLanguageOfTheScreenUnderIt) {
    HeadlessHost host;
    GameObject::Create("Locale")->AddComponent<KRO_Locale>();
    for (bool khmer : {true, false}) {
        KRO_Locale::Set(khmer ? Locale::KM : Locale::EN);
        ExpectAdLanguage(khmer);
    }
}

}  // namespace
