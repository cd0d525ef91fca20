/*
 * Keeps one AdMob banner view and the flag that says whether it has loaded. A show request
 * displays the loaded view or, failing that, goes to Request, which replaces the current view with
 * a new one and starts its load. The SDK's events then come back through the handlers and update
 * the flag that the next show reads. Subscriptions belong to the current view, so they are removed
 * before that view is let go.
 */
#include "ads/admob_banner_adapter.h"

ZEB_AdmobBannerAdapter::~ZEB_AdmobBannerAdapter() {
    UnSubscribeCallback();
}

// The position is stored first because Request reads it when it creates a view.
void ZEB_AdmobBannerAdapter::SetShowBanner(bool is_show, platform::AdPosition position) {
    bannerPosition = position;
    ShowBannter(is_show);
}

void ZEB_AdmobBannerAdapter::ShowBannter(bool is_show) {
    if (is_show)
        ShowBanner();
    else
        HideBanner();
}

void ZEB_AdmobBannerAdapter::Request() {
    if (bannerView) {
        // Handlers come off before Destroy, so nothing the old view raises from then on can change
        // the state kept for the new one.
        UnSubscribeCallback();
        bannerView->Destroy();
        bannerView.reset();
    }
    bannerView =
        platform::BannerView::Create(adUnitId, platform::AdSize::SmartBanner(), bannerPosition);
    // Subscribing comes before LoadAd so that the outcome of the load cannot be missed.
    SubscribeCallback();
    bannerView->LoadAd(platform::AdRequest{});
}

void ZEB_AdmobBannerAdapter::DestroyBanner() {
    isBannerLoad_ = false;
    if (!bannerView) return;
    UnSubscribeCallback();
    bannerView->Destroy();
    bannerView.reset();
}

void ZEB_AdmobBannerAdapter::ShowBanner() {
    if (isBannerLoad_ && bannerView) {
        bannerView->Show();
        return;
    }
    Request();
}

void ZEB_AdmobBannerAdapter::HideBanner() {
    // The loaded flag stays set, so the next show reuses this view without a new load.
    if (bannerView) bannerView->Hide();
}

void ZEB_AdmobBannerAdapter::HandleOnAdLoaded() {
    logMessage("HandleOnAdLoaded");
    isBannerLoad_ = true;
}

void ZEB_AdmobBannerAdapter::HandleOnAdFailedToLoad(const platform::AdError& error) {
    logMessage("HandleOnAdFailedToLoad: " + error.message);
    isBannerLoad_ = false;
}

void ZEB_AdmobBannerAdapter::HandleOnAdOpened() {
    logMessage("HandleOnAdOpened");
}
void ZEB_AdmobBannerAdapter::HandleOnAdClosed() {
    logMessage("HandleOnAdClosed");
}

void ZEB_AdmobBannerAdapter::OnDestroy() {
    UnSubscribeCallback();
}

void ZEB_AdmobBannerAdapter::SubscribeCallback() {
    if (!bannerView) return;
    loadedToken_ = bannerView->OnAdLoaded.Subscribe([this] { HandleOnAdLoaded(); });
    failedToken_ = bannerView->OnAdFailedToLoad.Subscribe(
        [this](const platform::AdError& e) { HandleOnAdFailedToLoad(e); });
    openedToken_ = bannerView->OnAdOpening.Subscribe([this] { HandleOnAdOpened(); });
    closedToken_ = bannerView->OnAdClosed.Subscribe([this] { HandleOnAdClosed(); });
}

// Must run while bannerView still points at the view the tokens came from; once the pointer is
// reset, this does nothing.
void ZEB_AdmobBannerAdapter::UnSubscribeCallback() {
    if (!bannerView) return;
    bannerView->OnAdLoaded.Unsubscribe(loadedToken_);
    bannerView->OnAdFailedToLoad.Unsubscribe(failedToken_);
    bannerView->OnAdOpening.Unsubscribe(openedToken_);
    bannerView->OnAdClosed.Unsubscribe(closedToken_);
}

void ZEB_AdmobBannerAdapter::logMessage(std::string_view) {}
