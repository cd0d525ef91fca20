// The menu scenes played the way a player goes through them: first start, language choice,
// start menus, level map, a round and back, and a restart of the app.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/leaderboard.h"
#include "online/server_parsing_service.h"
#include "platform/services/toast.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/audio.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/painter.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"
#include "scenes/menu_widgets.h"
#include "screens/level_map.h"
#include "screens/load_level.h"
#include "screens/menu_test_support.h"
#include "screens/navigation_controller.h"
#include "screens/scroll_view_control.h"
#include "test_support.h"

using namespace platform;
using namespace menu_tests;

namespace {

class MenusFlowTest : public ::testing::Test {
  protected:
    // The list of shown toasts is static and outlives a test; the back key test expects exactly
    // one entry in it.
    void SetUp() override { ToastPlugin::ClearShown(); }

    // Opens the first scene as the app does. The game scenes are stand-ins: a music object of
    // their own and a button back to the Khmer menu.
    void StartApp(HeadlessHost& host) {
        RegisterAllScenes(host.engine());
        RegisterStubScene(host.engine(), "CS_Game", &games, [] {
            // A round brings its own music object, as the menu does. Without it the music test
            // could not show that only one of the two stays.
            menus::MusicObject();
            GameObject* button = menus::ButtonNode("BackToMenu", nullptr, {0, 0, 0}, {300, 150},
                                                   "<", 48, FontRole::Ui, menus::BUTTON);
            // The loader sits on the button's own object, so the pointer captured by the click
            // handler lives as long as the button.
            auto* loader = button->AddComponent<Velunor::VLNLoadLevel>();
            loader->levelName = "CS_StartMenu";
            button->GetComponent<Button>()->onClick.Subscribe([loader] { loader->LoadLevel(); });
        });
        RegisterStubScene(host.engine(), "CS_Game_En", &englishGames);
        ASSERT_TRUE(host.engine().LoadSceneNow(LOADING_SCENE));
    }

    // Waits for the language panel and presses a language; returns once its menu is open.
    void Choose(HeadlessHost& host, const char* button, const char* menu) {
        // The panel comes only after the loading dots have run, hence the 5 s limit. The menu
        // follows shortly after the tap, not within it, so the scene has to be waited for as well.
        ASSERT_TRUE(host.RunUntil([] { return GameObject::Find("LanguagePanel") != nullptr; }, 5));
        ASSERT_TRUE(host.Tap(std::string("LanguagePanel/") + button));
        ASSERT_TRUE(host.RunUntil([menu] { return ActiveScene() == menu; }, 1));
        host.RunFrames(1);  // the menu's first frame: its components start
    }

    // The path must lead to an object that Find can see and that carries a Label; neither is
    // tested here.
    static std::string Text(const char* path) {
        return GameObject::Find(path)->GetComponent<Label>()->text();
    }
    // Finds the button even when it or its parent is inactive; null if the map has not been built.
    static GameObject* Level(int n) {
        return GameObject::FindIncludingInactive("Level" + std::to_string(n));
    }
    // Skips objects already destroyed but still listed, so a duplicate that has just been dropped
    // doesn't count.
    static int MusicObjects(HeadlessHost& host) {
        int n = 0;
        for (GameObject* o : host.engine().AllObjects())
            n += o->tag() == "Music" && !o->isDestroyed();
        return n;
    }
    // Counts how often the menu tune was started. Music that carries on through several scenes
    // leaves this at 1; stopping and starting again would give 2.
    static int TunePlays(HeadlessHost& host) {
        int n = 0;
        for (const SoundEvent& e : host.Sounds())
            n += e.kind == SoundEvent::Kind::Play && e.clip == "MenuTune";
        return n;
    }

