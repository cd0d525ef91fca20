// The two game scenes as built: the elements the round looks up, the layout on the portrait
// canvas, fonts, clips and sounds, and the English countdown.

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/ui/animation.h"
#include "platform/ui/audio.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/grid_layout.h"
#include "round/vln_words.h"
#include "scenes/game_services.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

// Builds the Khmer and the English game scene on a headless host and checks what they hold. Build
// loads a scene without running a frame, so the lookups, fonts and bounds read after it are those
// the scene itself brings. The tests about tiles, the start panel and the ice effect go through
// the fixture's Open and StartPlaying instead and act by taps. All of them share the fixture's
// host, player and round; Build replaces the host, so object pointers kept from an earlier scene
// must not be used after it.
constexpr float HALF_WIDTH = platform::CANVAS_WIDTH / 2;
constexpr float HALF_HEIGHT = platform::CANVAS_HEIGHT / 2;

class GameSceneTest : public RoundTest {
  protected:
    // Opens the scene without running a frame: what the scene itself carries.
    void Build(bool khmer) {
        // The old host has to be gone before the next is made. With the assignment alone, the new
        // host would be constructed first and both would be alive for a moment.
        player.reset();
        host.reset();
        host = std::make_unique<HeadlessHost>();
        GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        KRO_Locale::Set(khmer ? Locale::KM : Locale::EN);
        InstallGameServices();
        // One Khmer word of three letters, with an empty hint and no picture. It is set before the
        // scene loads because the round takes its list from here: the first test expects size 1
        // with no frame run, and the countdown test gets its 15 seconds from the three letters.
        GameSystem::Instance()->wordsWithHints = {{"kmn", "", nullptr}};
        RegisterAllScenes(host->engine());
        ASSERT_TRUE(host->engine().LoadSceneNow(khmer ? GAME_SCENE_KM : GAME_SCENE_EN));
        // Looked up anew on each call, since the controller belongs to the scene just loaded.
        round = GameObject::FindWithTag("GameController")->GetComponent<VLNGameController>();
    }
    // Compares the box around the object's centre with the canvas edges, allowing half a unit for
    // rounding. Size is multiplied by the full scale, and fabs keeps a mirrored object's width
    // positive. An object of width 200 at scale 0.5 has hw = 50, so its centre may lie at most
    // HALF_WIDTH - 49.5 from the middle.
    static bool Inside(const GameObject& o) {
        Vec3 c = o.position();
        Vec3 s = o.lossyScale();
        float hw = std::fabs(o.transform().size.x * s.x) / 2,
              hh = std::fabs(o.transform().size.y * s.y) / 2;
        return c.x - hw >= -HALF_WIDTH - 0.5f && c.x + hw <= HALF_WIDTH + 0.5f &&
               c.y - hh >= -HALF_HEIGHT - 0.5f && c.y + hh <= HALF_HEIGHT + 0.5f;
    }
    // Two boxes overlap when their centres are closer than half the sum of their sizes on both
    // axes. Touching edges don't count: two pieces 100 wide whose centres are 100 apart give 200 <
    // 200, which is false. Unlike Inside, this leaves scale out.
    static bool Overlap(const GameObject& a, const GameObject& b) {
        Vec3 p = a.position(), q = b.position();
        return std::fabs(p.x - q.x) * 2 < a.transform().size.x + b.transform().size.x &&
               std::fabs(p.y - q.y) * 2 < a.transform().size.y + b.transform().size.y;
    }
};

