// Word check, points, round levels, and the two ends of a round.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/picture.h"
#include "platform/store/player_prefs.h"
#include "round_fixture.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

// The tests play whole rounds through the fixture's player and then check three places: the
// round's own fields, what the canvases show, and what was saved. Most waits run until a state or
// canvas appears, since clearing a word and stepping a level take game time.
class ProgressionTest : public RoundTest {
  protected:
    // Gives every word of the round a picture hint (the level loaders never do; a scene may).
    static void WithPictureHints(VLNGameController& c) {
        // One picture is shared by all words, which is enough because these tests check only
        // whether it is shown.
        auto picture = std::make_shared<Picture>();
        for (auto& w : *c.wordsWithHints) w.imageHint = picture;
    }
    // Returns the first n words of a fixed list of twelve, so n must be from 0 to 12. Equal
    // lengths keep the time bonus the same, whichever word ends a level.
    std::vector<std::string> ThreeLetterWords(int n) {
        const char* all[] = {"CAT", "DOG", "COW", "PIG", "HEN", "OWL",
                             "RAT", "BEE", "ANT", "FOX", "YAK", "ELK"};
        return std::vector<std::string>(all, all + n);
    }
};

// A word pays 100 × round level, times 0.5 after a hint. With two words a level that makes 100 +
// 100, then 0.5 × 200 = 100 and a full 200, which is 500 in all.
TEST_F(ProgressionTest, PointsGrowWithTheRoundLevelAndHalveWithAHint) {
    Open({.khmer = true, .words = {"kmn", "ksv", "kPb", "ktl"}}, [](VLNGameController& c) {
        c.wordsPerLevel = 2;
        WithPictureHints(c);
    });
    StartPlaying();
    EXPECT_TRUE(Shown("ButtonHint"));  // a picture hint is offered, not shown
    EXPECT_FALSE(Shown("ImageHint"));
    SolveWords(2);
    EXPECT_FLOAT_EQ(round->score, 200);
    // The new level is checked once the third word is up, after the level step has run.
    ASSERT_TRUE(player->WaitForWord(5));
    EXPECT_EQ(round->currentLevel, 2);
    ASSERT_TRUE(Tap("ButtonHint"));
    EXPECT_TRUE(Shown("ImageHint"));
    SolveWord();
    EXPECT_FLOAT_EQ(round->score, 300);  // 0.5 × 100 × 2
    ASSERT_TRUE(player->WaitForWord(5));
    EXPECT_FALSE(Shown("ImageHint"));  // hidden again for the next word
    SolveWord();
    EXPECT_FLOAT_EQ(round->score, 500);  // no hint: 100 × 2
}

// No wordsPerLevel is set, so a step comes after every fifth word. The tenth word completes a
// level and the round together and must still give one step, not two.
TEST_F(ProgressionTest, TenWordsMakeOneLevelStepAtTheEndThenVictory) {
    Open({.khmer = false, .words = ThreeLetterWords(10)});
    StartPlaying();
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(player->WaitForWord(10));
        EXPECT_EQ(LabelText("ScoreText"), std::to_string(n));
        SolveWord();
        if (n == 5) {
            // The step runs between the fifth and sixth words, so its sound and level are checked
            // when the sixth is there.
            ASSERT_TRUE(player->WaitForWord(10));
            EXPECT_EQ(CountSound("LevelUp"), 1);
            EXPECT_EQ(round->currentLevel, 2);
        }
    }
    EXPECT_EQ(LabelText("ScoreText"), "10");  // never above the number of words
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    EXPECT_EQ(CountSound("LevelUp"), 2);  // the step after the tenth word, then the victory
    EXPECT_EQ(round->currentLevel, 3);
    EXPECT_TRUE(Shown("TimeBonusText"));
    // The bonus is three seconds for each letter of the word just solved: 3 × 3 = 9.
    EXPECT_EQ(LabelText("TimeBonusText"), "+9");
    EXPECT_EQ(CountSound("Victory"), 1);
    // Five words at 100 and five at 200 make 500 + 1000.
    EXPECT_FLOAT_EQ(round->score, 1500);
    EXPECT_EQ(LabelText("VictoryCanvas/TextScore"), "YOU GOT GOLDEN MEDAL FOR STAGE 1");
    // Stage 1 was the newest one open, so winning it opens stage 2 and adds the medal.
    EXPECT_EQ(Progress().levelUnlockIndex, 2);
    EXPECT_FLOAT_EQ(Progress().totalMedal, 1);
    EXPECT_FLOAT_EQ(Progress().highScore, 1500);
    // The best score is kept twice: in the progress store and under a preference key for this
    // language.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("CS_Game_EnHighScore"), 1500);
    EXPECT_TRUE(std::filesystem::exists(data.File("saveddata_dictionary_EN.gd")));
}

