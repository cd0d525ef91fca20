#pragma once
// Runs the engine without a window: frames of a fixed length, taps on buttons through the same
// pointer path a click takes, key and button presses, and what the game logged and played.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/headless/platform_modules.h"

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

    // Key or named-button press for the next frame, released the frame after (two frames).
    void PressKey(Key key);
    void PressButton(const std::string& name);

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
};

}  // namespace platform
