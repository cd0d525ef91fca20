// Panels block what lies under them, for taps and for keys alike: the language panel takes only
// its first press, and the arrows and Enter stay on the round's start panel, pause menu and offer
// panels while they are shown.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/ui/event_system.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"
#include "screens/menu_test_support.h"

using namespace platform;
using menu_tests::ActiveScene;

namespace {

const Key ARROWS[] = {Key::Down, Key::Down, Key::Left, Key::Down, Key::Right, Key::Right,
                      Key::Up,   Key::Up,   Key::Up,   Key::Left, Key::Left,  Key::Down};

bool Inside(const GameObject* object, const std::string& panel) {
    for (const GameObject* o = object; o; o = o->parent())
        if (o->name() == panel) return true;
    return false;
}

int Clicks(HeadlessHost& host) {
    int n = 0;
    for (const std::string& clip : host.OneShotClips()) n += clip == "Click";
    return n;
}

TEST(LanguagePanelTest, OnlyTheFirstPressCounts) {
    testing_support::TempDataFolder data;
    menu_tests::StoreProgress(Locale::EN, 3);
    menu_tests::StoreProgress(Locale::KM, 9);
    HeadlessHost host(0.01f);  // short frames: every press lands within the 0.1 s wait
    RegisterAllScenes(host.engine());
    ASSERT_TRUE(host.engine().LoadSceneNow(LOADING_SCENE));
    ASSERT_TRUE(host.RunUntil([] { return GameObject::Find("LanguagePanel") != nullptr; }, 5));

    ASSERT_TRUE(host.Tap("LanguagePanel/EnglishButton"));
    // Within the wait before the menu: the other button, by tap and by key.
    host.Tap("LanguagePanel/KhmerButton");
    EventSystem::current()->SetSelectedGameObject(GameObject::Find("LanguagePanel/KhmerButton"));
    host.PressButton("Submit");
    EXPECT_EQ(Clicks(host), 1);

    ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == START_MENU_SCENE_EN; }, 1));
    host.RunSeconds(1);
    EXPECT_EQ(ActiveScene(), START_MENU_SCENE_EN);
    EXPECT_FALSE(KRO_Locale::IsKm());
    EXPECT_EQ(KRO_SharedGameData::sharedGameData->levelUnlockIndex, 3);
    EXPECT_EQ(GameSystem::instance->currentLevel, 3);
}

class RoundPanelKeysTest : public round_testing::RoundTest {
  protected:
    GameObject* Selected() const { return round->eventSystem->currentSelectedGameObject(); }
    // Presses the arrows all around; the selection must never leave `panel`.
    void ArrowsStayOn(const std::string& panel) {
        for (Key key : ARROWS) {
            host->PressKey(key);
            GameObject* selected = Selected();
            ASSERT_TRUE(selected == nullptr || Inside(selected, panel))
                << "an arrow reached " << selected->Path();
        }
    }
};

TEST_F(RoundPanelKeysTest, TheStartPanelKeepsTheKeysUntilItsButtonIsPressed) {
    Open({.khmer = false, .words = {"WXYZ"}});
    ArrowsStayOn("StartCanvas");
    ASSERT_TRUE(Shown("StartCanvas"));
    ASSERT_TRUE(Inside(Selected(), "StartCanvas"));
    host->PressButton("Submit");
    EXPECT_FALSE(Shown("StartCanvas"));
    EXPECT_FALSE(round->isPaused);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
}

TEST_F(RoundPanelKeysTest, ThePauseMenuKeepsTheKeysFromTheBoostersUnderIt) {
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 2, .iceBoosters = 2});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPause"));
    ASSERT_TRUE(Shown("PauseCanvas"));
    ArrowsStayOn("PauseCanvas");
    EXPECT_TRUE(Shown("PauseCanvas"));
    EXPECT_EQ(Progress().HandBooster(), 2);
    EXPECT_EQ(Progress().IceTimerBooster(), 2);

    // Back in play, the arrows reach the boosters again.
    ASSERT_TRUE(Tap("PauseCanvas/ButtonResume"));
    EXPECT_FALSE(round->isPaused);
    const std::vector<std::string> bottomRow = {"ButtonJoker", "ButtonPauseTimer", "ButtonHint",
                                                "ButtonAnswer"};
    bool reached = false;
    for (int i = 0; i < 6 && !reached; ++i) {
        host->PressKey(Key::Down);
        reached = Selected() && std::find(bottomRow.begin(), bottomRow.end(), Selected()->name()) !=
                                    bottomRow.end();
    }
    EXPECT_TRUE(reached);
}

TEST_F(RoundPanelKeysTest, AnOfferPanelKeepsTheKeysAndEnterOnTheCoveredBoosterDoesNothing) {
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 0});
    StartPlaying();
    GameObject* hand = GameObject::Find("ButtonJoker");
    int handPresses = 0;
    hand->GetComponent<Button>()->onClick.Subscribe([&] { ++handPresses; });
    ASSERT_TRUE(Tap("ButtonJoker"));  // the tap also selects the button
    ASSERT_TRUE(Shown("CanvasVideoHandBooster"));
    ASSERT_EQ(Selected(), hand);
    host->RunSeconds(1.1f);
    ASSERT_TRUE(round->isPaused);

    host->PressButton("Submit");
    EXPECT_EQ(handPresses, 1);
    ArrowsStayOn("CanvasVideoHandBooster");
    ASSERT_TRUE(Inside(Selected(), "CanvasVideoHandBooster"));

    // The offer's own buttons work from the keys.
    for (int i = 0; i < 3 && Selected()->name() != "ButtonClose"; ++i) host->PressKey(Key::Right);
    ASSERT_EQ(Selected()->name(), "ButtonClose");
    host->PressButton("Submit");
    EXPECT_FALSE(Shown("CanvasVideoHandBooster"));
    EXPECT_FALSE(round->isPaused);
    EXPECT_EQ(handPresses, 1);
}

TEST_F(RoundPanelKeysTest, ASimulatedAdKeepsTheKeysAndTheBackKeyClosesIt) {
    ASSERT_EQ(ConfigureAdSimulation("viewer=stay"), "");
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 0});
    StartPlaying();
    host->RunSeconds(2);  // the videos load
    ASSERT_TRUE(Tap("ButtonJoker"));
    ASSERT_TRUE(Shown("CanvasVideoHandBooster"));
    host->RunSeconds(1.1f);
    ASSERT_TRUE(Tap("CanvasVideoHandBooster/Card/ButtonWatch"));
    ASSERT_TRUE(host->RunUntil([this] { return host->overlays().AdOnScreen(); }, 5));

    // Under the ad nothing hears a key: not the arrows, not Enter.
    GameObject* selected = Selected();
    for (Key key : {Key::Right, Key::Down, Key::Return}) {
        EXPECT_FALSE(host->KeyEvent(key, true));
        host->RunFrames(1);
        EXPECT_FALSE(host->KeyEvent(key, false));
        host->RunFrames(1);
    }
    EXPECT_EQ(Selected(), selected);
    EXPECT_TRUE(host->overlays().AdOnScreen());

    // The back key closes the ad, as on the phone, and does not go on to pause the round.
    host->PressKey(Key::Escape);
    EXPECT_FALSE(host->overlays().AdOnScreen());
    host->RunSeconds(1);
    EXPECT_FALSE(Shown("PauseCanvas"));
    EXPECT_EQ(Progress().HandBooster(), 0);  // closed before its end: no reward
}

}  // namespace