// Builds each language in turn and reads everything before the first frame, so an element that a
// component would only create at run time counts as absent. Lookups use EXPECT to report each
// absent path, and ASSERT where the pointer is used next.
TEST_F(GameSceneTest, CarriesEveryElementTheRoundLooksUp) {
    const std::vector<std::string> both = {"ScoreText",
                                           "LevelText",
                                           "LettersGrid",
                                           "LettersGrid/Letter",
                                           "LettersGrid/Letter/Text",
                                           "TimerIcon",
                                           "TimerIcon/Bar",
                                           "TimerIcon/Text",
                                           "TimerIcon/ImageIceCover",
                                           "TimeBonusText",
                                           "MedalIcon",
                                           "MedalIcon/Text",
                                           "Cursor",
                                           "ImageHint",
                                           "ButtonHint",
                                           "ButtonPauseTimer",
                                           "ButtonJoker",
                                           "StartCanvas/ButtonStart"};
    for (bool khmer : {true, false}) {
        Build(khmer);
        SCOPED_TRACE(khmer ? "CS_Game" : "CS_Game_En");
        for (const std::string& path : both) EXPECT_NE(GameObject::Find(path), nullptr) << path;
        // Comparing the two booleans checks both directions: the text hint has to exist in English
        // and has to be absent in Khmer.
        EXPECT_EQ(GameObject::Find("TextHint") != nullptr, !khmer);
        EXPECT_EQ(GameObject::Find("ButtonAnswer") != nullptr, !khmer);  // only beside a text hint

        GameObject* sound = GameObject::FindWithTag("Sound");
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound->GetComponent<AudioSource>(), nullptr);
        EXPECT_NE(EventSystem::current(), nullptr);
        EXPECT_NE(GameObject::Find("AdManager"), nullptr);
        EXPECT_NE(GameObject::Find("LettersGrid")->GetComponent<GridLayout>(), nullptr);
        auto* words = round->gameObject()->GetComponent<Velunor::VLNWords>();
        ASSERT_NE(words, nullptr);
        EXPECT_FALSE(words->words.empty());
        EXPECT_EQ(round->wordsWithHints->size(), 1u);  // copied from the app context

        // The panels are reached through the round's own fields and not by path, so this also
        // checks that the scene filled those fields in, whether or not a panel is active.
        for (GameObject* panel :
             {round->startCanvas, round->pauseCanvas, round->gameOverCanvas, round->victoryCanvas,
              round->canvasVideoTimerBooster, round->canvasVideoHandBooster,
              round->canvasVideoGiftBooster, round->videoGiftButton, round->starBurst,
              round->iceExplostionPrefabs})
            EXPECT_NE(panel, nullptr);
        EXPECT_NE(round->gameOverCanvas->FindChild("ScoreTexts/TextScore"), nullptr);
        EXPECT_NE(round->victoryCanvas->FindChild("TextScore"), nullptr);
        for (GameObject* offer : {round->canvasVideoTimerBooster, round->canvasVideoHandBooster,
                                  round->canvasVideoGiftBooster}) {
            EXPECT_NE(offer->FindChild("Card/ButtonWatch"), nullptr);
            EXPECT_NE(offer->FindChild("Card/ButtonClose"), nullptr);
        }

        // Collects the clip names; a set drops repeats, so its size tells whether two sounds share
        // one clip.
        std::set<std::string> clips;
        for (const AudioClipRef& clip :
             {round->soundSelect, round->soundCorrect, round->soundSwap, round->soundTimeUp,
              round->soundLevelUp, round->soundGameOver, round->soundVictory,
              round->soundIceBreak}) {
            ASSERT_NE(clip, nullptr);
            EXPECT_GT(clip->length(), 0.02f);
            EXPECT_LT(clip->length(), 1.5f);
            // ASSERT stops at the first sample beyond full scale; EXPECT would print a failure for
            // each bad sample of a clip.
            for (float s : clip->samples) ASSERT_LE(std::fabs(s), 1.0f);
            clips.insert(clip->name);
        }
        // Eight fields must give eight names. One clip used for two sounds would leave seven.
        EXPECT_EQ(clips.size(), 8u);

        auto* animation = GameObject::Find("LettersGrid/Letter")->GetComponent<Animation>();
        ASSERT_NE(animation, nullptr);
        // A clip the animation lacks counts as length 0, so it fails the same check as an empty
        // one.
        for (const char* clip : {"LetterIdle", "LetterSelect", "LetterCorrect", "LetterSpawn"})
            EXPECT_GT(animation->GetClipLength(clip).value_or(0), 0) << clip;
        EXPECT_EQ(GameObject::Find("LettersGrid/Letter/Text")->GetComponent<Label>()->font,
                  khmer ? FontRole::LegacyKhmer : FontRole::Ui);
        EXPECT_EQ(round->victoryCanvas->FindChild("TextScore")->GetComponent<Label>()->font,
                  khmer ? FontRole::LegacyKhmer : FontRole::Ui);
    }
}

TEST_F(GameSceneTest, EverythingLiesOnThePortraitCanvas) {
    for (bool khmer : {true, false}) {
        Build(khmer);
        for (GameObject* o : host->engine().AllObjects()) {
            // Measures only objects that belong to this scene and have a Graphic; plain nodes have
            // no picture that could stick out.
            if (o->keptAcrossScenes() || !o->GetComponent<Graphic>()) continue;
            EXPECT_TRUE(Inside(*o)) << o->Path() << (khmer ? " (Khmer)" : " (English)");
        }
    }
}

