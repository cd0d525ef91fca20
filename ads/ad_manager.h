#pragma once
// The game's one entry point to advertising. It starts both ad networks, decides which network
// serves an interstitial or a rewarded video, and announces a rewarded video's outcome through
// three static events, raised on the main thread.

#include "platform/engine/component.h"
#include "platform/engine/event.h"

class ZEB_AdmobService;
class ZEB_ChartboostService;

class AdManager : public platform::Component {
  public:
    static platform::Event<> OnVideoComplete;  // a rewarded video was closed
    static platform::Event<> OnVideoFailed;    // a rewarded video failed to show or to load
    static platform::Event<> OnGiveRewarded;   // the player is to receive the reward

    static AdManager* instance;

    ZEB_AdmobService* admobService = nullptr;  // set in the scene
    ZEB_ChartboostService* service = nullptr;  // set in the scene

    // True when an interstitial was shown (AdMob only).
    bool ShowIntersitial();
    // A rewarded video is ready (AdMob, else Chartboost).
    bool IsVideoLoaded();
    // Shows AdMob's rewarded video if ready, else Chartboost's (which only caches when empty).
    void ShowVideo();

    // Banner and placement operations: part of the interface, no effect in this game.
    void ShowBottomBanner(bool toShow);
    void ShowTopBanner(bool toShow);
    void HideAllBanner();
    void HideTopBanner();
    void HideBottomBanner();
    void ShowBannerTopAtLoaderIfNecessary();
    void ShowBannerBottomAtLoaderIfNecessary();
    void ShowBannerTopAtSearchIfNecessary();
    void ShowBannerTopAtResultIfNecessary();
    void ShowBannerBottomAtHistoryIfNecessary();
    void ShowBannerBottomAtRequestIfNecessary();
    void ShowBannerBottomAtLeaderboardIfNecessary();
    void ShowInterstitialLeaderboardIfNecessary();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void OnAdmobInitialized();
    void OnChartboostInitialized(bool status);

    platform::EventToken chartboostInitializedToken_;
};
