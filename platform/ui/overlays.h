#pragma once
// What the platform draws over the app: toasts, the simulated full-screen ads (marked as a
// simulation, with their countdown and a close button) and the busy spinner. The look comes
// from an OverlayStyle the game hands over; the overlays only place it.
//
//     Overlays overlays(style);                  // listens for toasts from now on
//     if (!overlays.TakePointer(point)) ...      // an ad on screen takes every press
//     overlays.Paint(target, engine.unscaledTime());

#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/ui/painter.h"

namespace platform {

struct OverlayStyle {
    Color toastFace{0.1f, 0.1f, 0.1f, 0.9f};
    Color toastText{1, 1, 1, 1};
    Color adShade{0, 0, 0, 0.92f};
    Color adCard{0.2f, 0.2f, 0.2f, 1};
    Color adText{1, 1, 1, 1};
    Color adMark{1, 0.8f, 0.2f, 1};  // the "simulated ad" band
    Color adMarkText{0.1f, 0.1f, 0.1f, 1};
    Color closeFace{0.9f, 0.2f, 0.2f, 1};
    Color closeText{1, 1, 1, 1};
    Color spinner{1, 1, 1, 0.9f};
    float toastTextSize = 44;
    float adTextSize = 56;
    std::string closeIcon =
        "X";  // text of the close button (an icon of the icon font when iconFont)
    bool iconFont = false;
    ShapeStyle shapes;  // the toast's and the ad card's corners
};

class Overlays {
  public:
    explicit Overlays(OverlayStyle style = {});
    ~Overlays();
    Overlays(const Overlays&) = delete;
    Overlays& operator=(const Overlays&) = delete;

    // A press at a canvas point: true when an overlay took it (the app must not see it). A press
    // on the close button of a simulated ad closes the ad.
    bool TakePointer(Vec2 point, bool released);
    bool AdOnScreen() const;

    void Paint(DrawTarget& target, double now);

    // The close button of the ad on screen, in canvas units.
    static DrawBox CloseButtonBox();

  private:
    struct Toast {
        std::string text;
        double until = 0;
    };
    OverlayStyle style_;
    std::vector<Toast> toasts_;
    double now_ = 0;
};

}  // namespace platform
