/*
 * Runs the engine frame by frame and feeds it simulated input. Every frame goes through Step,
 * which hands it to the frame driver if one is set; the run loops and the tap, scroll and press
 * helpers build on it. KeyEvent and PointerEvent offer input to the overlays first and queue for
 * the engine only what those leave.
 */
#include "platform/headless/headless_host.h"

#include <cmath>

#include "platform/engine/debug.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_input.h"

namespace platform {

// A frame length of zero or less becomes 1/60 s, since RunSeconds divides by it.
HeadlessHost::HeadlessHost(float frameSeconds)
    : engine_(modules_.List()),
      frameSeconds_(frameSeconds > 0 ? frameSeconds : 1.0f / 60.0f),
      overlays_({}, StandInOverlaySource()) {}

void HeadlessHost::Step() {
    if (driver_)
        driver_(engine_, frameSeconds_);
    else
        engine_.Step(frameSeconds_);
    // Toasts count on the frames' clock, drawn or not.
    overlays_.SetTime(engine_.unscaledTime());
}

// Quit is checked before each frame, so none runs once it has been requested.
void HeadlessHost::RunFrames(int frames) {
    for (int i = 0; i < frames && !engine_.quitRequested(); ++i) Step();
}

void HeadlessHost::RunSeconds(float seconds) {
    // The small subtraction absorbs rounding: a quotient of 60.00001 would otherwise round up to
    // 61 frames instead of 60.
    RunFrames(static_cast<int>(std::ceil(seconds / frameSeconds_ - 1e-4)));
}

// The condition is tested before the first frame and again after each one, so one that already
// holds costs no frame, and one met by the last frame still counts.
bool HeadlessHost::RunUntil(const std::function<bool()>& condition, float maxSeconds) {
    double end = engine_.unscaledTime() + maxSeconds;
    while (!condition()) {
        if (engine_.unscaledTime() >= end || engine_.quitRequested()) return false;
        Step();
    }
    return true;
}

// Queues directly, without asking the overlays. The Step in between puts press and release in
// separate frames, so the game sees the pointer held for one.
void HeadlessHost::TapAt(Vec2 point) {
    engine_.input().QueuePointerDown(point);
    Step();
    engine_.input().QueuePointerUp(point);
    Step();
}

void HeadlessHost::ScrollAt(Vec2 point, Vec2 notches) {
    engine_.input().QueueScroll(notches, point);
    Step();
}

bool HeadlessHost::Tap(GameObject* object) {
    if (!object || !object->activeInHierarchy() || object->isDestroyed()) return false;
    Vec3 c = object->position();
    Vec2 point{c.x, c.y};
    GameObject* hit = ui::Raycast(engine_, point);
    bool reaches = false;
    // The hit may be a descendant, such as a label on a button, so its parents are searched for
    // the object.
    for (GameObject* o = hit; o; o = o->parent())
        if (o == object) reaches = true;
    if (!reaches) return false;
    TapAt(point);
    return true;
}

bool HeadlessHost::Tap(std::string_view path) {
    return Tap(GameObject::Find(path));
}

void HeadlessHost::TypeText(std::string_view utf8) {
    TextInput::Commit(utf8);
}

// Both frames run even when the overlays take the key.
void HeadlessHost::PressKey(Key key) {
    KeyEvent(key, true);
    Step();
    KeyEvent(key, false);
    Step();
}

bool HeadlessHost::KeyEvent(Key key, bool down) {
    if (overlays_.TakeKey(key, down)) return false;
    if (down)
        engine_.input().QueueKeyDown(key);
    else
        engine_.input().QueueKeyUp(key);
    return true;
}

void HeadlessHost::PointerEvent(Vec2 p, int phase) {
    InputSystem& in = engine_.input();
    if (phase == 0) {
        // Remembered until the release, so that a press and its release go to the same receiver.
        pointerTakenByOverlay_ = overlays_.TakePointer(p, false);
        if (pointerTakenByOverlay_) return;
        pointerHeld_ = true;
        in.QueuePointerDown(p);
    } else if (phase == 1) {
        // Moves without a press are dropped, so hovering does not reach the app.
        if (pointerHeld_) in.QueuePointerMove(p);
    } else {
        if (pointerTakenByOverlay_) {
            overlays_.TakePointer(p, true);
            pointerTakenByOverlay_ = false;
            return;
        }
        // A release with no press behind it is ignored.
        if (!pointerHeld_) return;
        pointerHeld_ = false;
        in.QueuePointerUp(p);
    }
}

void HeadlessHost::PressButton(const std::string& name) {
    engine_.input().QueueButtonDown(name);
    Step();
    engine_.input().QueueButtonUp(name);
    Step();
}

const std::vector<std::string>& HeadlessHost::Log() const {
    return Debug::Lines();
}

std::vector<std::string> HeadlessHost::OneShotClips() const {
    std::vector<std::string> out;
    for (const auto& s : engine_.sounds())
        if (s.kind == SoundEvent::Kind::OneShot) out.push_back(s.clip);
    return out;
}

}  // namespace platform
