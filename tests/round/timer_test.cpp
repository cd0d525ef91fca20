// The countdown and its display, the ice freeze, and pausing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/graphic.h"
#include "round_fixture.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

// Plays rounds on a headless host and checks the controller's clock, its display and the pause
// menu against simulated time. Each test calls Open with its words and booster counts, optionally
// adjusting the controller through a callback, and then StartPlaying to leave the start panel.
// From there it taps buttons or presses keys, runs the host for some seconds and reads the round's
// fields and the canvases shown. The host and the round come from the base fixture, so Open has to
// come before anything that uses them.
class TimerTest : public RoundTest {
  protected:
    // Counts the active root objects with the effect's name; each comparison adds 0 or 1. An
    // effect that was switched off but not destroyed does not count.
    int IceEffects() const {
        int n = 0;
        for (GameObject* o : host->engine().Roots())
            n += o->name() == "IceExplosion" && o->activeSelf();
        return n;
    }
};

TEST_F(TimerTest, DisplayRoundsHalvesToEvenAndTheBarStopsFull) {
    // A 20 second countdown sets the scale of the bar: 3.5 s left fills 3.5 / 20 = 0.175 of it.
    Open({.khmer = false, .words = {"CAT"}}, [](VLNGameController& c) { c.time = 20; });
    StartPlaying();
    round->timeRunning = false;  // hold the clock to read the display at set values
    struct Case {
        float left;
        const char* shown;
        float bar;
    };
    // 3.5 and 2.5 are both ties and go to the even neighbour, 4 and 2. With 26 s left the ratio
    // would be 1.3, so the bar stops at 1 while the text still shows 26.
    for (Case c : {Case{3.5f, "4", 0.175f}, Case{2.5f, "2", 0.125f}, Case{0.4f, "0", 0.02f},
                   Case{26, "26", 1}, Case{10, "10", 0.5f}}) {
        round->timeLeft = c.left;
        // One frame redraws the display from the value just set; the held clock takes nothing off
        // it.
        host->RunFrames(1);
        EXPECT_EQ(LabelText("TimerIcon/Text"), c.shown) << c.left;
        EXPECT_NEAR(round->timerBar->fillAmount(), c.bar, 1e-4f) << c.left;
    }
}

TEST_F(TimerTest, TimeUpSoundsOnceAndTheScreenFollowsHalfASecondLater) {
    // Nobody solves the word, so the 2 second countdown ends the round within the 3 seconds
    // allowed below.
    Open({.khmer = false, .words = {"ELEPHANT"}}, [](VLNGameController& c) { c.time = 2; });
    StartPlaying();
    ASSERT_TRUE(host->RunUntil([this] { return round->isGameOver; }, 3));
    double endedAt = GameTime();
    EXPECT_EQ(CountSound("TimeUp"), 1);
    ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("GameOverCanvas") != nullptr; }, 2));
    EXPECT_NEAR(GameTime() - endedAt, 0.5, 0.05);
    // A further second gives either sound the chance to repeat; both counts must still be 1.
    host->RunSeconds(1);
    EXPECT_EQ(CountSound("TimeUp"), 1);
    EXPECT_EQ(CountSound("GameOver"), 1);
}

TEST_F(TimerTest, IceBoosterFreezesTheCountdownForFifteenSeconds) {
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 2});
    StartPlaying();
    // A second of play first, so that the freeze starts from a countdown already under way.
    host->RunSeconds(1);
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    EXPECT_EQ(Progress().IceTimerBooster(), 1);
    EXPECT_TRUE(Shown("TimerIcon/ImageIceCover"));
    float frozen = round->timeLeft;

    host->RunSeconds(5);
    ASSERT_TRUE(Tap("ButtonPauseTimer"));  // a second press during a freeze does nothing
    EXPECT_EQ(Progress().IceTimerBooster(), 1);
    // 5 + 9.8 = 14.8 s since the first press, just short of fifteen: still frozen, and the ice has
    // not broken.
    host->RunSeconds(9.8f);
    EXPECT_FLOAT_EQ(round->timeLeft, frozen);
    EXPECT_EQ(CountSound("IceBreak"), 0);

    // Now 15.1 s after the first press. Had the second press restarted the freeze, the ice would
    // still hold here.
    host->RunSeconds(0.3f);
    EXPECT_EQ(CountSound("IceBreak"), 1);
    EXPECT_FALSE(Shown("TimerIcon/ImageIceCover"));
    EXPECT_EQ(IceEffects(), 1);
    host->RunSeconds(1);
    EXPECT_LT(round->timeLeft, frozen - 0.5f);  // running again
    EXPECT_EQ(IceEffects(), 0);                 // the effect cleaned up after itself
}

