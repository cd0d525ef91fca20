#include "ads/ad_manager.h"

#include <string>

#include "ads/admob_service.h"
#include "ads/chartboost_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"

platform::Event<> AdManager::OnVideoComplete;
platform::Event<> AdManager::OnVideoFailed;
platform::Event<> AdManager::OnGiveRewarded;
AdManager* AdManager::instance = nullptr;

void AdManager::Awake() {
    if (instance && instance != this) {
        // A manager from an earlier scene lives on; this copy and its adapters go.
        platform::GameObject::Destroy(gameObject());
        return;
    }
    instance = this;
    platform::GameObject::DontDestroyOnLoad(gameObject());
    AdManager* self = this;
    platform::MobileAds::Initialize([self](const platform::InitializationStatus&) {
        // The manager may have gone while the SDK was starting.
        if (instance == self) self->OnAdmobInitialized();
    });
}

void AdManager::OnAdmobInitialized() {
    platform::RequestConfiguration configuration;
    if (admobService) configuration.testDeviceIds = admobService->testDeviceIds;
    platform::MobileAds::SetRequestConfiguration(configuration);
    if (!admobService) return;
    admobService->RequestInterstitial();
    admobService->RequestVideo();
}

void AdManager::OnEnable() {
    // A copy that is removing itself must not hear Chartboost start.
    if (instance != this) return;
    platform::Chartboost::didInitialize.Unsubscribe(chartboostInitializedToken_);
    chartboostInitializedToken_ = platform::Chartboost::didInitialize.Subscribe(
        [this](bool status) { OnChartboostInitialized(status); });
}

void AdManager::OnDisable() {
    platform::Chartboost::didInitialize.Unsubscribe(chartboostInitializedToken_);
}

void AdManager::OnChartboostInitialized(bool status) {
    platform::Debug::Log(std::string("Chartboost didInitialize: ") + (status ? "True" : "False"));
    platform::Debug::Log("Current SDK version: " + platform::Chartboost::GetSdkVersion());
    // Caching is asked for whatever the status: a failed start then shows up as failed caches.
    if (!service) return;
    service->RequestInterstitial();
    service->RequestVideo();
}

void AdManager::OnDestroy() {
    platform::Chartboost::didInitialize.Unsubscribe(chartboostInitializedToken_);
    if (instance != this) return;
    instance = nullptr;
    // The manager lives for the whole run, so its going ends the run's listeners too; a next run
    // (a new engine in the same process) starts with no stale handlers.
    OnVideoComplete.Clear();
    OnVideoFailed.Clear();
    OnGiveRewarded.Clear();
}

bool AdManager::ShowIntersitial() {
    // AdMob only: its adapter reloads by itself after a close or a failed load.
    if (admobService && admobService->IsInterstitialReady()) {
        admobService->ShowInterstitial();
        return true;
    }
    return false;
}

bool AdManager::IsVideoLoaded() {
    if (admobService && admobService->IsVideoLoaded()) return true;
    return service && service->IsVideoLoaded();
}

void AdManager::ShowVideo() {
    if (admobService && admobService->IsVideoLoaded()) {
        admobService->ShowVideo();
        return;
    }
    // Shows Chartboost's video when one is cached, otherwise only asks Chartboost to cache one.
    if (service) service->ShowVideo();
}

// The game shows no banners: these placements are kept so that callers need not change when it
// does.
void AdManager::ShowBottomBanner(bool) {}
void AdManager::ShowTopBanner(bool) {}
void AdManager::HideAllBanner() {}
void AdManager::HideTopBanner() {}
void AdManager::HideBottomBanner() {}
void AdManager::ShowBannerTopAtLoaderIfNecessary() {}
void AdManager::ShowBannerBottomAtLoaderIfNecessary() {}
void AdManager::ShowBannerTopAtSearchIfNecessary() {}
void AdManager::ShowBannerTopAtResultIfNecessary() {}
void AdManager::ShowBannerBottomAtHistoryIfNecessary() {}
void AdManager::ShowBannerBottomAtRequestIfNecessary() {}
void AdManager::ShowBannerBottomAtLeaderboardIfNecessary() {}
void AdManager::ShowInterstitialLeaderboardIfNecessary() {}
