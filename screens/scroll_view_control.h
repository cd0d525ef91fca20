#pragma once
// Snaps a horizontally dragged strip of pages to a whole page when the player lets go: to the
// page the strip is on, or to the next one to the left when the pointer moved left. The drag
// itself belongs to the scroll area that holds the strip. A turn of the wheel or a touchpad's
// scroll over the strip's area (a notch's worth, however it is split) turns one page: down or
// right to the next page, up or left to the one before.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace platform {
class GameObject;
}

class ScrollViewControl : public platform::Component {
  public:
    float speedScroll = 0.2f;                   // fraction of the remaining distance per second
    platform::GameObject* _rectTran = nullptr;  // the strip: this object
    float beginMouse = 0;                       // pointer x where the last press began
    int delta = 1108;                           // width of one page
    platform::Vec3 newPosition;                 // where the snap goes
    bool move = false;                          // a snap is under way

    // The strip's pages lie at x = 0, -delta, ... -PAGES_BEYOND_FIRST * delta; releases outside
    // that range start no snap.
    static constexpr int PAGES_BEYOND_FIRST = 4;

    void Awake() override;
    void Update() override;

  private:
    void Wheel(platform::Vec3 at, float lowest);
    void MoveLerp();
    float wheelNotches_ = 0;
};
