// The start menu's navigation: the exit confirmation, the two screens and the English play
// button.

#include <string>

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "platform/services/toast.h"
#include "platform/text/utf8.h"
#include "platform/ui/audio.h"
#include "screens/navigation_controller.h"
#include "test_support.h"

using namespace platform;
using namespace menu_tests;

namespace {

class NavigationTest : public ::testing::Test {
  protected:
    // Toasts are recorded outside the host, so those of an earlier test would otherwise be counted
    // here.
    void SetUp() override { ToastPlugin::ClearShown(); }

    // A menu with both screens and a sound; the main menu shown, the level map hidden.
    KRO_NavigationController* MakeMenu() {
        // Needs a live host, as it creates game objects. The controller's fields are filled before
        // a frame runs; tests that call this directly then run one frame before they use the menu.
        menu = GameObject::Create("CanvasMenu");
        level = GameObject::Create("CanvasLevel");
        level->SetActive(false);
        sound = GameObject::Create("Sound");
        sound->AddComponent<AudioSource>();
        auto* nav = GameObject::Create("Navigation")->AddComponent<KRO_NavigationController>();
        nav->CanvasMenu = menu;
        nav->CanvasLevel = level;
        nav->soundSource = sound;
        auto clip = std::make_shared<AudioClip>();
        clip->name = "Swoosh";
        nav->soundLoad = clip;
        return nav;
    }

