#include "screens/scroll_view_control.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"

void ScrollViewControl::Awake() {
    _rectTran = gameObject();
}

void ScrollViewControl::Update() {
    if (!_rectTran) return;
    const float pointerX = platform::Input::mousePosition().x;
    if (platform::Input::GetMouseButtonDown(0)) {
        beginMouse = pointerX;
        move = false;  // a touch stops a snap under way
    }
    const platform::Vec3 at = _rectTran->transform().localPosition;
    const float lowest = -static_cast<float>(PAGES_BEYOND_FIRST) * static_cast<float>(delta);
    if (platform::Input::GetMouseButtonUp(0) && at.x < 0 && at.x > lowest && delta != 0) {
        int page =
            static_cast<int>(at.x / static_cast<float>(delta));  // toward zero: 0, -1, -2, -3
        if (pointerX < beginMouse) page -= 1;
        newPosition = {static_cast<float>(page * delta), at.y, at.z};
        move = true;
    }
    Wheel(at, lowest);
    if (move) MoveLerp();
}

void ScrollViewControl::Wheel(platform::Vec3 at, float lowest) {
    const platform::Vec2 notches = platform::Input::mouseScrollDelta();
    if (notches.x == 0 && notches.y == 0) return;
    platform::GameObject* area = _rectTran->parent();
    if (delta == 0 || platform::Input::GetMouseButton(0) ||
        (area && !platform::ui::Contains(*area, platform::Input::scrollPosition())))
        return;
    // A touchpad sends many small deltas for one swipe: a page per notch's worth, and none
    // while the strip is still on its way to a page.
    if (move) {
        wheelNotches_ = 0;
        return;
    }
    wheelNotches_ += notches.x - notches.y;
    if (std::fabs(wheelNotches_) < 1) return;
    const float width = static_cast<float>(delta);
    float page = std::round(at.x / width) + (wheelNotches_ > 0 ? -1.0f : 1.0f);
    wheelNotches_ = 0;
    if (auto* scroll = area ? area->GetComponent<platform::ScrollRect>() : nullptr)
        lowest = std::max(lowest, scroll->minPosition.x);
    newPosition = {std::clamp(page * width, std::min(lowest, 0.0f), 0.0f), at.y, at.z};
    move = newPosition.x != at.x;
}

void ScrollViewControl::MoveLerp() {
    platform::Vec3& at = _rectTran->transform().localPosition;
    if (std::fabs(newPosition.x - at.x) <= 0.1f) {
        // Land exactly on the page. A strip left a hair short of it (it comes in from the right
        // after a drag to the left) reads as the page before, and the next tap anywhere would
        // send it back there.
        at = newPosition;
        move = false;
        return;
    }
    float t = platform::Clamp01(speedScroll * platform::Time::DeltaTime());
    at = at + (newPosition - at) * t;
}
