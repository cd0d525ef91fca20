/*
 * Connects the simulated services to the overlays in two directions. Ads and the spinner are
 * pulled: the callbacks keep no copy of them and ask the simulations anew on each call. Toasts are
 * pushed: a listener installed for the lifetime of an OverlayFeed passes each one on with its
 * duration turned into seconds.
 */
#include "platform/headless/overlay_feed.h"

#include "platform/services/admob_sdk.h"
#include "platform/services/busy_indicator.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/services/toast.h"

namespace platform {

OverlaySource StandInOverlaySource() {
    OverlaySource source;
    source.shownAd = []() -> std::optional<ShownAdView> {
        // Chartboost is asked only when AdMob shows nothing. closeAd tries them in the same order,
        // so it closes the ad reported here.
        if (auto ad = AdMobSimulation::ShownAd())
            return ShownAdView{
                AdMobShownAd::NETWORK,
                ad->format == AdMobShownAd::Format::Rewarded ? "rewarded video" : "interstitial",
                ad->secondsLeft};
        if (auto ad = ChartboostSimulation::ShownAd())
            return ShownAdView{ChartboostShownAd::NETWORK,
                               ad->format == ChartboostShownAd::Format::RewardedVideo
                                   ? "rewarded video"
                                   : "interstitial",
                               ad->secondsLeft};
        return std::nullopt;
    };
    source.closeAd = [] {
        if (!AdMobSimulation::CloseShownAd()) ChartboostSimulation::CloseShownAd();
    };
    source.busy = [] { return BusyIndicator::Visible(); };
    return source;
}

OverlayFeed::OverlayFeed(Overlays& overlays) {
    // The listener keeps a reference, so `overlays` must outlive this feed.
    ToastPlugin::SetListener([&overlays](const ToastMessage& m) {
        overlays.ShowToast(
            m.text, m.duration == ToastDuration::Long ? LONG_TOAST_SECONDS : SHORT_TOAST_SECONDS);
    });
}

OverlayFeed::~OverlayFeed() {
    ToastPlugin::SetListener({});
}

}  // namespace platform
