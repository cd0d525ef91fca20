// UI controls: taps through the pointer module, covering panels, grid layout, selection and
// keyboard (which reaches only what a tap reaches), fill fractions and animation clips, and the
// overlays over the app.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/services/toast.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/overlays.h"
#include "test_support.h"

using namespace platform;

namespace {

class UiTest : public ::testing::Test {
  protected:
    testing_support::TempDataFolder data;
};

GameObject* MakeButton(const std::string& name, Vec3 at, int* clicks,
                       GameObject* parent = nullptr) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform().localPosition = at;
    o->transform().size = {200, 100};
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    b->onClick.Subscribe([clicks] { ++*clicks; });
    return o;
}

TEST_F(UiTest, TapsClickButtonsUnlessCoveredOrDisabled) {
    HeadlessHost host;
    int clicks = 0;
    GameObject* button = MakeButton("Play", {0, 0, 0}, &clicks);
    EXPECT_TRUE(host.Tap(button));
    EXPECT_EQ(clicks, 1);

    button->GetComponent<Button>()->interactable = false;
    host.TapAt({0, 0});
    EXPECT_EQ(clicks, 1);
    button->GetComponent<Button>()->interactable = true;

    GameObject* panel = GameObject::Create("Panel");  // drawn later, so on top
    panel->transform().size = CANVAS_SIZE;
    panel->AddComponent<Image>();
    EXPECT_FALSE(host.Tap(button));
    host.TapAt({0, 0});
    EXPECT_EQ(clicks, 1);
    panel->SetActive(false);
    EXPECT_TRUE(host.Tap("Play"));
    EXPECT_EQ(clicks, 2);

    // A press that is released elsewhere is no click.
    host.engine().input().QueuePointerDown({0, 0});
    host.RunFrames(1);
    host.engine().input().QueuePointerUp({500, 800});
    host.RunFrames(1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, PersistentListenersFollowClones) {
    HeadlessHost host;
    GameObject* tmpl = GameObject::Create("Letter");
    tmpl->transform().size = {100, 100};
    tmpl->AddComponent<Image>();
    std::string tapped;
    int codeClicks = 0;
    auto* b = tmpl->AddComponent<Button>();
    b->AddPersistentListener([&](GameObject& self) { tapped = self.name(); });
    b->onClick.Subscribe([&] { ++codeClicks; });
    tmpl->SetActive(false);
    GameObject* copy = GameObject::Instantiate(*tmpl, nullptr);
    copy->SetName("Copy");
    copy->SetActive(true);
    EXPECT_TRUE(host.Tap(copy));
    EXPECT_EQ(tapped, "Copy");
    EXPECT_EQ(codeClicks, 0) << "listeners added in code stay with the original";
}

TEST_F(UiTest, GridLaysOutInOrderAndOnlyWhenChildrenChange) {
    HeadlessHost host;
    GameObject* gridObject = GameObject::Create("Grid");
    gridObject->transform().size = {1000, 600};
    auto* grid = gridObject->AddComponent<GridLayout>();
    grid->cellSize = {100, 100};
    grid->spacing = {0, 0};
    grid->columns = 3;
    std::vector<GameObject*> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(GameObject::Create("C" + std::to_string(i), gridObject));
    host.RunFrames(1);
    EXPECT_EQ(cells[0]->transform().localPosition, (Vec3{-100, 50, 0}));
    EXPECT_EQ(cells[2]->transform().localPosition, (Vec3{100, 50, 0}));
    EXPECT_EQ(cells[3]->transform().localPosition, (Vec3{0, -50, 0})) << "the last row is centred";

    cells[0]->transform().localPosition.x = 999;  // moved by hand: the grid leaves it
    host.RunFrames(1);
    EXPECT_EQ(cells[0]->transform().localPosition.x, 999);
    cells[0]->SetSiblingIndex(1);  // a new order: laid out again
    host.RunFrames(1);
    EXPECT_EQ(cells[0]->transform().localPosition.x, 0);
    EXPECT_EQ(cells[1]->transform().localPosition.x, -100);
}

// A key pressed and released between two frames (a quick tap, a frame that came late) still
// counts, once per press: arrows move the selection and Enter presses it.
TEST_F(UiTest, QuickKeyTapsWithinOneFrameEachCountOnce) {
    HeadlessHost host;
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    int clicks[3] = {};
    GameObject* buttons[3] = {MakeButton("A", {-300, 0, 0}, &clicks[0]),
                              MakeButton("B", {0, 0, 0}, &clicks[1]),
                              MakeButton("C", {300, 0, 0}, &clicks[2])};
    host.RunFrames(1);
    EventSystem* events = EventSystem::current();
    events->SetSelectedGameObject(buttons[0]);
    InputSystem& input = host.engine().input();
    auto tap = [&](Key key) {
        input.QueueKeyDown(key);
        input.QueueKeyUp(key);
    };
    tap(Key::Right);
    host.RunFrames(1);
    EXPECT_EQ(events->currentSelectedGameObject(), buttons[1]);
    tap(Key::Right);
    tap(Key::Left);
    tap(Key::Right);
    host.RunFrames(1);
    EXPECT_EQ(events->currentSelectedGameObject(), buttons[2]);
    tap(Key::Return);
    host.RunFrames(1);
    EXPECT_EQ(clicks[2], 1);
    // Held down, an arrow moves once; a repeated key-down while held is no new press.
    input.QueueKeyDown(Key::Left);
    host.RunFrames(1);
    input.QueueKeyDown(Key::Left);
    host.RunFrames(5);
    EXPECT_EQ(events->currentSelectedGameObject(), buttons[1]);
    input.QueueKeyUp(Key::Left);
    host.RunFrames(1);
    EXPECT_EQ(events->currentSelectedGameObject(), buttons[1]);
    EXPECT_EQ(clicks[0] + clicks[1], 0);
}

TEST_F(UiTest, SubmitClicksTheSelectionAndArrowsMoveIt) {
    HeadlessHost host;
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    int left = 0, right = 0;
    GameObject* a = MakeButton("Left", {-300, 0, 0}, &left);
    GameObject* b = MakeButton("Right", {300, 0, 0}, &right);
    host.RunFrames(1);
    EventSystem::current()->SetSelectedGameObject(a);
    host.PressKey(Key::Right);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), b);
    host.PressKey(Key::Return);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    GameObject::Destroy(b);
    host.RunFrames(1);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);

    // A switched-off event system forgets a freed selection too: switched on again, Submit
    // clicks nothing instead of a freed button.
    for (bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject ? "object deactivated" : "component disabled");
        EventSystem* system = EventSystem::current();
        ASSERT_NE(system, nullptr);
        int clicks = 0;
        GameObject* doomed = MakeButton("Doomed", {0, 300, 0}, &clicks);
        system->SetSelectedGameObject(doomed);
        if (wholeObject)
            system->gameObject()->SetActive(false);
        else
            system->SetEnabled(false);
        EXPECT_EQ(EventSystem::current(), nullptr);
        GameObject::Destroy(doomed);
        host.RunFrames(1);
        if (wholeObject)
            system->gameObject()->SetActive(true);
        else
            system->SetEnabled(true);
        EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
        host.PressKey(Key::Return);
        EXPECT_EQ(clicks + left + right, 1);
    }
}