// Seven is no multiple of five: the first step comes after word five, and the unfinished second
// level still gets one before the victory.
TEST_F(ProgressionTest, SevenWordsMakeALevelStepBeforeTheVictory) {
    Open({.khmer = false, .words = ThreeLetterWords(7)});
    StartPlaying();
    SolveWords(7);
    // Read right after the last word is solved, while the clock still runs. The margin of 7 allows
    // up to 2 s to pass before the 9 s are added.
    float beforeStep = round->timeLeft;
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    EXPECT_EQ(CountSound("LevelUp"), 2);
    EXPECT_EQ(round->currentLevel, 3);
    EXPECT_GT(round->timeLeft,
              beforeStep + 7);  // the step's 9 s, less the clearing of the last word
    EXPECT_FALSE(round->timeRunning);
}

// The bonus belongs to the solved word "kmnv" with its four letters; the next word has three and
// would have given 9.
TEST_F(ProgressionTest, LevelStepAddsTimeAndHoldsTheCountdown) {
    Open({.khmer = true, .words = {"kmnv", "ksv", "kPb", "kmn"}},
         [](VLNGameController& c) { c.wordsPerLevel = 1; });
    StartPlaying();
    SolveWord();
    ASSERT_TRUE(
        host->RunUntil([this] { return round->timeBonusText->gameObject()->activeSelf(); }, 2));
    EXPECT_EQ(LabelText("TimeBonusText"), "+\u17E1\u17E2");  // 3 × 4 in Khmer digits
    EXPECT_FALSE(round->timeRunning);
    // The hold is sampled for just 0.1 s, to stay within the time the bonus text is up.
    float held = round->timeLeft;
    host->RunSeconds(0.1f);
    EXPECT_FLOAT_EQ(round->timeLeft, held);
}

TEST_F(ProgressionTest, ReplayingAnOlderStageSavesButAddsNoMedal) {
    Open({.khmer = true, .words = {"kmn"}, .stage = 3});
    // Set after Open and above the stage played, which makes this win a replay.
    Progress().levelUnlockIndex = 5;
    StartPlaying();
    SolveWord();
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    EXPECT_EQ(LabelText("VictoryCanvas/TextScore"), "TYl)anBanmassMrab;kMritTI3");
    EXPECT_EQ(Progress().levelUnlockIndex, 5);
    EXPECT_FLOAT_EQ(Progress().totalMedal, 0);
    // The better score is kept even though the replay opens no stage and earns no medal.
    EXPECT_FLOAT_EQ(Progress().highScore, 100);
    EXPECT_TRUE(std::filesystem::exists(data.File("saveddata_dictionary_KM.gd")));
}

