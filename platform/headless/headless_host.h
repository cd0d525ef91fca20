#pragma once
// Runs the engine without a window: frames of a fixed length, taps on buttons through the same
// pointer path a click takes, key and button presses, and what the game logged and played. It
// owns what the platform shows over the app (toasts, simulated ads, the busy spinner), so keys
// meet a simulated ad here the way they do in a window: the back key closes it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/headless/overlay_feed.h"
#include "platform/headless/platform_modules.h"
#include "platform/ui/overlays.h"

namespace platform {

class HeadlessHost {
  public:
    explicit HeadlessHost(float frameSeconds = 1.0f / 60.0f);

    Engine& engine() { return engine_; }
    float frameSeconds() const { return frameSeconds_; }

    void RunFrames(int frames);
    // Runs frames until `seconds` of real (unscaled) time have passed.
    void RunSeconds(float seconds);
    // Runs frames until `condition` holds or `maxSeconds` pass; returns whether it held.
    bool RunUntil(const std::function<bool()>& condition, float maxSeconds);

    // Presses and releases the pointer on the centre of the object (two frames). Returns false
    // when the object is not active or another raycast target covers that point.
    bool Tap(GameObject* object);
    // Taps the active object found by name or path.
    bool Tap(std::string_view path);
    // Presses and releases the pointer at a canvas point (two frames).
    void TapAt(Vec2 point);
    // The wheel turned by `notches` with the pointer at `point` (not pressed), then one frame.
    void ScrollAt(Vec2 point, Vec2 notches);

    // Key or named-button press for the next frame, released the frame after (two frames). A
    // key goes through KeyEvent.
    void PressKey(Key key);
    // Text typed into the control that wants it, as an input method commits it.
    void TypeText(std::string_view utf8);
    void PressButton(const std::string& name);
    // A key pressed or released, as every host reads one: the overlays have it first (over a
    // simulated ad the back key closes the ad and no key reaches the app); otherwise it is the
    // app's in the next frame. Returns whether the app gets it.
    bool KeyEvent(Key key, bool down);
    // A window's pointer (mouse or first finger) at a canvas point, as every window host reads
    // one: phase 0 pressed, 1 moved, 2 released. A press the overlays take (a simulated ad's) is
    // theirs until it is released; otherwise press, moves and release are the app's.
    void PointerEvent(Vec2 point, int phase);

    // What is drawn over the app; a window host paints it after the UI and sets its look.
    Overlays& overlays() { return overlays_; }

    const std::vector<std::string>& Log() const;

    // Who runs each frame: by default the engine steps at once; a window host takes the frame
    // over (events, the step, drawing, presenting), so the same bot plays in a window.
    using FrameDriver = std::function<void(Engine& engine, float frameSeconds)>;
    void SetFrameDriver(FrameDriver driver) { driver_ = std::move(driver); }
    // One frame through the driver.
    void Step();
    const std::vector<SoundEvent>& Sounds() const { return engine_.sounds(); }
    std::vector<std::string> OneShotClips() const;

  private:
    PlatformModules modules_;  // made before the engine and gone after it
    Engine engine_;
    float frameSeconds_;
    FrameDriver driver_;
    Overlays overlays_;
    OverlayFeed toasts_{overlays_};
    bool pointerHeld_ = false;
    bool pointerTakenByOverlay_ = false;
};

}  // namespace platform