TEST_F(UiTest, KeysSelectAndSubmitOnlyWhatATapWouldPress) {
    HeadlessHost host;
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    int under = 0, beside = 0, own = 0;
    GameObject* left = MakeButton("Under", {-300, 0, 0}, &under);
    GameObject* right = MakeButton("Beside", {300, 0, 0}, &beside);
    // A panel over the left half: its card takes every tap there, its own button sits on it.
    GameObject* panel = GameObject::Create("Panel");
    panel->transform().localPosition = {-300, 0, 0};
    panel->transform().size = {480, 1920};
    panel->AddComponent<Image>();
    GameObject* ok = MakeButton("Ok", {0, -400, 0}, &own, panel);
    host.RunFrames(1);
    EventSystem* events = EventSystem::current();
    ASSERT_FALSE(host.Tap(left));

    // A selection the panel now covers: Submit presses nothing, and the first arrow moves the
    // focus onto something a tap could press.
    events->SetSelectedGameObject(left);
    host.PressKey(Key::Return);
    EXPECT_EQ(under, 0);
    host.PressKey(Key::Up);
    GameObject* first = events->currentSelectedGameObject();
    EXPECT_TRUE(first == ok || first == right);
    // However the arrows go, they never land under the panel.
    for (Key key : {Key::Left, Key::Up, Key::Right, Key::Down, Key::Left, Key::Left, Key::Up}) {
        host.PressKey(key);
        EXPECT_NE(events->currentSelectedGameObject(), left);
    }
    events->SetSelectedGameObject(right);
    host.PressKey(Key::Left);
    EXPECT_EQ(events->currentSelectedGameObject(), ok);
    host.PressKey(Key::Return);
    EXPECT_EQ(own, 1);

    // A button that cannot be used is no stop for the arrows, as for taps.
    ok->GetComponent<Button>()->interactable = false;
    events->SetSelectedGameObject(right);
    host.PressKey(Key::Left);
    EXPECT_EQ(events->currentSelectedGameObject(), right);

    // The panel gone, the arrows and Submit reach the button again.
    panel->SetActive(false);
    host.PressKey(Key::Left);
    EXPECT_EQ(events->currentSelectedGameObject(), left);
    host.PressKey(Key::Return);
    EXPECT_EQ(under, 1);
    EXPECT_EQ(beside, 0);
}

