#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace platform {
namespace {

// Unlike std::clamp, limits set the wrong way round give the upper one instead of undefined
// behaviour.
float Limit(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

void ScrollRect::Update() {
    if (!content || content->isDestroyed()) {
        dragging_ = false;
        LowerShield();
        return;
    }
    Wheel();
    Vec2 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        dragging_ = ui::Contains(*gameObject(), pointer);
        pressedAt_ = pointer;
        lastPointer_ = pointer;
        return;  // the press itself moves nothing: the pointer's previous place is stale
    }
    if (!dragging_) return;
    if (!Input::GetMouseButton(0)) {
        // The release moves nothing, so that whoever reacts to the release in this frame (the
        // page snap) sees the same position whichever of us updates first. The pointer module
        // has already seen the release (it runs before Update), so the shield can go.
        dragging_ = false;
        LowerShield();
        return;
    }
    // Tracked here rather than through "Mouse X", which also counts the jump to a new press.
    Vec3& at = content->transform().localPosition;
    if (horizontal) at.x = Limit(at.x + (pointer.x - lastPointer_.x), minPosition.x, maxPosition.x);
    if (vertical) at.y = Limit(at.y + (pointer.y - lastPointer_.y), minPosition.y, maxPosition.y);
    lastPointer_ = pointer;
    float dx = horizontal ? pointer.x - pressedAt_.x : 0;
    float dy = vertical ? pointer.y - pressedAt_.y : 0;
    if (std::sqrt(dx * dx + dy * dy) >= dragThreshold) RaiseShield();
}

void ScrollRect::Wheel() {
    Vec2 notches = Input::mouseScrollDelta();
    if ((notches.x == 0 && notches.y == 0) || wheelStep == 0 || dragging_) return;
    if (!ui::Contains(*gameObject(), Input::scrollPosition())) return;
    Vec3& at = content->transform().localPosition;
    if (vertical) at.y = Limit(at.y - notches.y * wheelStep, minPosition.y, maxPosition.y);
    if (horizontal) {
        const float sideways = vertical ? notches.x : notches.x - notches.y;
        at.x = Limit(at.x - sideways * wheelStep, minPosition.x, maxPosition.x);
    }
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    LowerShield();
}

void ScrollRect::RaiseShield() {
    if (!shield_) {
        shield_ = GameObject::Create("DragShield", gameObject());
        auto* image = shield_->AddComponent<Image>();
        image->color = {0, 0, 0, 0};
    }
    shield_->transform().localPosition = {};
    shield_->transform().size = gameObject()->transform().size;
    shield_->SetAsLastSibling();
    shield_->SetActive(true);
}

void ScrollRect::LowerShield() {
    if (shield_ && !shield_->isDestroyed()) shield_->SetActive(false);
}

}  // namespace platform