TEST_F(TimerTest, FreezeKeepsItsSecondsThroughALevelStep) {
    // With one word per level, solving the first word is enough to bring on the level step.
    Open({.khmer = false, .words = {"CAT", "DOG"}},
         [](VLNGameController& c) { c.wordsPerLevel = 1; });
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    SolveWord();
    ASSERT_TRUE(host->RunUntil([this] { return !round->timeRunning; }, 2));  // the level step
    // Read once the clock has stopped: the freeze must not use up its seconds while the countdown
    // is not running anyway.
    float counter = round->boosterPauseTimerCounter;
    host->RunSeconds(0.1f);
    EXPECT_FLOAT_EQ(round->boosterPauseTimerCounter, counter);
}

TEST_F(TimerTest, PauseKeyOpensThePauseMenuWhichOnlyItsButtonCloses) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    host->PressKey(Key::Escape);
    EXPECT_TRUE(Shown("PauseCanvas"));
    EXPECT_TRUE(round->isPaused);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0);
    EXPECT_FALSE(round->gameObject()->activeSelf());
    float left = round->timeLeft;
    host->PressKey(Key::Escape);  // the round is switched off: the key does nothing
    // The host goes on running frames at time scale 0, so an unchanged countdown shows that the
    // pause holds it.
    host->RunSeconds(1);
    EXPECT_TRUE(Shown("PauseCanvas"));
    EXPECT_FLOAT_EQ(round->timeLeft, left);

    ASSERT_TRUE(Tap("PauseCanvas/ButtonResume"));
    EXPECT_FALSE(Shown("PauseCanvas"));
    EXPECT_FALSE(round->isPaused);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    EXPECT_TRUE(round->gameObject()->activeSelf());
    host->RunSeconds(0.5f);
    EXPECT_LT(round->timeLeft, left);
}

TEST_F(TimerTest, PauseMenuHoldsARunningSwapWithoutLosingIt) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    std::vector<std::string> before = Board();
    ASSERT_TRUE(TapTile(0));
    ASSERT_TRUE(TapTile(1));
    // Pressed with no time run since the second tile, so the swap is still under way when the menu
    // opens.
    ASSERT_TRUE(Tap("ButtonPause"));
    host->RunSeconds(1);
    EXPECT_TRUE(round->isSwapping);
    ASSERT_TRUE(Tap("PauseCanvas/ButtonResume"));
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 2));
    // Tile 0 now shows what tile 1 held before: the swap was finished after the pause, not dropped
    // or undone.
    EXPECT_EQ(Board()[0], before[1]);
}

TEST_F(TimerTest, PauseKeyDoesNothingWhileAnOfferOrTheStartPanelIsShown) {
    // With no ice boosters left, the freeze button opens the video offer instead of freezing the
    // clock.
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 0});
    host->PressKey(Key::Escape);  // start panel: the round waits for its button
    EXPECT_TRUE(Shown("StartCanvas"));
    EXPECT_FALSE(Shown("PauseCanvas"));
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0);

    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    EXPECT_TRUE(Shown("CanvasVideoTimerBooster"));
    host->PressKey(Key::Escape);
    EXPECT_FALSE(Shown("PauseCanvas"));
    EXPECT_TRUE(round->gameObject()->activeSelf());
}

TEST_F(TimerTest, OfferPausesASecondAfterItOpensUnlessClosedBefore) {
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    ASSERT_TRUE(Shown("CanvasVideoTimerBooster"));
    // 0.9 s and then 1.1 s after opening lie on either side of the one second delay: time still
    // runs at the first and stands at the second.
    host->RunSeconds(0.9f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    host->RunSeconds(0.2f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0);
    ASSERT_TRUE(Tap("CanvasVideoTimerBooster/Card/ButtonClose"));
    EXPECT_FALSE(Shown("CanvasVideoTimerBooster"));
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);

    // Closed at once: the delayed pause finds no offer and leaves the round running.
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    ASSERT_TRUE(Tap("CanvasVideoTimerBooster/Card/ButtonClose"));
    // Longer than the one second delay, so a pause left over from the closed offer would have
    // struck by now.
    host->RunSeconds(1.5f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    EXPECT_FALSE(round->isPaused);
}

}  // namespace