TEST_F(UiTest, FillClampsAndClipsReportLengths) {
    HeadlessHost host;
    GameObject* o = GameObject::Create("Bar");
    auto* image = o->AddComponent<Image>();
    image->SetFillAmount(26.0f / 20.0f);
    EXPECT_EQ(image->fillAmount(), 1);
    image->SetFillAmount(-1);
    EXPECT_EQ(image->fillAmount(), 0);

    auto* anim = o->AddComponent<Animation>();
    anim->AddClip({"LetterSpawn", 0.3f, AnimationClip::Tween::Pop});
    EXPECT_EQ(anim->GetClipLength("LetterSpawn"), 0.3f);
    EXPECT_FALSE(anim->GetClipLength("Missing").has_value());
    EXPECT_TRUE(anim->Play("LetterSpawn"));
    EXPECT_FALSE(anim->Play("Missing"));
    host.RunSeconds(0.5f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->history(), (std::vector<std::string>{"LetterSpawn"}));
}

// The overlays know what is on screen only from the source a host gives them.
TEST(OverlaysTest, AnAdTakesEveryPressAndKeyAndOnlyItsCloseButtonOrTheBackKeyClosesIt) {
    bool shown = false, busy = false;
    int closes = 0;
    OverlaySource source;
    source.shownAd = [&]() -> std::optional<ShownAdView> {
        if (!shown) return std::nullopt;
        return ShownAdView{"Net", "interstitial", 2.5f};
    };
    source.closeAd = [&] {
        ++closes;
        shown = false;
    };
    source.busy = [&] { return busy; };
    Overlays overlays({}, source);
    EXPECT_FALSE(overlays.TakeKey(Key::Escape, true));
    EXPECT_FALSE(overlays.TakePointer({0, 0}, false));

    struct KeyCase {
        Key key;
        bool down;
        bool closes;
    };
    const KeyCase keys[] = {
        {Key::Escape, true, true},  {Key::Back, true, true},   {Key::Escape, false, false},
        {Key::Return, true, false}, {Key::Space, true, false}, {Key::Left, true, false},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(static_cast<int>(k.key));
        shown = true;
        closes = 0;
        EXPECT_TRUE(overlays.TakeKey(k.key, k.down));
        EXPECT_EQ(closes, k.closes ? 1 : 0);
    }

    const Vec2 close = Overlays::CloseButtonBox().center;
    shown = true;
    closes = 0;
    EXPECT_TRUE(overlays.TakePointer(close, false));
    EXPECT_TRUE(overlays.TakePointer({0, 0}, true));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(overlays.TakePointer(close, true));
    EXPECT_EQ(closes, 1);

    // What the source says is what is drawn: the ad with its countdown, the spinner while busy.
    shown = true;
    busy = true;
    RecordingTarget rec;
    overlays.Paint(rec, 0);
    std::vector<std::string> texts;
    int circles = 0;
    for (const auto& c : rec.calls) {
        if (c.kind == RecordingTarget::Call::Kind::Text) texts.push_back(c.text);
        circles += c.kind == RecordingTarget::Call::Kind::Circle;
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Net interstitial"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "3 s left"), texts.end());
    EXPECT_EQ(circles, 1 + 8);  // the close button and the spinner's dots
}

bool ShowsToast(Overlays& overlays, double now, const std::string& text) {
    RecordingTarget rec;
    overlays.Paint(rec, now);
    for (const auto& c : rec.calls)
        if (c.kind == RecordingTarget::Call::Kind::Text && c.text == text) return true;
    return false;
}

TEST_F(UiTest, ToastsShowOverTheHostInTurnForAsLongAsThePhoneKeepsThem) {
    HeadlessHost host;
    auto toasts = ToastPlugin::CreateProvider();
    toasts->ShowLongToast("first");
    toasts->ShowShortToast("second");
    const double start = host.engine().unscaledTime();
    EXPECT_TRUE(ShowsToast(host.overlays(), start + 3.4, "first"));
    EXPECT_TRUE(ShowsToast(host.overlays(), start + 3.6, "second"));  // after the long one
    EXPECT_TRUE(ShowsToast(host.overlays(), start + 5.4, "second"));
    // The overlays keep the frames' clock, drawn or not: a later toast starts when it is shown.
    host.RunSeconds(10);
    toasts->ShowShortToast("later");
    const double now = host.engine().unscaledTime();
    EXPECT_TRUE(ShowsToast(host.overlays(), now + 1.9, "later"));
    EXPECT_FALSE(ShowsToast(host.overlays(), now + 2.1, "later"));
}

}  // namespace