    // Lives as long as the test, so progress is loaded from and stored in a temporary folder.
    testing_support::TempDataFolder data;
    // These three point at the objects of the latest MakeMenu call and do not own them. Loading
    // the scene again replaces them.
    GameObject* menu = nullptr;
    GameObject* level = nullptr;
    GameObject* sound = nullptr;
};

int ExitToasts() {
    int n = 0;
    // The comparison adds 1 or 0. A toast with the right text but another duration does not count.
    for (const ToastMessage& t : ToastPlugin::Shown())
        n += t.text == KRO_NavigationController::EXIT_TOAST_TEXT &&
             t.duration == ToastDuration::Short;
    return n;
}

TEST_F(NavigationTest, SecondBackPressQuitsOnlyWithinThreeSeconds) {
    struct Case {
        float gap;
        bool quits;
        int toasts;
    };
    // The window counts from the frame of the first press (1/60 s): a gap of 2.95 s ends just
    // inside it, a gap of 3 s just past its end.
    for (const Case& c :
         {Case{1.0f, true, 1}, Case{2.95f, true, 1}, Case{3.0f, false, 2}, Case{4.0f, false, 2}}) {
        // Each case gets a cleared toast list and its own host, so a quit request from one case
        // cannot leak into the next.
        SCOPED_TRACE(c.gap);
        ToastPlugin::ClearShown();
        HeadlessHost host;
        StartContext(Locale::KM);
        MakeMenu();
        host.RunFrames(1);
        host.PressKey(Key::Escape);
        EXPECT_EQ(ExitToasts(), 1);
        EXPECT_FALSE(host.engine().quitRequested());
        // Fatal, since back() on an empty list is undefined.
        ASSERT_FALSE(ToastPlugin::Shown().empty());
        // "Press again to close", the same Khmer text in both languages.
        EXPECT_EQ(text::DecodeUtf8(ToastPlugin::Shown().back().text),
                  U"\u1785\u17BB\u1785\u1798\u17D2\u178F\u1784\u1791\u17C0\u178F\u178A\u17BE"
                  U"\u1798\u17D2\u1794\u17B8\u1794\u17B7\u1791");
        host.RunSeconds(c.gap);
        host.PressKey(Key::Escape);
        // A second press in time quits and shows no new toast. One that comes late acts as a first
        // press again: no quit, and a second toast.
        EXPECT_EQ(host.engine().quitRequested(), c.quits);
        EXPECT_EQ(ExitToasts(), c.toasts);
    }
}

TEST_F(NavigationTest, PausedTimeKeepsTheExitWindowOpen) {
    HeadlessHost host;
    StartContext(Locale::EN);
    MakeMenu();
    host.RunFrames(1);
    // With game time stopped, 10 seconds of frames do not use up the three-second window. A window
    // measured in real time would have closed, and the second press would show another toast.
    Time::SetTimeScale(0);
    host.PressKey(Key::Escape);
    host.RunSeconds(10);
    host.PressKey(Key::Escape);
    EXPECT_TRUE(host.engine().quitRequested());
    EXPECT_EQ(ExitToasts(), 1);
}

TEST_F(NavigationTest, ComingBackFromARoundOpensTheLevelMapOnce) {
    HeadlessHost host;
    // The builder runs on each load, so menu and level name the new objects after every
    // LoadSceneNow.
    host.engine().RegisterScene("Menu", [this](Scene&) { MakeMenu(); });
    GameSystem* context = StartContext(Locale::KM);
    // Set before the scene is loaded, because the new controller has acted on it by the end of its
    // first frame. It clears the flag as well, which is why the second load below shows the main
    // menu.
    context->backFromGamePlay = true;
    host.engine().LoadSceneNow("Menu");
    host.RunFrames(1);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(level->activeSelf());
    EXPECT_FALSE(context->backFromGamePlay);

    host.engine().LoadSceneNow("Menu");
    host.RunFrames(1);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FALSE(level->activeSelf());
}

TEST_F(NavigationTest, SwitchingScreensPlaysTheSound) {
    HeadlessHost host;
    StartContext(Locale::KM);
    KRO_NavigationController* nav = MakeMenu();
    host.RunFrames(1);
    nav->ShowLevelSelection();
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(level->activeSelf());
    nav->HideLevelSelection();
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FALSE(level->activeSelf());
    EXPECT_EQ(host.OneShotClips(), (std::vector<std::string>{"Swoosh", "Swoosh"}));

    // Without a source the switch still happens, silently.
    nav->soundSource = nullptr;
    nav->ShowLevelSelection();
    EXPECT_TRUE(level->activeSelf());
    // Still the two clips from before, so the third switch played nothing.
    EXPECT_EQ(host.OneShotClips().size(), 2u);
}

TEST_F(NavigationTest, EnglishPlayStartsTheUnlockedLevelAfterAFifthOfASecond) {
    for (int unlocked : {0, 7}) {  // 0: nothing stored
        SCOPED_TRACE(unlocked);
        testing_support::TempDataFolder fresh;  // same folder as the fixture's, emptied per case
        // Runs before this case's host exists, because StoreProgress creates a host of its own.
        // For 0 no file is written and level 1 is expected.
        if (unlocked) StoreProgress(Locale::EN, unlocked);
        const int expected = unlocked ? unlocked : 1;

        HeadlessHost host;
        RegisterStubScene(host.engine(), "CS_Game_En");
        GameSystem* context = StartContext(Locale::EN);
        // A level that neither case expects, so the check below passes only if the button sets the
        // level itself.
        context->currentLevel = 99;
        KRO_NavigationController* nav = MakeMenu();
        host.RunFrames(1);
        // Half speed going in shows that the button puts the time scale back to 1.
        Time::SetTimeScale(0.5f);
        nav->SelectButtonLevel();
        EXPECT_EQ(Time::TimeScale(), 1);
        EXPECT_EQ(context->currentLevel, expected);
        ASSERT_EQ(context->wordsWithHints.size(), 10u);
        // Level L takes entries eg(10·L−10) to eg(10·L−1); the set holds their words.
        const std::string firstKey = "eg" + std::to_string(10 * expected - 10);
        // Level 7 starts at "eg60" and level 1 at "eg0". at() throws when the key is not there.
        const std::string firstWord = context->dictionaryWordResource.at(firstKey).def;
        bool found = false;
        // Looks through the whole set, so the words may come in any order.
        for (const auto& w : context->wordsWithHints) found |= w.textHint == firstWord;
        EXPECT_TRUE(found);

        auto t = SecondsUntil(host, [] { return ActiveScene() == "CS_Game_En"; });
        ASSERT_TRUE(t);
        // The scene is checked between frames, so the change may be seen up to one frame (1/60 s)
        // away from 0.2 s.
        EXPECT_NEAR(*t, 0.2, 1.0 / 60 + 1e-3);
    }
}

}  // namespace
