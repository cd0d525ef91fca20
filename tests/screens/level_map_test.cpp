// The level map's buttons and chapters, and the progress displays of the menus.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "platform/ui/audio.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "screens/level_map.h"
#include "screens/progress_badges.h"
#include "test_support.h"

using namespace platform;
using namespace menu_tests;

namespace {

// The helpers create game objects, so a test has to have its HeadlessHost running before it calls
// MakeChapter.
class LevelMapTest : public ::testing::Test {
  protected:
    // A chapter of level buttons laid out as the start menu lays them out, numbered from 1.
    GameObject* MakeChapter(int buttons, int chapterIndex = 1) {
        GameObject* chapter = GameObject::Create("Chapter");
        sound = GameObject::Create("Sound");
        sound->AddComponent<AudioSource>();
        auto click = std::make_shared<AudioClip>();
        // The name is what OneShotClips reports, so a test can tell that this clip was played.
        click->name = "Click";
        for (int i = 0; i < buttons; ++i) {
            GameObject* b = GameObject::Create("Level", chapter);
            // Centres are 300 apart and buttons 280 wide, which leaves a gap of 20, so a tap on
            // one button can't land on the next. Seven buttons run from -900 to 900, with the
            // fourth at 0.
            b->transform().localPosition = {static_cast<float>(i) * 300 - 900, 0, 0};
            b->transform().size = {280, 160};
            b->AddComponent<Image>();
            b->AddComponent<platform::Button>();
            GameObject::Create("Text", b)->AddComponent<Label>();
            GameObject* star = GameObject::Create("StarImage", b);
            // The star lies on top of its button; as a raycast target it would take the taps meant
            // for the button.
            star->AddComponent<Image>()->raycastTarget = false;
            // Starts hidden, so a star seen later was switched on by the level button's own code.
            star->SetActive(false);
            auto* ui = b->AddComponent<KRO_LevelUi>();
            ui->soundLoad = click;
            ui->soundSource = sound;
        }
        auto* controller = chapter->AddComponent<KRO_ChapterConroller>();
        controller->chapterIndex = chapterIndex;
        // Called after the loop because it numbers the children that exist by then. LevelButton
        // finds buttons by the names given here.
        controller->GiveNameToChildren();
        return chapter;
    }

    static GameObject* LevelButton(GameObject* chapter, int number) {
        return chapter->FindChild("Level" + std::to_string(number));
    }
    static bool Pressable(GameObject* b) {
        return b->GetComponent<platform::Button>()->IsInteractable();
    }
    static bool Star(GameObject* b) { return b->FindChild("StarImage")->activeSelf(); }
    static float Alpha(GameObject* b) { return b->GetComponent<Image>()->color.a; }
    static float LabelAlpha(GameObject* b) {
        return b->FindChild("Text")->GetComponent<Label>()->color.a;
    }

