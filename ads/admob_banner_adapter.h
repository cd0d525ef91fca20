#pragma once
// One AdMob banner slot (the service holds one for the top and one for the bottom of the
// screen). A failed banner is not retried by itself; the next show asks for a new one.

#include <memory>
#include <string>
#include <string_view>

#include "ads/ad_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/services/admob_sdk.h"

class ZEB_AdmobBannerAdapter : public platform::Component {
  public:
    platform::AdPosition bannerPosition = platform::AdPosition::Top;
    std::shared_ptr<platform::BannerView> bannerView;
    std::string adUnitId = DEFAULT_BANNER_AD_UNIT_ID;  // set in the scene

    ~ZEB_AdmobBannerAdapter() override;

    // The current banner view has loaded.
    bool isBannerLoad() const { return isBannerLoad_; }

    void SetShowBanner(bool is_show, platform::AdPosition position);
    void ShowBannter(bool is_show);
    void Request();
    void DestroyBanner();

    // SDK handlers.
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const platform::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    void OnDestroy() override;

  private:
    void ShowBanner();
    void HideBanner();
    void SubscribeCallback();
    void UnSubscribeCallback();
    void logMessage(std::string_view text);

    bool isBannerLoad_ = false;
    platform::EventToken loadedToken_;
    platform::EventToken failedToken_;
    platform::EventToken openedToken_;
    platform::EventToken closedToken_;
};