    // One folder for the whole test, so two hosts run one after the other find the same
    // preferences. The restart test depends on that.
    testing_support::TempDataFolder data;
    int games = 0;
    int englishGames = 0;
};

TEST_F(MenusFlowTest, FirstStartOffersTheLanguagesAfterOneRowOfDotsThenKhmerOpensItsMenu) {
    HeadlessHost host;
    StartApp(host);
    // While the loading scene is open there is no game system yet; the checks after the menu opens
    // rely on one.
    EXPECT_EQ(GameSystem::instance, nullptr);
    EXPECT_EQ(GameObject::Find("LanguagePanel"), nullptr);

    auto shown = SecondsUntil(
        host, [] { return GameObject::Find("LanguagePanel") != nullptr; }, 5);
    ASSERT_TRUE(shown);
    // Six steps of 0.4 s make 2.4 s: the fifth dot lights at 2.0 s, and the panel comes one step
    // later.
    EXPECT_NEAR(*shown, 0.4 * 6, 0.05);  // five dots, then the row goes dark

    ASSERT_TRUE(host.Tap("LanguagePanel/KhmerButton"));
    // The language is set by the tap itself, before the menu opens 0.1 s later, so the menu is
    // already built in that language.
    EXPECT_TRUE(KRO_Locale::IsKm());
    EXPECT_EQ(host.OneShotClips(), std::vector<std::string>{"Click"});
    auto opened = SecondsUntil(
        host, [] { return ActiveScene() == "CS_StartMenu"; }, 1);
    ASSERT_TRUE(opened);
    EXPECT_NEAR(*opened, 0.1, 0.02);
    host.RunFrames(1);

    // With nothing stored the game begins at level 1 of 60, and on the menu itself, not on the
    // level map.
    EXPECT_EQ(GameSystem::instance->currentLevel, 1);
    EXPECT_EQ(GameSystem::instance->maxLevel, 60);
    EXPECT_NE(GameObject::Find("CanvasMenu"), nullptr);
    EXPECT_EQ(GameObject::Find("CanvasLevel"), nullptr);
    EXPECT_EQ(Text("StageLabel"), "STAGE1");
    EXPECT_EQ(Text("MedalLabel"), "0");
    // Two boosters to start with, counted in Khmer digits.
    EXPECT_EQ(Text("CanvasMenu/HandBooster/CounterSign/Text"), "២");
    // The leaderboard is offered; its panel waits until asked for.
    EXPECT_NE(GameObject::Find("LeaderboardButton"), nullptr);
    EXPECT_EQ(GameObject::Find("LeaderboardPanel"), nullptr);
    EXPECT_EQ(MusicObjects(host), 1);
    EXPECT_EQ(TunePlays(host), 1);
}

TEST_F(MenusFlowTest, EnglishMenuPlaysTheUnlockedLevel) {
    // Level 7 unlocked and 6 medals; both numbers come back in the labels below.
    StoreProgress(Locale::EN, 7, 6);
    HeadlessHost host;
    StartApp(host);
    Choose(host, "EnglishButton", "CS_StartMenu_En");
    EXPECT_FALSE(KRO_Locale::IsKm());
    EXPECT_EQ(GameSystem::instance->currentLevel, 7);
    EXPECT_EQ(Text("StageLabel"), "STAGE7");
    EXPECT_EQ(Text("MedalLabel"), "6");
    EXPECT_EQ(Text("CanvasMenu/HandBooster/CounterSign/Text"), "2");

    // The English menu goes straight into the unlocked level, while the Khmer one opens the level
    // map first. The level's ten words are in place right after the tap, 0.2 s before the game
    // scene opens.
    ASSERT_TRUE(host.Tap("PlayButton"));
    EXPECT_EQ(GameSystem::instance->currentLevel, 7);
    EXPECT_EQ(GameSystem::instance->wordsWithHints.size(), 10u);
    auto t = SecondsUntil(
        host, [&] { return englishGames == 1; }, 1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(*t, 0.2, 0.02);
}

TEST_F(MenusFlowTest, RestartAsksForTheLanguageAgainAndKeepsWhatWasStored) {
    {
        // The block ends the first run: this host is destroyed before the second one starts.
        HeadlessHost host;
        StartApp(host);
        Choose(host, "KhmerButton", "CS_StartMenu");
        // A won level's progress, and the sound switched off.
        KRO_SharedGameData::sharedGameData->levelUnlockIndex = 4;
        KRO_SharedGameData::sharedGameData->SaveData();
        ASSERT_TRUE(host.Tap("CanvasMenu/SoundToggle"));
        EXPECT_FLOAT_EQ(GameObject::Find("Sound")->GetComponent<AudioSource>()->volume(), 0);
    }
    // Each write of the preferences puts a new file in place: its inode and time tell whether
    // the second run wrote again.
    struct stat written {};
    // Taken after the first host is gone, so anything it wrote while closing is already included.
    ASSERT_EQ(::stat(PlayerPrefs::FilePath().c_str(), &written), 0);
    HeadlessHost host;
    StartApp(host);
    // The dots take 2.4 s, so 2.3 s is just short of the panel.
    host.RunSeconds(2.3f);
    EXPECT_EQ(GameObject::Find("LanguagePanel"), nullptr);  // asked again, after the dots
    Choose(host, "KhmerButton", "CS_StartMenu");
    // A few more frames give the menu the chance to write; the file must still be the same one
    // afterwards.
    host.RunFrames(3);
    struct stat now {};
    ASSERT_EQ(::stat(PlayerPrefs::FilePath().c_str(), &now), 0);
    EXPECT_TRUE(now.st_ino == written.st_ino && now.st_mtim.tv_sec == written.st_mtim.tv_sec &&
                now.st_mtim.tv_nsec == written.st_mtim.tv_nsec)
        << "the start menu rewrote unchanged preferences";
    EXPECT_EQ(GameSystem::instance->currentLevel, 4);
    EXPECT_EQ(Text("StageLabel"), "STAGE4");
    // The sound is still off after the restart and its toggle is half transparent, while the
    // music, which was not touched, plays at full volume.
    EXPECT_FLOAT_EQ(GameObject::Find("Sound")->GetComponent<AudioSource>()->volume(), 0);
    EXPECT_FLOAT_EQ(GameObject::Find("CanvasMenu/SoundToggle")->GetComponent<Image>()->color.a,
                    0.5f);
    EXPECT_FLOAT_EQ(GameObject::FindWithTag("Music")->GetComponent<AudioSource>()->volume(), 1);
}

TEST_F(MenusFlowTest, LevelMapShowsDoneCurrentAndLockedAndOpensTheRound) {
    // With level 5 unlocked, 1 to 4 are done, 5 is current and 6 to 60 are locked.
    StoreProgress(Locale::KM, 5);
    HeadlessHost host;
    StartApp(host);
    Choose(host, "KhmerButton", "CS_StartMenu");
    // The map belongs to the same scene as the menu: the tap swaps one canvas for the other and
    // loads nothing.
    ASSERT_TRUE(host.Tap("CanvasMenu/PlayButton"));
    host.RunFrames(1);
    ASSERT_NE(GameObject::Find("CanvasLevel"), nullptr);
    EXPECT_EQ(GameObject::Find("CanvasMenu"), nullptr);

    // Counts by component and not by name, so a surplus button with a wrong name would show here;
    // the loop below then finds each one by its number.
    int buttons = 0;
    for (GameObject* o : host.engine().AllObjects())
        buttons += o->GetComponent<KRO_LevelUi>() != nullptr;
    EXPECT_EQ(buttons, 60);
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE(n);
        GameObject* b = Level(n);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->FindChild("Text")->GetComponent<Label>()->text(), std::to_string(n));
        // Level 4 can be pressed and has a star, level 5 can be pressed but has none yet, and
        // level 6 is neither pressable nor starred and is drawn at an alpha of 100/255, about
        // 0.39.
        EXPECT_EQ(b->GetComponent<Button>()->interactable, n <= 5);
        EXPECT_EQ(b->FindChild("StarImage")->activeSelf(), n < 5);
        EXPECT_FLOAT_EQ(b->GetComponent<Image>()->color.a, n <= 5 ? 1.0f : 100.0f / 255);
    }
    EXPECT_EQ(Level(19)->parent()->name(), "Chapter2");

