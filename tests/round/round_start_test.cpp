// The round's start: the level label, the countdown worked out from the first word, the word
// sources, and scenes that lack what the round needs.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/debug.h"
#include "platform/ui/audio.h"
#include "round/vln_words.h"
#include "round_fixture.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

class RoundStartTest : public RoundTest {};

TEST_F(RoundStartTest, LevelLabelForEachLanguage) {
    auto prefix = [](VLNGameController& c) { c.levelNamePrefix = "Level"; };
    Open({.khmer = true, .words = {"kmn"}, .stage = 12}, prefix);
    EXPECT_EQ(LabelText("LevelText"), "Level\u17E1\u17E2");  // Khmer digits, no space
    Open({.khmer = false, .words = {"CAT"}, .stage = 12}, prefix);
    EXPECT_EQ(LabelText("LevelText"), "Level\n12");
}

TEST_F(RoundStartTest, KhmerCountdownComesFromTheFirstWord) {
    // Four counting letters: "a" and "u" are marks and do not count.
    Open({.khmer = true, .words = {"kamnvu", "kmnvkmnv"}});
    EXPECT_FLOAT_EQ(round->time, 20);
    EXPECT_FLOAT_EQ(round->timeLeft, 20);
    EXPECT_FLOAT_EQ(round->timeBonusPerLevel, 12);
    EXPECT_EQ(LabelText("TimerIcon/Text"), "20");
    // Behind the start panel nothing runs.
    host->RunSeconds(2);
    EXPECT_FLOAT_EQ(round->timeLeft, 20);
    StartPlaying();
    host->RunSeconds(1);
    EXPECT_LT(round->timeLeft, 19.5f);
}

TEST_F(RoundStartTest, EachLaterKhmerWordBringsItsOwnTimeAndLevelStepsStillAddTheirs) {
    // What the clock gains, frame by frame, until the word of `slot` is on the board.
    auto gainUntilWord = [this](int slot) {
        float gain = 0;
        float last = round->timeLeft;
        while (round->indexRunner < slot && !round->isGameOver) {
            host->RunFrames(1);
            if (round->timeLeft > last) gain += round->timeLeft - last;
            last = round->timeLeft;
        }
        return gain;
    };
    struct Case {
        bool khmer;
        std::vector<std::string> words;
        float second;  // the second word's gain: its own time
        float third;   // the third's: the level step (3 s a letter of the second) and its own
    };
    const Case cases[] = {
        {true, {"km", "kmnv", "bcd"}, 2 + 4, 3 * 4 + 2 + 3},
        {false, {"CAT", "DOGS", "EMU"}, 0, 3 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.khmer ? "Khmer" : "English");
        Open({.khmer = c.khmer, .words = c.words},
             [](VLNGameController& r) { r.wordsPerLevel = 2; });
        StartPlaying();
        const float dt = host->frameSeconds();
        if (c.khmer) {
            EXPECT_FLOAT_EQ(round->time, 10);  // the first word's budget, as before
        }
        SolveWord();
        EXPECT_NEAR(gainUntilWord(2), c.second, dt + 1e-3f);
        if (c.khmer) {
            // The bar measures what is on the clock for the new word.
            EXPECT_NEAR(round->time, round->timeLeft, dt + 1e-3f);
            host->RunFrames(1);
            EXPECT_GT(round->timerBar->fillAmount(), 0.99f);
        }
        ASSERT_TRUE(player->WaitForWord(5));
        SolveWord();
        EXPECT_NEAR(gainUntilWord(3), c.third, dt + 1e-3f);
        EXPECT_EQ(round->currentLevel, 2);
    }
}

// The window draws a Khmer tile's Unicode: its slice of the whole word's reading, not the tile
// read on its own ("B§" alone would read ឰ).
TEST_F(RoundStartTest, KhmerTilesShowTheirSliceOfTheWordsUnicode) {
    auto shown = [this] {
        std::map<std::string, std::string> texts;
        for (platform::GameObject* tile : Tiles())
            texts[Velunor::TileText(tile)] = Velunor::TileLabel(tile)->displayText;
        return texts;
    };
    Open({.khmer = true, .words = {"R)arB§"}});
    EXPECT_EQ(shown(),
              (std::map<std::string, std::string>{{"R)a", "ប្រា"}, {"r", "រ"}, {"B§", "ព្ធ"}}));
    // Tiles that cut a syllable apart cannot show their slice: each shows its own reading.
    Open({.khmer = true, .words = {"ekaM"}});
    EXPECT_EQ(shown(), (std::map<std::string, std::string>{{"eka", "កោ"}, {"M", "ំ"}}));
    EXPECT_TRUE(platform::Debug::Contains("cannot show their word's Unicode"));
    Open({.khmer = false, .words = {"CAT"}});
    EXPECT_EQ(shown(), (std::map<std::string, std::string>{{"C", ""}, {"A", ""}, {"T", ""}}));
}