TEST_F(ProgressionTest, KhmerGameOverShowsThePointsAndKeepsTheBest) {
    Open({.khmer = true, .words = {"km", "kmnvsPbgtl"}});
    StartPlaying();
    SolveWord();
    // 10 s for two letters, then the second word's own 2 s and 1 s a letter.
    ASSERT_TRUE(host->RunUntil([this] { return round->isGameOver; }, 40));
    EXPECT_EQ(CountSound("TimeUp"), 1);
    // The game is already over, but its canvas follows about half a second later; the 0.6 s run
    // below covers that gap.
    EXPECT_FALSE(Shown("GameOverCanvas"));
    host->RunSeconds(0.6f);
    EXPECT_TRUE(Shown("GameOverCanvas"));
    EXPECT_EQ(LabelText("GameOverCanvas/ScoreTexts/TextScore"), "Bin\u00DE\u00FA 100");
    EXPECT_EQ(CountSound("GameOver"), 1);
    // Checked again after the canvas came up: the time-up sound must not repeat while the round
    // stays over.
    EXPECT_EQ(CountSound("TimeUp"), 1);
    // Khmer has a key of its own here, separate from the English best score.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("CS_GameHighScore"), 100);
    EXPECT_EQ(Progress().levelUnlockIndex, 1);  // only a victory changes the progress
}

TEST_F(ProgressionTest, EnglishGameOverKeepsItsTextAndAnEqualScoreIsNoNewBest) {
    Open({.khmer = false, .words = {"CAT", "ELEPHANT"}}, [](VLNGameController& c) { c.time = 3; });
    // The best score is set in the store and in the round, because the round compares against a
    // field of its own.
    Progress().highScore = 100;
    round->highScore = 100;
    StartPlaying();
    SolveWord();
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("GameOverCanvas") != nullptr; }, 5));
    EXPECT_EQ(LabelText("GameOverCanvas/ScoreTexts/TextScore"), "TIME IS UP");
    // The round also ends on 100, and a best score must be beaten to be written. The Khmer test
    // above writes its 100 because the best was 0.
    EXPECT_FALSE(PlayerPrefs::HasKey("CS_Game_EnHighScore"));
}

TEST_F(ProgressionTest, AfterTheEndConfirmReplaysAndCancelLeaves) {
    // An empty scene gives the way out somewhere to go. It is registered after Open, since it goes
    // through the host.
    auto menu = [this] { host->engine().RegisterScene("CS_StartMenu_En", [](Scene&) {}); };
    Open({.khmer = false, .words = {"CAT"}});
    menu();
    StartPlaying();
    SolveWord();
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    host->PressKey(Key::Escape);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "CS_StartMenu_En");
    // Leaving must restore the normal time scale, or the next scene would run at the ended round's
    // speed.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);

    Open({.khmer = false, .words = {"CAT"}});
    StartPlaying();
    SolveWord();
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    // Makes sure the old score is not 0, as the check for a fresh round relies on that difference.
    ASSERT_GT(round->score, 0);
    host->PressKey(Key::Return);
    // A fresh round (the ended one is freed: its address may well be reused, so the new one
    // is told by its state).
    auto* again = GameObject::FindWithTag("GameController")->GetComponent<VLNGameController>();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "CS_Game_En");
    EXPECT_FLOAT_EQ(again->score, 0);
    EXPECT_FALSE(again->isGameOver);
    EXPECT_FALSE(Shown("VictoryCanvas"));
    EXPECT_TRUE(Shown("StartCanvas"));
}

TEST_F(ProgressionTest, TimeRunningOutWhileTheLastWordClearsStillEndsInVictory) {
    // A time of 60 s keeps the clock from running out by itself before it is cut short below.
    Open({.khmer = false, .words = {"CAT"}}, [](VLNGameController& c) { c.time = 60; });
    StartPlaying();
    SolveWord();
    round->timeLeft = 0.05f;  // the countdown ends while the solved word plays its clip
    ASSERT_TRUE(host->RunUntil([this] { return round->isGameOver; }, 2));
    // The round is already marked as over, and the victory must still follow because no words are
    // left.
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    // The win is also recorded: stage 2 opens just as after a victory with time to spare.
    EXPECT_EQ(Progress().levelUnlockIndex, 2);
}

}  // namespace
