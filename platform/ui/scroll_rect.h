#pragma once
// A scroll area: a press inside the object's rectangle followed by a drag moves the content
// object with the pointer, kept within limits on its local position. The frame of the release
// moves nothing.
//
// A press that turns into a drag is no click: once the pointer has travelled `dragThreshold`
// from where it went down, a see-through shield covers the area until the release, so the
// button the drag began on (which travels with the content, under the pointer) is not pressed.
// Snapping to pages is left to whoever sits on the content (the level map's page strip).
//
// The mouse wheel and a touchpad's scroll over the area move the content `wheelStep` canvas
// units per notch: down or right shows what lies below or to the right. An area that scrolls
// only sideways takes the wheel's up and down as left and right.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace platform {

class GameObject;

class ScrollRect : public Component {
  public:
    VELUNOR_CLONEABLE(ScrollRect)

    GameObject* content = nullptr;  // the object that moves; usually a child
    bool horizontal = true;
    bool vertical = false;
    // Limits of the content's local position (min ≤ max on each axis).
    Vec2 minPosition;
    Vec2 maxPosition;
    float dragThreshold = 10;  // canvas units
    float wheelStep = 150;     // canvas units per notch; 0 leaves the wheel to the content

    bool dragging() const { return dragging_; }

    void Update() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override {
        map.Remap(content);
        map.Remap(shield_);
    }

  private:
    void Wheel();
    void RaiseShield();
    void LowerShield();

    bool dragging_ = false;
    Vec2 pressedAt_;
    Vec2 lastPointer_;
    GameObject* shield_ = nullptr;
};

}  // namespace platform
