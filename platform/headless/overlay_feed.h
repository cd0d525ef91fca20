#pragma once
// The platform's stand-ins as the overlays show them: the ad on screen of either simulated
// network, the busy spinner, and every toast. The ui layer knows no service and the services
// know no drawing; the host, which puts both on one screen, connects them here, once for every
// host (the window hosts run their frames through a HeadlessHost, which owns the feed).
//
//     Overlays overlays(style, StandInOverlaySource());
//     OverlayFeed toasts(overlays);   // toasts reach the overlays while it lives

#include "platform/ui/overlays.h"

namespace platform {

// As long as the phone keeps its toasts on screen.
inline constexpr double SHORT_TOAST_SECONDS = 2.0;
inline constexpr double LONG_TOAST_SECONDS = 3.5;

// The simulated AdMob and Chartboost ads and the busy indicator.
OverlaySource StandInOverlaySource();

// Hands every toast shown from now on to `overlays`, until destroyed (one engine runs at a time,
// so one host's feed at a time).
class OverlayFeed {
  public:
    explicit OverlayFeed(Overlays& overlays);
    ~OverlayFeed();
    OverlayFeed(const OverlayFeed&) = delete;
    OverlayFeed& operator=(const OverlayFeed&) = delete;
};

}  // namespace platform
