#pragma once
// Chartboost's rewarded video at the SDK's default location: the ad manager's second source of
// videos. Every close pays the reward (the completion report only logs), and every failed cache
// is reported to the game. Listens to the SDK while enabled.
//
// The SDK never refills its cache by itself, so the adapter keeps a video coming as an SDK user
// must: the next one is cached as soon as a video closes, and a failed cache is tried again
// RETRY_DELAY seconds of game time later, at most MAX_RETRY times in a row.

#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/services/chartboost_sdk.h"

class ZEB_ChartboostVideoAdapter : public platform::Component {
  public:
    static constexpr int MAX_RETRY = 6;
    static constexpr float RETRY_DELAY = 5.0f;

    int retry = 0;  // failed caches retried since the last one that filled

    void Request();
    bool IsLoaded() const;
    void Show();

    // SDK handlers.
    void didFailToLoadRewardedVideo(const platform::CBLocation& location,
                                    platform::CBImpressionError error);
    void didDismissRewardedVideo(const platform::CBLocation& location);
    void didCloseRewardedVideo(const platform::CBLocation& location);
    void didClickRewardedVideo(const platform::CBLocation& location);
    void didCacheRewardedVideo(const platform::CBLocation& location);
    bool shouldDisplayRewardedVideo(const platform::CBLocation& location);
    void didCompleteRewardedVideo(const platform::CBLocation& location, int reward);
    void didDisplayRewardedVideo(const platform::CBLocation& location);
    void didPauseClickForConfirmation();
    void willDisplayVideo(const platform::CBLocation& location);

    void OnEnable() override;
    void OnDisable() override;

  private:
    void RetryLater();
    platform::Routine WaitThenRetry(float delay);
    void Subscribe();
    void Unsubscribe();
    void logMessage(std::string_view text);

    platform::RoutineHandle retryRoutine_;
    platform::EventToken failToLoadToken_;
    platform::EventToken dismissToken_;
    platform::EventToken closeToken_;
    platform::EventToken clickToken_;
    platform::EventToken cacheToken_;
    platform::EventToken shouldDisplayToken_;
    platform::EventToken completeToken_;
    platform::EventToken displayToken_;
    platform::EventToken pauseClickToken_;
    platform::EventToken willDisplayToken_;
};
