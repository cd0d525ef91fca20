#pragma once
// The Chartboost side of the ad manager: its interstitial and rewarded-video adapters, set in
// the scene. Chartboost is the second source of rewarded videos, used when AdMob has none ready.

#include "platform/engine/component.h"

class ZEB_ChartboostInterstitialAdapter;
class ZEB_ChartboostVideoAdapter;

class ZEB_ChartboostService : public platform::Component {
  public:
    ZEB_ChartboostInterstitialAdapter* interstitialAdapter = nullptr;
    ZEB_ChartboostVideoAdapter* videoAdapter = nullptr;

    void RequestInterstitial();
    bool IsInterstitialReady() const;
    void ShowInterstitial();
    void RequestVideo();
    bool IsVideoLoaded() const;
    void ShowVideo();
};
