/*
 * Caches and shows an interstitial, and logs what the SDK reports about it. The ad's state stays
 * with the SDK: caching, showing and the readiness query ask it afresh, and the component itself
 * holds only event tokens. OnEnable binds one handler to each of seven SDK events and OnDisable
 * releases them. A failed cache is logged and not tried again here.
 */
#include "ads/chartboost_interstitial_adapter.h"

#include "platform/engine/debug.h"

using platform::CBLocation;
using platform::Chartboost;

// Asks for a cache only while none is held, so calling it with an ad ready changes nothing.
void ZEB_ChartboostInterstitialAdapter::Request() {
    if (!Chartboost::HasInterstitial(CBLocation::Default))
        Chartboost::CacheInterstitial(CBLocation::Default);
}

bool ZEB_ChartboostInterstitialAdapter::IsLoaded() const {
    return Chartboost::HasInterstitial(CBLocation::Default);
}

// With nothing cached this shows nothing and only starts a cache; the caller has to call again
// once IsLoaded() is true.
void ZEB_ChartboostInterstitialAdapter::Show() {
    if (IsLoaded())
        Chartboost::ShowInterstitial(CBLocation::Default);
    else
        Request();
}

void ZEB_ChartboostInterstitialAdapter::didFailToLoadInterstitial(
    const CBLocation& location, platform::CBImpressionError error) {
    logMessage("didFailToLoadInterstitial: " + std::string(platform::ToString(error)) +
               " at location " + location.ToString());
}

void ZEB_ChartboostInterstitialAdapter::didDismissInterstitial(const CBLocation& location) {
    logMessage("didDismissInterstitial: " + location.ToString());
}

void ZEB_ChartboostInterstitialAdapter::didCloseInterstitial(const CBLocation& location) {
    logMessage("didCloseInterstitial: " + location.ToString());
}

void ZEB_ChartboostInterstitialAdapter::didClickInterstitial(const CBLocation& location) {
    logMessage("didClickInterstitial: " + location.ToString());
}

void ZEB_ChartboostInterstitialAdapter::didCacheInterstitial(const CBLocation& location) {
    logMessage("didCacheInterstitial: " + location.ToString());
}

// The one handler whose result goes back to the SDK: the constant true lets the interstitial be
// displayed.
bool ZEB_ChartboostInterstitialAdapter::shouldDisplayInterstitial(const CBLocation& location) {
    const bool showInterstitial = true;
    logMessage("shouldDisplayInterstitial @" + location.ToString() + " : " +
               (showInterstitial ? "True" : "False"));
    return showInterstitial;
}

void ZEB_ChartboostInterstitialAdapter::didDisplayInterstitial(const CBLocation& location) {
    logMessage("didDisplayInterstitial: " + location.ToString());
}

void ZEB_ChartboostInterstitialAdapter::OnEnable() {
    Subscribe();
}
void ZEB_ChartboostInterstitialAdapter::OnDisable() {
    Unsubscribe();
}

void ZEB_ChartboostInterstitialAdapter::Subscribe() {
    Unsubscribe();  // never twice on the same event
    // The lambdas hold a bare this, so a subscription must not outlive the component; OnDisable
    // ends them.
    failToLoadToken_ = Chartboost::didFailToLoadInterstitial.Subscribe(
        [this](CBLocation location, platform::CBImpressionError error) {
            didFailToLoadInterstitial(location, error);
        });
    dismissToken_ = Chartboost::didDismissInterstitial.Subscribe(
        [this](CBLocation l) { didDismissInterstitial(l); });
    closeToken_ = Chartboost::didCloseInterstitial.Subscribe(
        [this](CBLocation l) { didCloseInterstitial(l); });
    clickToken_ = Chartboost::didClickInterstitial.Subscribe(
        [this](CBLocation l) { didClickInterstitial(l); });
    cacheToken_ = Chartboost::didCacheInterstitial.Subscribe(
        [this](CBLocation l) { didCacheInterstitial(l); });
    // Unlike its neighbours, this lambda has to return the handler's answer, or the SDK's question
    // would go unanswered.
    shouldDisplayToken_ = Chartboost::shouldDisplayInterstitial.Subscribe(
        [this](const CBLocation& l) { return shouldDisplayInterstitial(l); });
    displayToken_ = Chartboost::didDisplayInterstitial.Subscribe(
        [this](CBLocation l) { didDisplayInterstitial(l); });
}

// Also runs at the start of the first Subscribe(), when the tokens are still default-constructed
// and belong to no subscription.
void ZEB_ChartboostInterstitialAdapter::Unsubscribe() {
    Chartboost::didFailToLoadInterstitial.Unsubscribe(failToLoadToken_);
    Chartboost::didDismissInterstitial.Unsubscribe(dismissToken_);
    Chartboost::didCloseInterstitial.Unsubscribe(closeToken_);
    Chartboost::didClickInterstitial.Unsubscribe(clickToken_);
    Chartboost::didCacheInterstitial.Unsubscribe(cacheToken_);
    Chartboost::shouldDisplayInterstitial.Unsubscribe(shouldDisplayToken_);
    Chartboost::didDisplayInterstitial.Unsubscribe(displayToken_);
}

void ZEB_ChartboostInterstitialAdapter::logMessage(std::string_view text) {
    platform::Debug::Log(text);
}
