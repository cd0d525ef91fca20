#pragma once
// The AdMob side of the ad manager: four adapters set in the scene (a top and a bottom banner,
// the interstitial, the rewarded video), reached only through the manager.

#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "platform/engine/component.h"

class ZEB_AdmobBannerAdapter;
class ZEB_AdmobInterstitialAdapter;
class ZEB_AdmobVideoAdapter;

class ZEB_AdmobService : public platform::Component {
  public:
    ZEB_AdmobBannerAdapter* topBannerAdapter = nullptr;
    ZEB_AdmobBannerAdapter* bottomBannerAdapter = nullptr;
    ZEB_AdmobInterstitialAdapter* interstitialAdapter = nullptr;
    ZEB_AdmobVideoAdapter* admobVideoAdapter = nullptr;
    // The devices that receive test ads, handed to the SDK once it has started (set in the scene).
    std::vector<std::string> testDeviceIds{DEFAULT_TEST_DEVICE_ID};

    void ShowBannerTop();
    void ShowBannerBottom();
    void HideTopBanner();
    void HideBottomBanner();
    void RequestInterstitial();
    bool IsInterstitialReady() const;
    void ShowInterstitial();
    void RequestVideo();
    bool IsVideoLoaded() const;
    void ShowVideo();
};