    host.Tap(Level(6));  // locked
    EXPECT_EQ(GameSystem::instance->currentLevel, 5);
    // The level is chosen at once, but the round opens only 0.2 s later, so the counter is still 0
    // right after the tap.
    ASSERT_TRUE(host.Tap(Level(3)));
    EXPECT_EQ(GameSystem::instance->currentLevel, 3);
    EXPECT_EQ(games, 0);
    auto t = SecondsUntil(
        host, [&] { return games == 1; }, 1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(*t, 0.2, 0.02);
    EXPECT_EQ(GameSystem::instance->currentLevel, 3);
}

TEST_F(MenusFlowTest, MusicPlaysOnThroughARoundAndBackToTheLevelMap) {
    HeadlessHost host;
    StartApp(host);
    Choose(host, "KhmerButton", "CS_StartMenu");
    // Kept to compare addresses later: the same object must play on, not a new one with the same
    // tag.
    GameObject* music = GameObject::FindWithTag("Music");
    ASSERT_NE(music, nullptr);

    ASSERT_TRUE(host.Tap("CanvasMenu/PlayButton"));
    ASSERT_TRUE(host.Tap(Level(1)));
    ASSERT_TRUE(host.RunUntil([&] { return games == 1; }, 1));
    // Leaves time for the round's own music object to give way to the one already playing.
    host.RunFrames(2);
    EXPECT_EQ(MusicObjects(host), 1);
    EXPECT_EQ(GameObject::FindWithTag("Music"), music);

    ASSERT_TRUE(host.Tap("BackToMenu"));
    auto t = SecondsUntil(
        host, [] { return ActiveScene() == "CS_StartMenu"; }, 2);
    ASSERT_TRUE(t);
    // The way back through the loader takes a full second, against 0.2 s into a round.
    EXPECT_NEAR(*t, 1.0, 0.02);
    host.RunFrames(2);
    // Back from a round: straight onto the level map.
    EXPECT_NE(GameObject::Find("CanvasLevel"), nullptr);
    EXPECT_EQ(GameObject::Find("CanvasMenu"), nullptr);
    // The mark that led to the map has been cleared by now.
    EXPECT_FALSE(GameSystem::instance->backFromGamePlay);
    EXPECT_EQ(MusicObjects(host), 1);
    EXPECT_EQ(GameObject::FindWithTag("Music"), music);
    // One start of the tune for the whole way from menu to round and back.
    EXPECT_EQ(TunePlays(host), 1);

    ASSERT_TRUE(host.Tap("CanvasLevel/BackButton"));
    EXPECT_NE(GameObject::Find("CanvasMenu"), nullptr);
}

TEST_F(MenusFlowTest, SwipingTheMapShowsTheNextChapter) {
    // Level 20 unlocks level 19 as well, which is tapped on the second page at the end.
    StoreProgress(Locale::KM, 20);
    HeadlessHost host;
    StartApp(host);
    Choose(host, "KhmerButton", "CS_StartMenu");
    ASSERT_TRUE(host.Tap("CanvasMenu/PlayButton"));
    host.RunFrames(1);
    GameObject* strip = GameObject::Find("LevelScroll/Strip");
    ASSERT_NE(strip, nullptr);

    auto& input = host.engine().input();
    // The swipe begins on level 9's button, which travels under the finger: no click.
    ASSERT_EQ(platform::ui::Raycast(host.engine(), {300, 0})->name(), "Level9");
    input.QueuePointerDown({300, 0});
    host.RunFrames(1);
    // Eight moves of 50, each with a frame of its own, carry the finger 400 units to the left, so
    // the map sees a drag and not a single jump.
    for (float x = 250; x >= -100; x -= 50) {
        input.QueuePointerMove({x, 0});
        host.RunFrames(1);
    }
    input.QueuePointerUp({-100, 0});
    // After the release the strip needs time to glide to its page before its place is read.
    host.RunSeconds(2);
    EXPECT_EQ(GameSystem::instance->currentLevel, 20);
    EXPECT_EQ(games, 0);
    // A page is 1108 wide, and the strip moves left by exactly one, wherever the finger let go.
    EXPECT_FLOAT_EQ(strip->transform().localPosition.x, -1108);
    // Chapter 2 is on screen now.
    EXPECT_NEAR(Level(19)->position().x, -330, 1);
    // A tap without travel still counts as a click after the swipe, and it must not move the page.
    ASSERT_TRUE(host.Tap(Level(19)));
    EXPECT_EQ(GameSystem::instance->currentLevel, 19);
    EXPECT_FLOAT_EQ(strip->transform().localPosition.x, -1108);
}

// One notch of the wheel, or a touchpad's swipe however finely it is split, turns one page.
TEST_F(MenusFlowTest, TheWheelAndATouchpadTurnTheMapsPages) {
    HeadlessHost host;
    StartApp(host);
    Choose(host, "KhmerButton", "CS_StartMenu");
    ASSERT_TRUE(host.Tap("CanvasMenu/PlayButton"));
    host.RunFrames(1);
    GameObject* strip = GameObject::Find("LevelScroll/Strip");
    ASSERT_NE(strip, nullptr);
    // Reads the place anew at each call, as the strip moves between the checks.
    auto x = [strip] { return strip->transform().localPosition.x; };

    host.ScrollAt({0, 0}, {0, -1});  // a notch down: the next chapter
    host.RunSeconds(2);
    EXPECT_FLOAT_EQ(x(), -1108);
    // Thirty tenths add up to three notches, yet the map may turn by one page only, from -1108 to
    // -2216.
    for (int i = 0; i < 30; ++i) host.ScrollAt({0, 0}, {0.1f, 0});  // a swipe to the right
    host.RunSeconds(2);
    EXPECT_FLOAT_EQ(x(), -2216);
    host.ScrollAt({0, 0}, {0, 1});  // up: back a chapter
    host.RunSeconds(2);
    EXPECT_FLOAT_EQ(x(), -1108);
    // The strip is one page in, so the first notch reaches the start and the other five push
    // against the edge.
    for (int i = 0; i < 6; ++i) {
        host.ScrollAt({0, 0}, {0, 1});
        host.RunSeconds(1);
    }
    EXPECT_FLOAT_EQ(x(), 0);  // never before the first page
    EXPECT_EQ(games, 0);
}

// However many dots are lit, the lit ones are drawn centred under the title.
TEST_F(MenusFlowTest, TheLoadingDotsStayCentred) {
    HeadlessHost host;
    StartApp(host);
    int rows = 0;
    // Looks at each frame until the panel comes, with 150 frames as the limit should it never
    // come.
    for (int frame = 0; frame < 150 && !GameObject::Find("LanguagePanel"); ++frame) {
        RecordingTarget rec;
        PaintUi(host.engine(), rec, {});
        float sum = 0;
        int lit = 0;
        // Takes the circles whose path begins with "Canvas/Dots/" and averages their centres; x =
        // 0 is the middle of the canvas. Three dots at -40, 0 and 40 average 0, but a lone dot at
        // -40 would fail.
        for (const auto& c : rec.calls)
            if (c.kind == RecordingTarget::Call::Kind::Circle &&
                c.object.rfind("Canvas/Dots/", 0) == 0) {
                sum += c.box.center.x;
                ++lit;
            }
        // A dark row has no average, and dividing by zero dots must be avoided.
        if (lit > 0) {
            EXPECT_NEAR(sum / static_cast<float>(lit), 0, 0.5f) << lit << " lit";
        }
        // Counts the frames with all five dots lit. The check after the loop needs at least one,
        // or the test could pass without having seen a full row.
        rows += lit == 5;
        host.RunFrames(1);
    }
    EXPECT_GT(rows, 0);
}

TEST_F(MenusFlowTest, BackKeyTwiceClosesTheApp) {
    HeadlessHost host;
    StartApp(host);
    Choose(host, "EnglishButton", "CS_StartMenu_En");
    host.PressKey(Key::Escape);
    // The first press only shows the hint. A second press one second later still counts as the
    // answer to it and asks the app to quit.
    ASSERT_EQ(ToastPlugin::Shown().size(), 1u);
    EXPECT_EQ(ToastPlugin::Shown()[0].text, KRO_NavigationController::EXIT_TOAST_TEXT);
    host.RunSeconds(1);
    host.PressKey(Key::Escape);
    EXPECT_TRUE(host.engine().quitRequested());
}

}  // namespace

