#pragma once
// What the platform draws over the app: toasts, the simulated full-screen ads (marked as a
// simulation, with their countdown and a close button) and the busy spinner. The look comes
// from an OverlayStyle the game hands over; what is on screen comes from an OverlaySource the
// host connects to the platform's stand-ins (platform/headless/overlay_feed.h), so this layer
// knows no ad network. Every host sends its presses and keys here first:
//
//     Overlays overlays(style, source);
//     overlays.ShowToast("Saved", 2);            // the host's toast listener does this
//     if (!overlays.TakePointer(point, false)) ...  // an ad on screen takes every press
//     if (!overlays.TakeKey(Key::Escape, true)) ... // ... and every key; the back key closes it
//     overlays.Paint(target, engine.unscaledTime());

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/ui/painter.h"

namespace platform {

struct ShownAdView;

// The words of a simulated ad, in the language of the screen under it. Empty functions give
// the English words.
struct AdCaptions {
    FontRole font = FontRole::Ui;
    std::string mark = "SIMULATED AD - not a real advertisement";
    std::function<std::string(const ShownAdView&)> title;  // "AdMob interstitial"
    std::function<std::string(int seconds)> secondsLeft;   // "5 s left"
    std::string finished = "finished";
};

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
    // Asked at every paint, so that the ad speaks the language the player chose since.
    std::function<AdCaptions()> adCaptions;
};

// A full-screen ad on screen, as the overlay shows it.
struct ShownAdView {
    std::string network;  // "AdMob"
    std::string format;   // "interstitial", "rewarded video"
    float secondsLeft = 0;
};

// What is on screen beside the app, asked for at every paint, press and key. An empty function
// means nothing of that kind is ever shown.
struct OverlaySource {
    std::function<std::optional<ShownAdView>()> shownAd;
    std::function<void()> closeAd;  // the player closes the ad on screen
    std::function<bool()> busy;     // the busy spinner shows
};

class Overlays {
  public:
    explicit Overlays(OverlayStyle style = {}, OverlaySource source = {});
    Overlays(const Overlays&) = delete;
    Overlays& operator=(const Overlays&) = delete;

    void SetStyle(OverlayStyle style) { style_ = std::move(style); }
    const OverlayStyle& style() const { return style_; }
    void SetSource(OverlaySource source) { source_ = std::move(source); }

    // A toast on screen for `seconds`, once the toasts before it have gone.
    void ShowToast(std::string text, double seconds);
    // The clock the toasts count on (unscaled seconds); Paint sets it too. Toasts that have
    // gone by then are dropped.
    void SetTime(double now);

    // A press at a canvas point: true when an overlay took it (the app must not see it). A press
    // on the close button of a simulated ad closes the ad.
    bool TakePointer(Vec2 point, bool released);
    // A key pressed (`down`) or released: true when an overlay took it. Over a simulated ad every
    // key is the ad's, and the back key (Escape, or the phone's Back) closes it, as on the phone.
    bool TakeKey(Key key, bool down);
    bool AdOnScreen() const;

    void Paint(DrawTarget& target, double now);

    // The close button of the ad on screen, in canvas units.
    static DrawBox CloseButtonBox();

  private:
    std::optional<ShownAdView> ShownAd() const;
    void CloseAd();

    struct Toast {
        std::string text;
        double until = 0;
    };
    OverlayStyle style_;
    OverlaySource source_;
    std::vector<Toast> toasts_;
    double now_ = 0;
};

}  // namespace platform