TEST_F(RoundStartTest, EnglishCountdownIsTheScenesWhateverTheWords) {
    Open({.khmer = false, .words = {"ELEPHANT", "CAT"}}, [](VLNGameController& c) { c.time = 10; });
    EXPECT_FLOAT_EQ(round->timeLeft, 10);
    Open({.khmer = false, .words = {"CAT"}});
    EXPECT_FLOAT_EQ(round->timeLeft, Velunor::countdown::EnglishRoundSeconds());
}

TEST_F(RoundStartTest, WordSourceHandsOverCopiesOfTheContextsSet) {
    Open({.khmer = false, .words = {"CAT", "DOG"}});
    ASSERT_EQ(round->wordsWithHints->size(), 2u);
    EXPECT_EQ((*round->wordsWithHints)[0].textHint, "hint for CAT");  // English keeps the hints
    EXPECT_EQ(round->kroStringService, GameSystem::Instance()->kroStringService.get());
    EXPECT_EQ(round->khmer_characters, GameSystem::Instance()->khmer_characters);
    (*round->wordsWithHints)[0].word = "";
    EXPECT_EQ(GameSystem::Instance()->wordsWithHints[0].word, "CAT");

    Open({.khmer = true, .words = {"kmn"}});
    EXPECT_EQ((*round->wordsWithHints)[0].textHint, "");  // no text hint reaches a Khmer round
}

TEST_F(RoundStartTest, SceneWordListWithHintsAndItsRule) {
    host.reset();
    host = std::make_unique<HeadlessHost>();
    host->engine().RegisterScene("Listed", [](Scene&) {
        GameObject* object = GameObject::Create("GameController");
        object->AddComponent<VLNGameController>();
        auto* listed = object->AddComponent<Velunor::VLNWordsWithHints>();
        listed->wordsWithHints->push_back({"CAT", "a pet", nullptr});
        listed->showHintAtStart = true;
        listed->hintBonusLoss = 0.3f;
        object->AddComponent<Velunor::VLNWords>();  // its own list is empty: it hands over nothing
    });
    ASSERT_TRUE(host->engine().LoadSceneNow("Listed"));
    GameObject* object = GameObject::Find("GameController");
    auto* controller = object->GetComponent<VLNGameController>();
    auto* listed = object->GetComponent<Velunor::VLNWordsWithHints>();

    EXPECT_EQ(controller->wordsWithHints, listed->wordsWithHints);  // the same list, not a copy
    EXPECT_TRUE(controller->showHintAtStart);
    EXPECT_FLOAT_EQ(listed->hintBonusLoss, 1);  // a hint shown from the start costs nothing
    EXPECT_FLOAT_EQ(controller->hintBonusLoss, 1);

    listed->showHintAtStart = false;
    listed->hintBonusLoss = 7;
    listed->OnValidate();
    EXPECT_FLOAT_EQ(listed->hintBonusLoss, 1);  // kept within 0…1
}

TEST_F(RoundStartTest, EmptyWordListEndsTheRoundOnTheFirstFrame) {
    Open({.khmer = false, .words = {}});
    EXPECT_TRUE(round->isGameOver);
    EXPECT_EQ(CountSound("TimeUp"), 1);
    ASSERT_TRUE(player->TapStart());
    host->RunSeconds(0.6f);
    EXPECT_TRUE(Shown("GameOverCanvas"));
}

TEST_F(RoundStartTest, SceneWithoutGridOrSoundCannotStart) {
    host.reset();
    host = std::make_unique<HeadlessHost>();
    GameObject::Create("GameController")->AddComponent<VLNGameController>();
    host->RunFrames(2);
    EXPECT_TRUE(Debug::Contains("\"LettersGrid\""));

    host.reset();
    host = std::make_unique<HeadlessHost>();
    Debug::ClearLog();
    GameObject* grid = GameObject::Create("LettersGrid");
    GameObject::Create("Letter", grid);
    auto* controller = GameObject::Create("GameController")->AddComponent<VLNGameController>();
    controller->wordsWithHints->push_back({"CAT", "", nullptr});
    host->RunFrames(2);
    EXPECT_TRUE(Debug::Contains("tagged \"Sound\""));
    EXPECT_FALSE(controller->timeRunning);  // no word was laid out
}

}  // namespace
