#include "screens/scroll_view_control.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"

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
    if (move) MoveLerp();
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
