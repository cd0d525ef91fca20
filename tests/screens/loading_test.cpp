// The loading screen: the dot rhythm, the language panel and what choosing a language sets up.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "platform/ui/graphic.h"
#include "screens/loading.h"
#include "test_support.h"

using namespace platform;
using namespace menu_tests;

namespace {

// The pointers refer to objects of the running engine, so a rig must not be used after its host is
// gone.
struct LoadingRig {
    KRO_Loading* loading = nullptr;
    GameObject* panel = nullptr;
    std::vector<GameObject*> dots;

    int Lit() const {
        int n = 0;
        for (GameObject* d : dots) n += d->activeSelf();
        return n;
    }
};

// The order of imageList is the order in which the dots light up, and rig.dots keeps the same
// order so tests can index it.
LoadingRig MakeLoading(int dotCount) {
    LoadingRig rig;
    rig.panel = GameObject::Create("LanguagePanel");
    rig.panel->SetActive(false);
    rig.loading = GameObject::Create("Loading")->AddComponent<KRO_Loading>();
    rig.loading->languageSelectPanel = rig.panel;
    for (int i = 0; i < dotCount; ++i) {
        GameObject* dot = GameObject::Create("Dot" + std::to_string(i + 1));
        rig.dots.push_back(dot);
        rig.loading->imageList.push_back(dot->AddComponent<Image>());
    }
    return rig;
}

// One frame of the 0.05 s host used below plus a millisecond for rounding. A beat of 0.4 s is
// eight such frames, and summed floats may push it one frame further.
constexpr double ONE_FRAME = 0.051;

class LoadingTest : public ::testing::Test {
  protected:
    testing_support::TempDataFolder data;
};

TEST_F(LoadingTest, DotsLightInTurnThenThePanelStaysWhileTheyCycle) {
    HeadlessHost host(0.05f);
    LoadingRig rig = MakeLoading(5);
    host.RunFrames(1);  // the scene starts
    EXPECT_EQ(rig.Lit(), 0);

    // Each wait starts where the last one ended, so a beat is measured by itself: dot 1 lights at
    // about 0.4 s, dot 5 at about 2 s.
    for (int k = 1; k <= 5; ++k) {
        auto t = SecondsUntil(host, [&] { return rig.dots[k - 1]->activeSelf(); });
        ASSERT_TRUE(t) << "dot " << k;
        EXPECT_NEAR(*t, 0.4, ONE_FRAME) << "dot " << k;
        EXPECT_EQ(rig.Lit(), k);
        EXPECT_FALSE(rig.panel->activeSelf());
    }
    // A sixth beat, at about 2.4 s, puts out all five dots together, and the panel opens in that
    // same step.
    auto dark = SecondsUntil(host, [&] { return rig.Lit() == 0; });
    ASSERT_TRUE(dark);
    EXPECT_NEAR(*dark, 0.4, ONE_FRAME);
    EXPECT_TRUE(rig.panel->activeSelf());
    EXPECT_EQ(rig.loading->roundToStart, 1);

    auto again = SecondsUntil(host, [&] { return rig.dots[0]->activeSelf(); });
    ASSERT_TRUE(again);
    EXPECT_NEAR(*again, 0.4, ONE_FRAME);
    EXPECT_TRUE(rig.panel->activeSelf());
}

// With nothing to light, the first beat already ends the round, so an empty list neither blocks
// the panel nor shows it at once.
TEST_F(LoadingTest, WithoutDotsThePanelShowsAfterOneBeat) {
    HeadlessHost host(0.05f);
    LoadingRig rig = MakeLoading(0);
    host.RunFrames(1);
    auto t = SecondsUntil(host, [&] { return rig.panel->activeSelf(); });
    ASSERT_TRUE(t);
    EXPECT_NEAR(*t, 0.4, ONE_FRAME);
}

// Language 1 is Khmer and 0 is English. In the first case English has level 4 stored and Khmer 7,
// so 7 is expected; in the second only Khmer has a file, so English starts at 1, and a 4 would
// have come from the wrong language.
TEST(LoadingLanguageTest, ChoosingALanguageLoadsItsProgressAndOpensItsMenu) {
    struct Case {
        int lang;
        const char* menu;
        int storedUnlock;  // 0: nothing stored for that language
        int expectedLevel;
    };
    const Case cases[] = {{1, "CS_StartMenu", 7, 7}, {0, "CS_StartMenu_En", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        testing_support::TempDataFolder data;  // a fresh folder per case
        // The other language's progress must not leak into this one.
        StoreProgress(c.lang == 1 ? Locale::EN : Locale::KM, 4);
        if (c.storedUnlock) StoreProgress(c.lang == 1 ? Locale::KM : Locale::EN, c.storedUnlock);

        HeadlessHost host;
        // Both menus exist, so opening the wrong one shows up as a wait that runs out, not as an
        // unknown scene.
        RegisterStubScene(host.engine(), "CS_StartMenu");
        RegisterStubScene(host.engine(), "CS_StartMenu_En");
        GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
        LoadingRig rig = MakeLoading(3);
        host.RunFrames(1);
        // StoreProgress made a context in its own engine; it has to be gone again, and the loading
        // screen must not make one before a language is chosen.
        EXPECT_EQ(GameSystem::instance, nullptr);
        EXPECT_EQ(KRO_SharedGameData::sharedGameData, nullptr);

        rig.loading->ChooseLanguage(c.lang);
        EXPECT_EQ(KRO_Locale::IsKm(), c.lang == 1);
        ASSERT_NE(GameSystem::instance, nullptr);
        // Checked before another frame runs: the progress is loaded within ChooseLanguage, ahead
        // of the menu that shows it.
        EXPECT_EQ(GameSystem::instance->currentLevel, c.expectedLevel);
        EXPECT_EQ(KRO_SharedGameData::sharedGameData->levelUnlockIndex, c.expectedLevel);

        auto t = SecondsUntil(host, [&] { return ActiveScene() == c.menu; });
        ASSERT_TRUE(t);
        EXPECT_NEAR(*t, 0.1, 1.0 / 60 + 1e-3);
        // The context has to survive the change of scene with its level intact.
        EXPECT_EQ(GameSystem::instance->currentLevel, c.expectedLevel);
    }
}

}  // namespace
