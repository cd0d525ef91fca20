#pragma once
// Chartboost's interstitial at the SDK's default location. It is cached when Chartboost starts;
// nothing in the game shows it, so its handlers only log. Listens to the SDK while enabled.

#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/services/chartboost_sdk.h"

class ZEB_ChartboostInterstitialAdapter : public platform::Component {
  public:
    void Request();
    bool IsLoaded() const;
    void Show();

    // SDK handlers.
    void didFailToLoadInterstitial(const platform::CBLocation& location,
                                   platform::CBImpressionError error);
    void didDismissInterstitial(const platform::CBLocation& location);
    void didCloseInterstitial(const platform::CBLocation& location);
    void didClickInterstitial(const platform::CBLocation& location);
    void didCacheInterstitial(const platform::CBLocation& location);
    bool shouldDisplayInterstitial(const platform::CBLocation& location);
    void didDisplayInterstitial(const platform::CBLocation& location);

    void OnEnable() override;
    void OnDisable() override;

  private:
    void Subscribe();
    void Unsubscribe();
    void logMessage(std::string_view text);

    platform::EventToken failToLoadToken_;
    platform::EventToken dismissToken_;
    platform::EventToken closeToken_;
    platform::EventToken clickToken_;
    platform::EventToken cacheToken_;
    platform::EventToken shouldDisplayToken_;
    platform::EventToken displayToken_;
};
