// The screen helpers: the scene loader, page snapping with the drag that feeds it, the
// selection helper and opening web addresses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "platform/engine/debug.h"
#include "platform/services/open_url.h"
#include "platform/ui/audio.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_rect.h"
#include "screens/load_level.h"
#include "screens/scroll_view_control.h"
#include "screens/select_button.h"
#include "test_support.h"

using namespace platform;
using namespace menu_tests;
using Velunor::VLNLoadLevel;
using Velunor::VLNSelectButton;

namespace {

// Checks the small helpers that screens are built from, by calling them or sending pointer events
// and then letting the headless host run its frames. For the loader, LoaderScene builds and loads
// a scene, the test calls one method, checks what happens at once, and then runs the clock past
// the delay to see the rest. For page snapping, SnapTest places a strip, queues a press and a
// release in separate frames, and watches the strip's x. The URL launcher and the time scale are
// global, so they reach beyond the object under test.
class ScreenHelpersTest : public ::testing::Test {
  protected:
    // The URL test installs a launcher that refers to its own local variables; dropping it here
    // keeps later tests from calling into them once they are gone.
    void TearDown() override { SetUrlLauncher({}); }
    testing_support::TempDataFolder data;
};

// A scene with a "Sound" source and a loader; `setup` adjusts the loader before it wakes.
VLNLoadLevel* LoaderScene(HeadlessHost& host, const std::string& name,
                          std::function<void(VLNLoadLevel&)> setup, int* builds = nullptr) {
    // Both are captured by value because the builder outlives this call and runs again on each
    // reload. Whatever `builds` points to, and whatever `setup` holds by reference, must live as
    // long as scenes can still be loaded.
    host.engine().RegisterScene(name, [setup, builds](Scene&) {
        if (builds) ++*builds;
        // The loader is not handed this source; it has to find it by itself.
        GameObject* sound = GameObject::Create("Sound");
        sound->SetTag("Sound");
        sound->AddComponent<AudioSource>();
        auto* loader = GameObject::Create("Loader")->AddComponent<VLNLoadLevel>();
        auto clip = std::make_shared<AudioClip>();
        clip->name = "Load";
        loader->soundLoad = clip;
        // An empty `setup` is allowed, and calling an empty std::function would throw.
        if (setup) setup(*loader);
    });
    host.engine().LoadSceneNow(name);
    host.RunFrames(1);
    // The pointer belongs to the scene just loaded. Once that scene is reloaded or replaced it
    // must not be used any more.
    return GameObject::Find("Loader")->GetComponent<VLNLoadLevel>();
}

// LoadLevel works in two halves. The press resets the time scale and plays the sound at once; the
// scene change and the flag on the context follow after the delay. The flag is set for
// CS_StartMenu but not for CS_StartMenu_En.
TEST_F(ScreenHelpersTest, LoadLevelOpensItsSceneAfterTheDelay) {
    struct Case {
        const char* scene;
        bool backFromGamePlay;
    };
    for (const Case& c : {Case{"CS_StartMenu", true}, Case{"CS_StartMenu_En", false}}) {
        SCOPED_TRACE(c.scene);
        HeadlessHost host;
        RegisterStubScene(host.engine(), c.scene);
        GameSystem* context = StartContext(Locale::KM);
        VLNLoadLevel* loader =
            LoaderScene(host, "CS_Game", [&](VLNLoadLevel& l) { l.levelName = c.scene; });
        Time::SetTimeScale(0.25f);

        loader->LoadLevel();
        EXPECT_EQ(Time::TimeScale(), 1);
        EXPECT_EQ(host.OneShotClips(), std::vector<std::string>{"Load"});
        // The loader keeps its default delay here: 0.95 s is just short of it, and the further
        // 0.05 s makes up the full second. The flag must not be set early either.
        host.RunSeconds(0.95f);
        EXPECT_EQ(ActiveScene(), "CS_Game");
        EXPECT_FALSE(context->backFromGamePlay);
        host.RunSeconds(0.05f);
        EXPECT_EQ(ActiveScene(), c.scene);
        EXPECT_EQ(context->backFromGamePlay, c.backFromGamePlay);
    }
}

// The pending half goes away with the scene that holds the loader. The change at 0.5 s comes
// before the delay is over, and the 2 s afterwards run well past it, so a surviving timer would
// build the start menu and set the flag.
TEST_F(ScreenHelpersTest, ASceneChangeCancelsTheDelayedHalf) {
    HeadlessHost host;
    int menus = 0;
    RegisterStubScene(host.engine(), "CS_StartMenu", &menus);
    RegisterStubScene(host.engine(), "Other");
    StartContext(Locale::KM);
    VLNLoadLevel* loader =
        LoaderScene(host, "CS_Game", [](VLNLoadLevel& l) { l.levelName = "CS_StartMenu"; });
    loader->LoadLevel();
    host.RunSeconds(0.5f);
    host.engine().LoadSceneNow("Other");
    host.RunSeconds(2);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(ActiveScene(), "Other");
    EXPECT_FALSE(GameSystem::instance->backFromGamePlay);
}

// The new level and its words are in the context as soon as NextLevel returns, while the reload
// waits for loadDelay. That order matters: the rebuilt scene finds the next level's words already
// there.
TEST_F(ScreenHelpersTest, NextLevelLoadsTheNextWordsFirstThenReloads) {
    for (Locale locale : {Locale::KM, Locale::EN}) {
        SCOPED_TRACE(locale == Locale::KM ? "Khmer" : "English");
        HeadlessHost host;
        GameSystem* context = StartContext(locale);
        context->currentLevel = 2;
        int builds = 0;
        // The delay is set in the builder, so the rebuilt loader gets it as well.
        VLNLoadLevel* loader = LoaderScene(
            host, "Round", [](VLNLoadLevel& l) { l.loadDelay = 0.5f; }, &builds);

        loader->NextLevel();
        EXPECT_EQ(context->currentLevel, 3);
        if (locale == Locale::KM) {
            // Without this, two empty lists would compare equal and the next check would prove
            // nothing.
            ASSERT_FALSE(LevelWords(3).empty());
            EXPECT_EQ(context->words, LevelWords(3));
        } else {
            ASSERT_EQ(context->wordsWithHints.size(), 10u);
            std::vector<std::string> hints, expected;
            for (const auto& w : context->wordsWithHints) hints.push_back(w.textHint);
            // Level 3 covers the entries 10·3−10 = 20 to 29.
            for (int i = 20; i < 30; ++i)
                expected.push_back(
                    context->dictionaryWordResource.at("eg" + std::to_string(i)).def);
            // The order of the words in the context is not part of what is tested, so both lists
            // are sorted before they are compared.
            std::sort(hints.begin(), hints.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(hints, expected);
        }
        EXPECT_EQ(builds, 1);
        // The scene keeps the name "Round" across the reload, so only the build counter can tell
        // that it happened.
        auto t = SecondsUntil(host, [&] { return builds == 2; });
        ASSERT_TRUE(t);
        EXPECT_NEAR(*t, 0.5, 1.0 / 60 + 1e-3);
        EXPECT_EQ(ActiveScene(), "Round");
        // The reload must not advance the level a second time.
        EXPECT_EQ(context->currentLevel, 3);
    }
}

// The active scene's name is the same before and after, so the restart shows only as a second
// build. The default delay of one second applies.
TEST_F(ScreenHelpersTest, RestartReloadsTheSceneItIsIn) {
    HeadlessHost host;
    StartContext(Locale::EN);
    int builds = 0;
    VLNLoadLevel* loader = LoaderScene(host, "Round", {}, &builds);
    loader->RestartLevel();
    host.RunSeconds(1.0f);
    EXPECT_EQ(builds, 2);
}

TEST_F(ScreenHelpersTest, LoadUrlHandsTheAddressToTheOpenerAfterTheDelay) {
    std::vector<std::vector<std::string>> launched;
    // Stands in for starting a program: it records the arguments and reports success.
    SetUrlLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    HeadlessHost host;
    const std::string url = "https://example.org/velunor?x=1&y=$(id)";
    VLNLoadLevel* loader = LoaderScene(host, "Menu", [&](VLNLoadLevel& l) { l.urlName = url; });
    loader->LoadURL();
    // Nothing may start at 0.9 s; the next 0.2 s cross the one-second delay.
    host.RunSeconds(0.9f);
    EXPECT_TRUE(launched.empty());
    host.RunSeconds(0.2f);
    ASSERT_EQ(launched.size(), 1u);
    // One argument, exactly the address: nothing in it is read by a shell.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));

    // The same loader is used again with an address that is not a web address. After the delay the
    // launcher has still been called only once, and the refused address appears in the debug log.
    loader->urlName = "file:///etc/passwd";
    loader->LoadURL();
    host.RunSeconds(1.1f);
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_TRUE(Debug::Contains("file:///etc/passwd"));
}

TEST_F(ScreenHelpersTest, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The table fixes the rules: the scheme must be http or https in any case of letters and stand
    // at the very start, a host must follow the slashes directly, and spaces or line breaks are
    // refused. Letters outside ASCII are accepted.
    const Case cases[] = {
        {"http://example.org", true},
        {"HTTPS://example.org/a?b=c", true},
        {"https://example.org/ü", true},
        {"", false},
        {"example.org", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"-https://example.org", false},
        {"httpx://example.org", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST_F(ScreenHelpersTest, StartGameTellsTheGameControllerAtOnce) {
    // Records each message it gets and returns true to report it as handled.
    struct Listener : Component {
        std::vector<std::string> heard;
        bool OnMessage(const std::string& m) override {
            heard.push_back(m);
            return true;
        }
    };
    HeadlessHost host;
    Listener* listener = nullptr;
    VLNLoadLevel* loader = LoaderScene(host, "Round", [&](VLNLoadLevel&) {
        GameObject* controller = GameObject::Create("GameController");
        controller->SetTag("GameController");
        // The builder runs inside LoaderScene, so the pointer is set by the time that call
        // returns.
        listener = controller->AddComponent<Listener>();
    });
    // No frame runs between the call and the check: the message is delivered within StartGame,
    // without the delay or the sound of the other actions.
    loader->StartGame();
    EXPECT_EQ(listener->heard, std::vector<std::string>{"StartGame"});
    EXPECT_TRUE(host.OneShotClips().empty());

    // No object tagged as the controller: one merely named like it hears nothing.
    Listener* untagged = nullptr;
    VLNLoadLevel* alone = LoaderScene(host, "Empty", [&](VLNLoadLevel&) {
        untagged = GameObject::Create("GameController")->AddComponent<Listener>();
    });
    alone->StartGame();
    // The lookup goes by tag, so it finds nothing and leaves the field null, and StartGame must
    // cope with that.
    EXPECT_EQ(alone->gameController, nullptr);
    EXPECT_TRUE(untagged->heard.empty());
}

// ---- page snapping ------------------------------------------------------------------------

class SnapTest : public ScreenHelpersTest {
  protected:
    // Only x matters for snapping. The odd y and z are there so that a test can see them left
    // unchanged.
    ScrollViewControl* MakeStrip(float x) {
        GameObject* strip = GameObject::Create("Strip");
        strip->transform().localPosition = {x, 12, 3};
        auto* control = strip->AddComponent<ScrollViewControl>();
        control->speedScroll = 10;
        return control;
    }
    // Press and release fall in separate frames with no move event between them, so the direction
    // comes from the two x values alone. The strip itself is not dragged along.
    static void Drag(HeadlessHost& host, float fromX, float toX) {
        host.engine().input().QueuePointerDown({fromX, 0});
        host.RunFrames(1);
        host.engine().input().QueuePointerUp({toX, 0});
        host.RunFrames(1);
    }
    static float X(ScrollViewControl* c) { return c->gameObject()->transform().localPosition.x; }
};

// Pages lie 1108 apart, from 0 down to -4432. A strip at -1500 lies between -1108 and -2216: a
// drag to the left takes it on to -2216, a drag to the right or none at all back to -1108. At or
// beyond either end, as with 0, 200, -4432 or -4500, the release starts no snap.
TEST_F(SnapTest, ReleaseSnapsToTheNearestPageInTheDirectionOfTheDrag) {
    struct Case {
        float x;
        float pointerMove;  // < 0 left, > 0 right
        // Empty when the release must leave the strip where it is.
        std::optional<float> target;
    };
    const Case cases[] = {
        {-1500, -100, -2216},
        {-1500, 100, -1108},
        {-1500, 0, -1108},
        {-300, -100, -1108},
        {-300, 100, 0},
        {-4000, -100, -4432},
        {0, -100, std::nullopt},
        {200, -100, std::nullopt},
        {-4500, -100, std::nullopt},
        {-4432, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " move " << c.pointerMove);
        HeadlessHost host;
        ScrollViewControl* strip = MakeStrip(c.x);
        host.RunFrames(1);
        Drag(host, 300, 300 + c.pointerMove);
        EXPECT_EQ(strip->move, c.target.has_value());
        host.RunSeconds(3);
        EXPECT_FALSE(strip->move);
        const Vec3 at = strip->gameObject()->transform().localPosition;
        // Without a target the strip must still be at its starting x after three seconds.
        EXPECT_NEAR(at.x, c.target.value_or(c.x), 0.1);
        EXPECT_FLOAT_EQ(at.y, 12);
        EXPECT_FLOAT_EQ(at.z, 3);
    }
}

// The first drag takes the strip from -300 to -1108. A press and release on the same spot must
// then keep that page and not slip on to a neighbour.
TEST_F(SnapTest, ATapAfterASnapStaysOnThePage) {
    HeadlessHost host;
    ScrollViewControl* strip = MakeStrip(-300);
    host.RunFrames(1);
    Drag(host, 300, 200);
    host.RunSeconds(3);
    EXPECT_FLOAT_EQ(X(strip), -1108);
    Drag(host, 0, 0);
    host.RunSeconds(3);
    EXPECT_FLOAT_EQ(X(strip), -1108);
}

TEST_F(SnapTest, APressStopsASnapAndPausedTimeHoldsIt) {
    HeadlessHost host;
    ScrollViewControl* strip = MakeStrip(-1500);
    host.RunFrames(1);
    Drag(host, 300, 200);
    host.RunFrames(3);
    const float moving = X(strip);
    // Three frames into the snap from -1500 to -2216 the strip is under way but has not arrived,
    // which the pause and the press below both need.
    EXPECT_LT(moving, -1500);
    EXPECT_GT(moving, -2216);

    Time::SetTimeScale(0);
    host.RunFrames(30);
    EXPECT_FLOAT_EQ(X(strip), moving);
    // A pause only holds the snap: `move` stays set. A press, in contrast, clears it.
    EXPECT_TRUE(strip->move);
    Time::SetTimeScale(1);

    // No release follows, so no new snap can begin and the strip has to stay where the press
    // caught it.
    host.engine().input().QueuePointerDown({0, 0});
    host.RunFrames(1);
    EXPECT_FALSE(strip->move);
    const float stopped = X(strip);
    host.RunFrames(30);
    EXPECT_FLOAT_EQ(X(strip), stopped);
}

TEST_F(SnapTest, DraggingInsideTheScrollAreaMovesTheStripWithinItsLimits) {
    HeadlessHost host;
    GameObject* viewport = GameObject::Create("Viewport");
    // The height decides which presses count: the viewport reaches 700 up and down from its
    // centre, so a press at y 900 misses it.
    viewport->transform().size = {1080, 1400};
    ScrollViewControl* strip = MakeStrip(0);
    strip->gameObject()->SetParent(viewport);
    auto* scroll = viewport->AddComponent<ScrollRect>();
    scroll->content = strip->gameObject();
    scroll->minPosition = {-4432, 0};
    scroll->maxPosition = {0, 0};
    host.RunFrames(1);

    auto& input = host.engine().input();
    // From 300 to 100 the pointer moves 200 to the left, and the strip follows from 0 to -200.
    input.QueuePointerDown({300, 0});
    host.RunFrames(1);
    input.QueuePointerMove({100, 0});
    host.RunFrames(1);
    EXPECT_FLOAT_EQ(X(strip), -200);
    EXPECT_TRUE(scroll->dragging());
    input.QueuePointerUp({-300, 0});
    host.RunFrames(1);
    EXPECT_FALSE(scroll->dragging());
    // The release itself moves nothing; the snap takes over from where the drag left the strip.
    EXPECT_TRUE(strip->move);
    EXPECT_FLOAT_EQ(strip->newPosition.x, -1108);  // moved left: on to the next page
    host.RunSeconds(3);
    EXPECT_NEAR(X(strip), -1108, 0.1);

    // Pulled past the first page it stops at the limit; a press outside the area moves nothing.
    auto drag = [&](Vec2 from, Vec2 to) {
        input.QueuePointerDown(from);
        host.RunFrames(1);
        input.QueuePointerMove(to);
        host.RunFrames(1);
        input.QueuePointerUp(to);
        host.RunFrames(1);
    };
    // From about -1108 a pull of 2000 would carry the strip to about 892; maxPosition holds it at
    // 0.
    drag({0, 0}, {2000, 0});
    EXPECT_FLOAT_EQ(X(strip), 0);
    // At 0 a release to the left starts no snap either, so the strip staying put is the expected
    // result for both components.
    drag({0, 900}, {-800, 900});
    EXPECT_FLOAT_EQ(X(strip), 0);
}

// A press that turns into a drag is no longer a click, even when the pointer is still over the
// button on release. The distance that makes the difference lies between the 4 units of the wobble
// and the 60 units of the drag.
TEST_F(SnapTest, ADragThatBeginsOnAButtonDoesNotPressIt) {
    HeadlessHost host;
    GameObject* viewport = GameObject::Create("Viewport");
    viewport->transform().size = {1080, 1400};
    GameObject* strip = GameObject::Create("Strip", viewport);
    auto* scroll = viewport->AddComponent<ScrollRect>();
    scroll->content = strip;
    scroll->minPosition = {-4432, 0};
    GameObject* button = GameObject::Create("Button", strip);
    button->transform().size = {280, 160};
    button->AddComponent<Image>();
    int clicks = 0;
    button->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
    host.RunFrames(1);

    auto& input = host.engine().input();
    input.QueuePointerDown({0, 0});
    host.RunFrames(1);
    input.QueuePointerMove({-60, 0});
    host.RunFrames(1);
    input.QueuePointerUp({-60, 0});  // still on the button, which came along
    host.RunFrames(2);
    // This strip has no ScrollViewControl, so it stays where the drag left it instead of snapping
    // to a page.
    EXPECT_FLOAT_EQ(strip->transform().localPosition.x, -60);
    EXPECT_EQ(clicks, 0);

    // A small wobble is still a tap.
    input.QueuePointerDown({-60, 0});
    host.RunFrames(1);
    input.QueuePointerMove({-64, 0});
    host.RunFrames(1);
    input.QueuePointerUp({-64, 0});
    host.RunFrames(1);
    EXPECT_EQ(clicks, 1);
    // The tap still reaches the button at the place to which the drag has moved it.
    EXPECT_TRUE(host.Tap(button));
    EXPECT_EQ(clicks, 2);
}

// ---- selection ----------------------------------------------------------------------------

TEST_F(ScreenHelpersTest, SelectionFollowsThePanelAndNextHidesAtTheLastLevel) {
    // 0 is the last level, where the next button must be hidden; -1 is the level before it, where
    // it must stay visible.
    for (int offset : {0, -1}) {
        SCOPED_TRACE(offset);
        HeadlessHost host;
        GameSystem* context = StartContext(Locale::KM);
        context->currentLevel = context->maxLevel + offset;
        auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* before = GameObject::Create("Before");
        // Something has to be selected before the panel opens, so that there is a previous
        // selection to remember.
        events->SetSelectedGameObject(before);

        GameObject* panel = GameObject::Create("Panel");
        // The panel stays inactive while it is put together. Selecting and remembering happen when
        // it is shown, and by then the fields of the component must be filled in.
        panel->SetActive(false);
        GameObject* first = GameObject::Create("First", panel);
        GameObject* next = GameObject::Create("Next", panel);
        auto* select = panel->AddComponent<VLNSelectButton>();
        select->selectedButton = first;
        select->buttonNext = next;
        select->forceSelect = true;
        panel->SetActive(true);

        EXPECT_EQ(events->currentSelectedGameObject(), first);
        EXPECT_EQ(select->previousButton, before);
        EXPECT_EQ(next->activeSelf(), offset < 0);

        host.RunFrames(1);
        // Clears the selection behind the panel's back; with forceSelect set, the next frame must
        // bring it back.
        events->SetSelectedGameObject(nullptr);
        host.RunFrames(1);
        EXPECT_EQ(events->currentSelectedGameObject(), first);  // forced back

        select->RevertSelection();
        EXPECT_EQ(events->currentSelectedGameObject(), before);
        // With a live button selected again, the null at the end shows that the revert really
        // cleared the selection.
        events->SetSelectedGameObject(first);
        GameObject::Destroy(before);
        host.RunFrames(1);
        select->RevertSelection();  // the old selection is gone: nothing is selected
        EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    }
}

}  // namespace
