#pragma once
// Owns at most one AdMob interstitial: loads it, shows it when it has loaded, and loads the next
// one after each close. Failed loads are retried 5 s apart, at most six times in the adapter's
// whole life, so a network that has nothing to give is not asked forever.

#include <memory>
#include <string>
#include <string_view>

#include "ads/ad_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/services/admob_sdk.h"

class ZEB_AdmobInterstitialAdapter : public platform::Component {
  public:
    static constexpr int MAX_RETRY = 6;
    static constexpr float RETRY_DELAY = 5.0f;

    std::shared_ptr<platform::InterstitialAd> interstitial;
    int retry = 0;  // automatic reloads done so far; never set back
    std::string adUnitId = DEFAULT_INTERSTITIAL_AD_UNIT_ID;  // set in the scene

    ~ZEB_AdmobInterstitialAdapter() override;

    void Request();
    bool IsLoaded() const;
    void Show();

    // SDK handlers.
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const platform::AdError& error);
    void HandleOnAdOpening();
    void HandleOnAdClosed();

    void OnDestroy() override;

  private:
    platform::Routine WaitThenRetry(float delay);
    void Subscribe();
    void Unsubscribe();
    void logMessage(std::string_view text);

    platform::EventToken loadedToken_;
    platform::EventToken failedToken_;
    platform::EventToken openingToken_;
    platform::EventToken closedToken_;
};