namespace {

TEST_F(MenusFlowTest, TheLeaderboardPanelTakesEveryTapUntilItIsClosed) {
    struct Case {
        const char* language;
        const char* menu;
    };
    for (const Case& c :
         {Case{"KhmerButton", "CS_StartMenu"}, Case{"EnglishButton", "CS_StartMenu_En"}}) {
        SCOPED_TRACE(c.menu);
        // Made inside the loop, so each language gets an app started afresh.
        HeadlessHost host;
        StartApp(host);
        Choose(host, c.language, c.menu);
        ASSERT_TRUE(host.Tap("LeaderboardButton"));
        host.RunFrames(1);
        ASSERT_NE(GameObject::Find("LeaderboardPanel"), nullptr);
        // Nothing of the menu under the panel answers, the buttons peeking out below it included.
        for (const char* below :
             {"LoginButton", "LeaderboardButton", "PlayButton", "SoundToggle", "MusicToggle"})
            EXPECT_FALSE(host.Tap(GameObject::FindIncludingInactive(below))) << below;
        ASSERT_TRUE(host.Tap("LeaderboardPanel/CloseButton"));
        host.RunFrames(1);
        EXPECT_EQ(GameObject::Find("LeaderboardPanel"), nullptr);
        // With the panel closed, a button that was blocked before answers again.
        EXPECT_TRUE(host.Tap("LoginButton"));
    }
}

// Rows scrolled up vanish at the list's edge, under the player's own medal count; the wheel
// and a touchpad's small steps scroll the list; each medal is the menu's star.
TEST_F(MenusFlowTest, TheLeaderboardListScrollsByWheelInsideItsViewUnderTheOwnMedals) {
    HeadlessHost host;
    StartApp(host);
    Choose(host, "EnglishButton", "CS_StartMenu_En");
    ASSERT_TRUE(host.Tap("LeaderboardButton"));
    host.RunFrames(1);
    GameObject* panel = GameObject::Find("LeaderboardPanel");
    ASSERT_NE(panel, nullptr);
    std::vector<KRO_Player> players;
    // Twenty rows, more than the view holds, so there is something to scroll. The middle number
    // counts down: the first player gets "10|20|1", the last "10|1|1".
    for (int i = 0; i < 20; ++i)
        players.emplace_back("id" + std::to_string(i), "Player " + std::to_string(i),
                             std::string("10|") + std::to_string(20 - i) + "|1");
    // Fills the list directly, so the rows don't depend on an answer from the server.
    panel->GetComponent<KRO_LeaderboartController>()->Fill(players);
    host.RunFrames(2);

    GameObject* list = GameObject::Find("LeaderboardPanel/List");
    GameObject* content = GameObject::Find("LeaderboardPanel/List/Content");
    GameObject* mine = GameObject::Find("LeaderboardPanel/MyMedals");
    ASSERT_TRUE(list && content && mine);
    // Positions are centres and y grows upwards, so the edges lie half the height above and below.
    auto top = [](const GameObject* o) { return o->position().y + o->transform().size.y / 2; };
    auto bottom = [](const GameObject* o) { return o->position().y - o->transform().size.y / 2; };
    RecordingTarget rec;
    PaintUi(host.engine(), rec, {});
    const RecordingTarget::Call* clip = nullptr;
    // Finds the clip set for the list itself. Its rectangle, not the list's size, decides where a
    // row disappears, so its upper edge has to stay below the player's own medals.
    for (const auto& c : rec.calls)
        if (c.kind == RecordingTarget::Call::Kind::PushClip && c.source == list) clip = &c;
    ASSERT_NE(clip, nullptr);
    EXPECT_LE(clip->box.center.y + clip->box.size.y / 2, bottom(mine));
    EXPECT_LE(top(list), bottom(mine));

    // Each medal, the player's own and the rows', is the star the menu shows.
    int active = 0;
    for (GameObject* row : content->Children()) active += row->activeSelf();
    EXPECT_GE(active, 19);  // the server's late answer may still hide the first
    // The second row stands for all of them, because the first may already be hidden.
    for (GameObject* medal :
         {mine->FindChild("MedalIcon"), content->Children()[1]->FindChild("MedalIcon")}) {
        ASSERT_NE(medal, nullptr);
        const auto* icon = rec.Find(medal->FindChild("Icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->text, "\uf005");
        EXPECT_EQ(icon->style.font, FontRole::Icon);
    }

    // A wheel turned beside the list moves nothing; over it a notch down shows later rows, and a
    // touchpad's tenths of a notch add up the same way.
    const Vec2 over{list->position().x, list->position().y};
    const float start = content->transform().localPosition.y;
    // 60 units below the list's lower edge, so the pointer is outside it.
    host.ScrollAt({0, bottom(list) - 60}, {0, -1});
    EXPECT_FLOAT_EQ(content->transform().localPosition.y, start);
    host.ScrollAt(over, {0, -1});
    // The step is measured and not assumed. The content moves up when the wheel turns down, so the
    // difference is positive.
    const float notch = content->transform().localPosition.y - start;
    EXPECT_GT(notch, 50);
    // Ten tenths make one more notch, two in all; the tolerance takes up the rounding of the small
    // steps.
    for (int i = 0; i < 10; ++i) host.ScrollAt(over, {0, -0.1f});
    EXPECT_NEAR(content->transform().localPosition.y - start, 2 * notch, 0.5f);
    // Far more than the two notches scrolled so far, so only the limit at the top can stop the
    // list at its starting place.
    host.ScrollAt(over, {0, 100});  // back to the top, and no further
    EXPECT_FLOAT_EQ(content->transform().localPosition.y, start);
}

TEST_F(MenusFlowTest, ASwitchedOffSoundOrMusicToggleLooksOff) {
    HeadlessHost host;
    StartApp(host);
    Choose(host, "EnglishButton", "CS_StartMenu_En");
    struct Case {
        const char* toggle;
        const char* iconOff;
    };
    for (const Case& c : {Case{"SoundToggle", "\uf026"}, Case{"MusicToggle", "\uf001"}}) {
        SCOPED_TRACE(c.toggle);
        const std::string path = c.toggle;
        // Copied before the tap, because the label's text changes with the state.
        const std::string iconOn = Text((path + "/Icon").c_str());
        // The text's alpha while switched on is the measure for both parts: when off, icon and
        // text must each be fainter than this.
        const float shown = GameObject::Find(path + "/Text")->GetComponent<Label>()->color.a;
        ASSERT_TRUE(host.Tap(c.toggle));
        host.RunFrames(1);
        EXPECT_EQ(Text((path + "/Icon").c_str()), c.iconOff);
        EXPECT_LT(GameObject::Find(path + "/Icon")->GetComponent<Label>()->color.a, shown);
        EXPECT_LT(GameObject::Find(path + "/Text")->GetComponent<Label>()->color.a, shown);
        // The second tap must bring back the icon and the full strength of the text, which also
        // leaves this toggle on before the next one is tried.
        ASSERT_TRUE(host.Tap(c.toggle));
        host.RunFrames(1);
        EXPECT_EQ(Text((path + "/Icon").c_str()), iconOn);
        EXPECT_FLOAT_EQ(GameObject::Find(path + "/Text")->GetComponent<Label>()->color.a, shown);
    }
}

}  // namespace
