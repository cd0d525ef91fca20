/*
 * Loads one AdMob rewarded ad at a time and reports its outcome through AdManager's static events.
 * Request creates the ad, attaches the handlers and starts the load; a failed load schedules a
 * delayed retry, and a close requests the next ad. The reward is only noted in shouldGiveReward
 * when the SDK grants it and is announced once the ad closes.
 */
#include "ads/admob_video_adapter.h"

#include "ads/ad_manager.h"

ZEB_AdmobVideoAdapter::~ZEB_AdmobVideoAdapter() {
    Unsubscribe();
}

void ZEB_AdmobVideoAdapter::Request() {
    if (rewardedAd) {
        // A loaded ad is kept for the next show. One that is not loaded, even if still loading, is
        // dropped and replaced.
        if (rewardedAd->IsLoaded()) return;
        Unsubscribe();
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    rewardedAd = platform::RewardedAd::Create(adUnitId);
    // Handlers are attached before LoadAd so that an early result still reaches them.
    Subscribe();
    rewardedAd->LoadAd(platform::AdRequest{});
}

bool ZEB_AdmobVideoAdapter::IsLoaded() const {
    return rewardedAd && rewardedAd->IsLoaded();
}

void ZEB_AdmobVideoAdapter::Show() {
    // Unlike the interstitial, nothing is loaded here: the ad manager has Chartboost to fall back
    // on.
    if (IsLoaded()) rewardedAd->Show();
}

void ZEB_AdmobVideoAdapter::HandleRewardedAdLoaded() {
    logMessage("HandleRewardedAdLoaded");
}

void ZEB_AdmobVideoAdapter::HandleRewardedAdFailedToLoad(const platform::AdError& error) {
    logMessage("HandleRewardedAdFailedToLoad: " + error.message);
    // The count is spent across all loads: a success does not set it back here, so once it reaches
    // MAX_RETRY a failed load schedules nothing more.
    if (retry < MAX_RETRY) {
        retry += 1;
        StartRoutine(WaitThenRetry(RETRY_DELAY));
    }
}

void ZEB_AdmobVideoAdapter::HandleRewardedAdOpening() {
    logMessage("HandleRewardedAdOpening");
}

void ZEB_AdmobVideoAdapter::HandleRewardedAdFailedToShow(const platform::AdError& error) {
    logMessage("HandleRewardedAdFailedToShow: " + error.message);
    AdManager::OnVideoFailed.Raise();
}

void ZEB_AdmobVideoAdapter::HandleUserEarnedReward(const platform::Reward&) {
    logMessage("HandleUserEarnedReward");
    // Closing early without this event leaves the flag false, so the close announces completion
    // but no reward.
    shouldGiveReward = true;
}

void ZEB_AdmobVideoAdapter::HandleRewardedAdClosed() {
    logMessage("HandleRewardedAdClosed");
    AdManager::OnVideoComplete.Raise();
    if (shouldGiveReward) {
        // Cleared before the event is raised, so one grant is announced once, even if a listener
        // leads back here.
        shouldGiveReward = false;
        AdManager::OnGiveRewarded.Raise();
    }
    Request();
}

void ZEB_AdmobVideoAdapter::OnDestroy() {
    Unsubscribe();
}

platform::Routine ZEB_AdmobVideoAdapter::WaitThenRetry(float delay) {
    co_await platform::WaitForSeconds(delay);
    // If another call has loaded an ad during the wait, Request keeps it and returns.
    Request();
}

void ZEB_AdmobVideoAdapter::Subscribe() {
    if (!rewardedAd) return;
    loadedToken_ = rewardedAd->OnAdLoaded.Subscribe([this] { HandleRewardedAdLoaded(); });
    failedToLoadToken_ = rewardedAd->OnAdFailedToLoad.Subscribe(
        [this](const platform::AdError& e) { HandleRewardedAdFailedToLoad(e); });
    openingToken_ = rewardedAd->OnAdOpening.Subscribe([this] { HandleRewardedAdOpening(); });
    failedToShowToken_ = rewardedAd->OnAdFailedToShow.Subscribe(
        [this](const platform::AdError& e) { HandleRewardedAdFailedToShow(e); });
    rewardToken_ = rewardedAd->OnUserEarnedReward.Subscribe(
        [this](const platform::Reward& r) { HandleUserEarnedReward(r); });
    closedToken_ = rewardedAd->OnAdClosed.Subscribe([this] { HandleRewardedAdClosed(); });
}

// Needs rewardedAd to be the ad that issued the tokens, so callers run it before resetting the
// pointer.
void ZEB_AdmobVideoAdapter::Unsubscribe() {
    if (!rewardedAd) return;
    rewardedAd->OnAdLoaded.Unsubscribe(loadedToken_);
    rewardedAd->OnAdFailedToLoad.Unsubscribe(failedToLoadToken_);
    rewardedAd->OnAdOpening.Unsubscribe(openingToken_);
    rewardedAd->OnAdFailedToShow.Unsubscribe(failedToShowToken_);
    rewardedAd->OnUserEarnedReward.Unsubscribe(rewardToken_);
    rewardedAd->OnAdClosed.Unsubscribe(closedToken_);
}

void ZEB_AdmobVideoAdapter::logMessage(std::string_view) {}
