/*
 * Passes the ad manager's AdMob requests on to the adapter for each ad format and holds no loading
 * state of its own. Readiness is asked of the adapter on each call, and a missing adapter counts
 * as not ready.
 */
#include "ads/admob_service.h"

#include "ads/admob_banner_adapter.h"
#include "ads/admob_interstitial_adapter.h"
#include "ads/admob_video_adapter.h"

// An adapter missing from the scene turns its operations into no-ops.

void ZEB_AdmobService::ShowBannerTop() {
    if (topBannerAdapter) topBannerAdapter->SetShowBanner(true, platform::AdPosition::Top);
}

void ZEB_AdmobService::ShowBannerBottom() {
    if (bottomBannerAdapter) bottomBannerAdapter->SetShowBanner(true, platform::AdPosition::Bottom);
}

void ZEB_AdmobService::HideTopBanner() {
    if (topBannerAdapter) topBannerAdapter->SetShowBanner(false, platform::AdPosition::Top);
}

void ZEB_AdmobService::HideBottomBanner() {
    if (bottomBannerAdapter)
        bottomBannerAdapter->SetShowBanner(false, platform::AdPosition::Bottom);
}

void ZEB_AdmobService::RequestInterstitial() {
    if (interstitialAdapter) interstitialAdapter->Request();
}

bool ZEB_AdmobService::IsInterstitialReady() const {
    return interstitialAdapter && interstitialAdapter->IsLoaded();
}

void ZEB_AdmobService::ShowInterstitial() {
    // Not guarded by readiness: the adapter answers a show without a loaded ad by requesting one.
    if (interstitialAdapter) interstitialAdapter->Show();
}

void ZEB_AdmobService::RequestVideo() {
    if (admobVideoAdapter) admobVideoAdapter->Request();
}

bool ZEB_AdmobService::IsVideoLoaded() const {
    return admobVideoAdapter && admobVideoAdapter->IsLoaded();
}

void ZEB_AdmobService::ShowVideo() {
    // IsVideoLoaded also covers the null check, so the pointer can be used directly.
    if (IsVideoLoaded()) admobVideoAdapter->Show();
}
