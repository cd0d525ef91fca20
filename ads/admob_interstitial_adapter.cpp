#include "ads/admob_interstitial_adapter.h"

ZEB_AdmobInterstitialAdapter::~ZEB_AdmobInterstitialAdapter() {
    // The handlers point at this adapter; the ad object must not outlive them with them attached.
    Unsubscribe();
}

void ZEB_AdmobInterstitialAdapter::Request() {
    if (interstitial) {
        // A loaded ad still waiting to be shown is worth keeping.
        if (interstitial->IsLoaded()) return;
        Unsubscribe();
        interstitial->Destroy();
        interstitial.reset();
    }
    interstitial = platform::InterstitialAd::Create(adUnitId);
    Subscribe();
    interstitial->LoadAd(platform::AdRequest{});
}

bool ZEB_AdmobInterstitialAdapter::IsLoaded() const {
    return interstitial && interstitial->IsLoaded();
}

void ZEB_AdmobInterstitialAdapter::Show() {
    if (IsLoaded()) {
        interstitial->Show();
        return;
    }
    Request();
}

void ZEB_AdmobInterstitialAdapter::HandleOnAdLoaded() {
    logMessage("HandleOnAdLoaded");
}

void ZEB_AdmobInterstitialAdapter::HandleOnAdFailedToLoad(const platform::AdError& error) {
    logMessage("HandleOnAdFailedToLoad: " + error.message);
    if (retry < MAX_RETRY) {
        retry += 1;
        StartRoutine(WaitThenRetry(RETRY_DELAY));
    }
}

void ZEB_AdmobInterstitialAdapter::HandleOnAdOpening() {
    logMessage("HandleOnAdOpening");
}

void ZEB_AdmobInterstitialAdapter::HandleOnAdClosed() {
    logMessage("HandleOnAdClosed");
    // The next interstitial starts loading at once, so it is ready by the next round's end.
    Request();
}

void ZEB_AdmobInterstitialAdapter::OnDestroy() {
    if (!interstitial) return;
    Unsubscribe();
    interstitial->Destroy();
    interstitial.reset();
}

platform::Routine ZEB_AdmobInterstitialAdapter::WaitThenRetry(float delay) {
    co_await platform::WaitForSeconds(delay);
    Request();
}

void ZEB_AdmobInterstitialAdapter::Subscribe() {
    if (!interstitial) return;
    loadedToken_ = interstitial->OnAdLoaded.Subscribe([this] { HandleOnAdLoaded(); });
    failedToken_ = interstitial->OnAdFailedToLoad.Subscribe(
        [this](const platform::AdError& e) { HandleOnAdFailedToLoad(e); });
    openingToken_ = interstitial->OnAdOpening.Subscribe([this] { HandleOnAdOpening(); });
    closedToken_ = interstitial->OnAdClosed.Subscribe([this] { HandleOnAdClosed(); });
}

void ZEB_AdmobInterstitialAdapter::Unsubscribe() {
    if (!interstitial) return;
    interstitial->OnAdLoaded.Unsubscribe(loadedToken_);
    interstitial->OnAdFailedToLoad.Unsubscribe(failedToken_);
    interstitial->OnAdOpening.Unsubscribe(openingToken_);
    interstitial->OnAdClosed.Unsubscribe(closedToken_);
}

// The AdMob side keeps quiet in the game's log.
void ZEB_AdmobInterstitialAdapter::logMessage(std::string_view) {}
