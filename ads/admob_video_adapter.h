#pragma once
// Owns at most one AdMob rewarded ad and turns its callbacks into the ad manager's events. The
// reward is paid at close, not when the SDK reports it, so that the round resumes with the
// boosters in hand once the ad is off the screen; at most one payout per close.

#include <memory>
#include <string>
#include <string_view>

#include "ads/ad_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/services/admob_sdk.h"

class ZEB_AdmobVideoAdapter : public platform::Component {
  public:
    static constexpr int MAX_RETRY = 6;
    static constexpr float RETRY_DELAY = 5.0f;

    std::shared_ptr<platform::RewardedAd> rewardedAd;
    int retry = 0;                  // automatic reloads done so far; never set back
    bool shouldGiveReward = false;  // an earned reward not yet paid out
    std::string adUnitId = DEFAULT_REWARDED_AD_UNIT_ID;  // set in the scene

    ~ZEB_AdmobVideoAdapter() override;

    void Request();
    bool IsLoaded() const;
    void Show();

    // SDK handlers.
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const platform::AdError& error);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const platform::AdError& error);
    void HandleUserEarnedReward(const platform::Reward& reward);
    void HandleRewardedAdClosed();

    void OnDestroy() override;

  private:
    platform::Routine WaitThenRetry(float delay);
    void Subscribe();
    void Unsubscribe();
    void logMessage(std::string_view text);

    platform::EventToken loadedToken_;
    platform::EventToken failedToLoadToken_;
    platform::EventToken openingToken_;
    platform::EventToken failedToShowToken_;
    platform::EventToken rewardToken_;
    platform::EventToken closedToken_;
};