// The letterbox rule both window hosts map a pointer through: the canvas fills the output's
// short side and is centred on whole pixels; on a high-density screen a window unit covers more
// than one output pixel, and a point lands on the same canvas point at every density.
TEST(LetterboxTest, WindowPointsLandOnTheCanvasPointUnderThem) {
    // The canvas's height in a 412-unit-wide window.
    constexpr float PHONE_CANVAS_HEIGHT = 412 * CANVAS_HEIGHT / CANVAS_WIDTH;
    struct Case {
        const char* what;
        Vec2 point, window;
        int outputWidth, outputHeight;
        Vec2 canvas;
    };
    const Case cases[] = {
        {"centre of a canvas-shaped window", {270, 480}, {540, 960}, 540, 960, {0, 0}},
        {"top-left corner", {0, 0}, {540, 960}, 540, 960, {-540, 960}},
        {"bottom-right corner", {540, 960}, {540, 960}, 540, 960, {540, -960}},
        // A wide window: bars left and right (a 1000-pixel canvas is 562.5 wide, 218 left).
        {"left edge beside a bar", {218, 0}, {1000, 1000}, 1000, 1000, {-540, 960}},
        {"on the left bar", {0, 500}, {1000, 1000}, 1000, 1000, {-540 - 218 / (1000.0f / 1920), 0}},
        // A tall phone: bars above and below.
        {"tall window's centre", {206, 457.5f}, {412, 915}, 412, 915, {0, 0}},
        // The same phone at a device-pixel ratio of 2: the window unit is two pixels.
        {"2x centre", {206, 457.5f}, {412, 915}, 824, 1830, {0, 0}},
        {"2x top-left of the canvas",
         {0, (915 - PHONE_CANVAS_HEIGHT) / 2},
         {412, 915},
         824,
         1830,
         {-540, 960}},
        {"2x a quarter across and down the canvas",
         {103, (915 - PHONE_CANVAS_HEIGHT) / 2 + PHONE_CANVAS_HEIGHT / 4},
         {412, 915},
         824,
         1830,
         {-270, 480}},
    };
    for (const Case& c : cases) {
        Vec2 at = WindowToCanvas(c.point, c.window, c.outputWidth, c.outputHeight);
        EXPECT_NEAR(at.x, c.canvas.x, 1.5f) << c.what;
        EXPECT_NEAR(at.y, c.canvas.y, 1.5f) << c.what;
    }
    // The rule's two halves undo each other.
    Letterbox box = Letterbox::Fit(1082, 2402);
    Vec2 back = box.ToCanvas(box.ToPixels({123, -456}).x, box.ToPixels({123, -456}).y);
    EXPECT_NEAR(back.x, 123, 1e-3f);
    EXPECT_NEAR(back.y, -456, 1e-3f);
    EXPECT_FLOAT_EQ(box.scale, 1082 / CANVAS_WIDTH);
    EXPECT_EQ(box.top, std::floor((2402 - CANVAS_HEIGHT * box.scale) / 2));
}