TEST_F(GameSceneTest, TheKhmerGameSpeaksKhmerOnEveryPanel) {
    // Key names stay as printed on the keys; everything else a Khmer player reads is Khmer.
    Build(true);
    for (GameObject* o : host->engine().AllObjects()) {
        auto* label = o->GetComponent<Label>();
        // Text in a legacy Khmer font is stored as Latin codes, like the word "kmn" above, so a
        // search for Latin letters would wrongly report it. Icon glyphs are no text to read.
        if (!label || label->font == FontRole::Icon || label->font == FontRole::LegacyKhmer)
            continue;
        // Works on a copy, so that a failure still prints the label's whole text after the key
        // names are cut out.
        std::string text = label->text();
        for (const char* key : {"Enter", "Esc"})
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
                text.erase(at, std::string(key).size());
        bool latin = false;
        // Looks for ASCII letters only. The bytes of Khmer characters in UTF-8 all lie above that
        // range and never match.
        for (char c : text) latin = latin || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_FALSE(latin) << o->Path() << ": " << label->text();
        // Digits, spaces and the signs + - : may stand in another font, so "+5" passes in any; a
        // text with anything else in it needs the Unicode Khmer font.
        if (!text.empty() && text.find_first_not_of(" 0123456789+-:") != std::string::npos) {
            EXPECT_EQ(label->font, FontRole::UnicodeKhmer) << o->Path() << ": " << label->text();
        }
    }
}

TEST_F(GameSceneTest, TwelvePiecesFitInTwoRowsClearOfTheOtherControls) {
    for (bool khmer : {true, false}) {
        // Twelve different letters in either language, each of which becomes a tile of its own.
        Open({.khmer = khmer, .words = {khmer ? "bcdfghjklmnp" : "ABCDEFGHIJKL"}});
        StartPlaying();
        std::vector<GameObject*> tiles = Tiles();
        ASSERT_EQ(tiles.size(), 12u);
        // Holds the exact heights, so tiles of one row must agree to the last bit: a tile a hair
        // off would count as a third row.
        std::set<float> rows;
        for (GameObject* t : tiles) {
            EXPECT_TRUE(Inside(*t));
            rows.insert(t->position().y);
            // Hidden controls are included, so a tile may not take the place of a control that is
            // inactive at this moment.
            for (const char* other :
                 {"TimerIcon", "ButtonJoker", "ButtonPauseTimer", "ButtonHint", "LevelText"})
                EXPECT_FALSE(Overlap(*t, *GameObject::FindIncludingInactive(other))) << other;
            EXPECT_TRUE(host->Tap(t)) << "a tile must be reachable by a tap";
            // Each tile's hand is its own, not the template's.
            EXPECT_EQ(t->GetComponent<KRO_Letter>()->imageHand->gameObject()->parent(), t);
        }
        EXPECT_EQ(rows.size(), 2u);
    }
}

TEST_F(GameSceneTest, StartPanelCoversTheBoardUntilItsButtonIsTapped) {
    Open({.khmer = false, .words = {"CAT"}});
    // The panel lies over the tiles, so this tap must not reach one. After the start button the
    // panel is gone and game time runs at its normal rate.
    EXPECT_FALSE(host->Tap(Tiles()[0]));
    ASSERT_TRUE(player->TapStart());
    EXPECT_FALSE(Shown("StartCanvas"));
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
}

TEST_F(GameSceneTest, EnglishCountdownIsADesignValueAndKhmerWorksItsOut) {
    Build(false);
    EXPECT_FLOAT_EQ(round->time, Velunor::countdown::EnglishRoundSeconds());
    EXPECT_EQ(round->mainMenuLevelName, "CS_StartMenu_En");
    Build(true);
    EXPECT_EQ(round->mainMenuLevelName, "CS_StartMenu");
    // Build runs no frame, and the Khmer countdown is only worked out once the round runs; the
    // English one could be read straight after the build.
    host->RunFrames(1);
    EXPECT_FLOAT_EQ(round->time, 15);  // 5 s for each of the first word's three letters
}

TEST_F(GameSceneTest, IceEffectAppearsWhereTheCountdownIs) {
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 1});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    host->RunSeconds(15.1f);
    GameObject* effect = nullptr;
    // Searches the active top-level objects only, so an inactive object of the same name is not
    // taken for the effect.
    for (GameObject* o : host->engine().Roots())
        if (o->name() == "IceExplosion" && o->activeSelf()) effect = o;
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->position().x, GameObject::Find("TimerIcon")->position().x);
    EXPECT_FLOAT_EQ(effect->position().y, GameObject::Find("TimerIcon")->position().y);
}

}  // namespace