    // As a member it is set up before the test body and outlives the host created there, so the
    // progress files stay in place for as long as the engine runs.
    testing_support::TempDataFolder data;
    GameObject* sound = nullptr;
};

// With level 5 unlocked, 1 to 4 are done and show a star, 5 can be pressed but has no star yet,
// and 6 and 7 are faded and dead. With level 1 unlocked nothing is done and the first button is
// the current one.
TEST_F(LevelMapTest, ButtonsShowDoneCurrentAndLocked) {
    struct Case {
        int unlocked;
        std::vector<int> done, current, locked;
    };
    const Case cases[] = {{5, {1, 2, 3, 4}, {5}, {6, 7}}, {1, {}, {1}, {2, 3, 4, 5, 6, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        testing_support::TempDataFolder fresh;  // same folder as the fixture's, emptied per case
        // StoreProgress runs an engine of its own, so it has to finish before the host below is
        // created. For level 1 nothing is stored, which also covers the first start without a
        // progress file.
        if (c.unlocked > 1) StoreProgress(Locale::KM, c.unlocked);
        HeadlessHost host;
        StartContext(Locale::KM);
        GameObject* chapter = MakeChapter(7);
        // The first frame starts the components, and with that the buttons take on their state.
        host.RunFrames(1);
        for (int n : c.done) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(Pressable(LevelButton(chapter, n)));
            EXPECT_TRUE(Star(LevelButton(chapter, n)));
            EXPECT_FLOAT_EQ(Alpha(LevelButton(chapter, n)), 1);
        }
        for (int n : c.current) {
            EXPECT_TRUE(Pressable(LevelButton(chapter, n)));
            EXPECT_FALSE(Star(LevelButton(chapter, n)));
            EXPECT_FLOAT_EQ(Alpha(LevelButton(chapter, n)), 1);
        }
        for (int n : c.locked) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(Pressable(LevelButton(chapter, n)));
            EXPECT_FALSE(Star(LevelButton(chapter, n)));
            // An alpha of 100 out of 255, about 0.39, for the image and its label alike.
            EXPECT_FLOAT_EQ(Alpha(LevelButton(chapter, n)), 100.0f / 255);
            EXPECT_FLOAT_EQ(LabelAlpha(LevelButton(chapter, n)), 100.0f / 255);
        }
        // A locked button ignores a press.
        GameSystem::instance->currentLevel = 42;
        // No button in this chapter has the number 42, so a press that got through would replace
        // it, here with 6 or 2.
        host.Tap(LevelButton(chapter, c.locked.front()));
        EXPECT_EQ(GameSystem::instance->currentLevel, 42);
    }
}

TEST_F(LevelMapTest, PressingALevelLoadsItsWordsThenTheGame) {
    StoreProgress(Locale::KM, 5);
    HeadlessHost host;
    int games = 0;
    RegisterStubScene(host.engine(), "CS_Game", &games);
    GameSystem* context = StartContext(Locale::KM);
    GameObject* chapter = MakeChapter(7);
    host.RunFrames(1);
    // Slowed down on purpose, so that the check for 1 below proves the press restores normal
    // speed.
    Time::SetTimeScale(0.5f);

    ASSERT_TRUE(host.Tap(LevelButton(chapter, 3)));
    EXPECT_EQ(context->currentLevel, 3);
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_FALSE(context->wordsWithHints.empty());
    // The words are there as soon as the tap returns, before the game scene is built, so that
    // scene can rely on them.
    EXPECT_EQ(context->words, LevelWords(3));
    EXPECT_EQ(host.OneShotClips(), std::vector<std::string>{"Click"});
    EXPECT_EQ(games, 0);

    auto t = SecondsUntil(host, [&] { return games == 1; });
    ASSERT_TRUE(t);
    // Things happen on frame boundaries, so the wait may be off by one frame of 1/60 s, plus a
    // millisecond for rounding.
    EXPECT_NEAR(*t, 0.2, 1.0 / 60 + 1e-3);
    EXPECT_EQ(context->currentLevel, 3);
}

TEST_F(LevelMapTest, ShowingTheMapAgainReadsTheProgressAgain) {
    HeadlessHost host;
    StartContext(Locale::KM);
    GameObject* chapter = MakeChapter(4);
    host.RunFrames(1);
    EXPECT_FALSE(Pressable(LevelButton(chapter, 3)));

    // Changed in memory without saving: the map takes its state from the shared progress object,
    // not from the file.
    KRO_SharedGameData::sharedGameData->levelUnlockIndex = 3;
    host.RunFrames(1);
    EXPECT_FALSE(Pressable(LevelButton(chapter, 3)));  // no change while it stays shown
    chapter->SetActive(false);
    // No frame runs between this and the checks, so the buttons have to refresh while being
    // switched on.
    chapter->SetActive(true);
    EXPECT_TRUE(Star(LevelButton(chapter, 2)));
    EXPECT_TRUE(Pressable(LevelButton(chapter, 3)));
    EXPECT_FALSE(Star(LevelButton(chapter, 3)));
}

// Chapters hold 18 levels, so the two before chapter 3 use up 36 numbers and its own run from 37
// to 54. MakeChapter does the numbering itself, so neither an app context nor a frame is needed.
TEST_F(LevelMapTest, ChapterNumbersItsButtonsFromItsPosition) {
    HeadlessHost host;
    GameObject* chapter = MakeChapter(18, 3);
    std::vector<GameObject*> children = chapter->Children();
    ASSERT_EQ(children.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(children[i]->name(), "Level" + std::to_string(37 + i));
        EXPECT_EQ(children[i]->FindChild("Text")->GetComponent<Label>()->text(),
                  std::to_string(37 + i));
    }
}

TEST_F(LevelMapTest, LastLevelSwapsObjects) {
    // One level below the limit, the limit itself and one above it: 60 already counts as the last
    // stage.
    for (int current : {59, 60, 61}) {
        SCOPED_TRACE(current);
        HeadlessHost host;
        GameSystem* context = StartContext(Locale::KM);
        context->currentLevel = current;
        GameObject* hide = GameObject::Create("Hide");
        GameObject* show = GameObject::Create("Show");
        // Starts the opposite way from "Hide", so below 60 both must stay as they are and from 60
        // on both must flip.
        show->SetActive(false);
        auto* swap = GameObject::Create("Swap")->AddComponent<KRO_ShowHideByStageMax>();
        swap->toHide = {hide};
        swap->toShow = {show};
        host.RunFrames(1);
        EXPECT_EQ(hide->activeSelf(), current < 60);
        EXPECT_EQ(show->activeSelf(), current >= 60);
    }
}

TEST_F(LevelMapTest, StageAndMedalLabels) {
    struct Case {
        int unlocked;
        float medals;
        const char* stage;
        const char* medal;
    };
    // Medals are a float, but whole counts are shown without decimals: 12 gives "12" and 1.5 gives
    // "1.5".
    for (const Case& c :
         {Case{3, 12, "STAGE3", "12"}, Case{1, 0, "STAGE1", "0"}, Case{2, 1.5f, "STAGE2", "1.5"}}) {
        SCOPED_TRACE(c.stage);
        testing_support::TempDataFolder fresh;  // same folder as the fixture's, emptied per case
        StoreProgress(Locale::EN, c.unlocked, c.medals);
        HeadlessHost host;
        StartContext(Locale::EN);
        auto* stage = GameObject::Create("Stage")->AddComponent<KRO_Stage>();
        stage->txtNumStage = stage->gameObject()->AddComponent<Label>();
        auto* medal = GameObject::Create("Medal")->AddComponent<KRO_Medal>();
        medal->txtNumMedal = medal->gameObject()->AddComponent<Label>();
        host.RunFrames(1);
        EXPECT_EQ(stage->txtNumStage->text(), c.stage);
        EXPECT_EQ(medal->txtNumMedal->text(), c.medal);
    }
}

TEST_F(LevelMapTest, BoosterBadgesFollowTheCountEveryFrame) {
    HeadlessHost host;
    StartContext(Locale::EN);
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    progress->SetHandBooster(1);
    progress->SetIceTimerBooster(0);

    // A generic lambda, as the two badges are separate classes that share field names. The badge's
    // type then depends on the parameter, which is why AddComponent needs the template keyword.
    auto makeBadge = [](auto* badge) {
        badge->plusSign = GameObject::Create("Plus", badge->gameObject());
        badge->counterSign = GameObject::Create("Counter", badge->gameObject());
        badge->counterText = badge->counterSign->template AddComponent<Label>();
        // A marker that no count produces, so a label still showing it was not written to.
        badge->counterText->SetText("?");
        return badge;
    };
    auto* hand = makeBadge(GameObject::Create("Hand")->AddComponent<KRO_ButtonHandBooster>());
    auto* ice = makeBadge(GameObject::Create("Ice")->AddComponent<KRO_ButtonIceTimerBooster>());
    host.RunFrames(1);
    EXPECT_FALSE(hand->plusSign->activeSelf());
    EXPECT_TRUE(hand->counterSign->activeSelf());
    EXPECT_EQ(hand->counterText->text(), "1");
    EXPECT_TRUE(ice->plusSign->activeSelf());
    EXPECT_FALSE(ice->counterSign->activeSelf());
    EXPECT_EQ(ice->counterText->text(), "?");  // left as it was

    progress->SetHandBooster(0);
    progress->SetIceTimerBooster(12);
    host.RunFrames(1);
    EXPECT_TRUE(hand->plusSign->activeSelf());
    EXPECT_FALSE(hand->counterSign->activeSelf());
    // At zero the counter is hidden and its text is not rewritten, so the old "1" remains instead
    // of a "0".
    EXPECT_EQ(hand->counterText->text(), "1");
    EXPECT_EQ(ice->counterText->text(), "12");

    // The count stays at 12 and the badge is not rebuilt; the digits change because the text is
    // made anew in the next frame.
    KRO_Locale::Set(Locale::KM);
    host.RunFrames(1);
    EXPECT_EQ(ice->counterText->text(), "១២");
}

}  // namespace
