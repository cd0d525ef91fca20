/*
 * Keeps a rewarded video cached and turns the SDK's reports of a failed cache and of a close into
 * the ad manager's events. A failure goes through RetryLater and WaitThenRetry back to Request; a
 * filled cache sets the retry count back, and a close asks for the next video at once. The other
 * handlers log, do nothing, or answer the SDK's display question. The handlers are bound from
 * OnEnable to OnDisable.
 */
#include "ads/chartboost_video_adapter.h"

#include "ads/ad_manager.h"
#include "platform/engine/debug.h"

using platform::CBLocation;
using platform::Chartboost;

void ZEB_ChartboostVideoAdapter::Request() {
    if (!Chartboost::HasRewardedVideo(CBLocation::Default))
        Chartboost::CacheRewardedVideo(CBLocation::Default);
}

bool ZEB_ChartboostVideoAdapter::IsLoaded() const {
    return Chartboost::HasRewardedVideo(CBLocation::Default);
}

// With nothing cached this shows nothing and only starts a cache; the caller has to call again
// once IsLoaded() is true.
void ZEB_ChartboostVideoAdapter::Show() {
    if (IsLoaded())
        Chartboost::ShowRewardedVideo(CBLocation::Default);
    else
        Request();
}

void ZEB_ChartboostVideoAdapter::didFailToLoadRewardedVideo(const CBLocation& location,
                                                            platform::CBImpressionError error) {
    logMessage("didFailToLoadRewardedVideo: " + std::string(platform::ToString(error)) +
               " at location " + location.ToString());
    // Raised for each failure, retries included: if nothing else requests a video, one unbroken
    // run of failures raises it seven times, for the first attempt and the six retries.
    AdManager::OnVideoFailed.Raise();
    RetryLater();
}

void ZEB_ChartboostVideoAdapter::RetryLater() {
    // One retry waits at a time: a failed show and a failed cache need the same new video.
    if (retry >= MAX_RETRY || IsRoutineRunning(retryRoutine_)) return;
    // Counted when the wait starts, not when the request goes out. Failures one to six in a row
    // bring retry to 6; the seventh finds the limit reached and starts no wait.
    retry += 1;
    retryRoutine_ = StartRoutine(WaitThenRetry(RETRY_DELAY));
}

platform::Routine ZEB_ChartboostVideoAdapter::WaitThenRetry(float delay) {
    co_await platform::WaitForSeconds(delay);
    // Request() looks at the cache again, so a video that arrived during the wait is not asked for
    // twice.
    Request();
}

void ZEB_ChartboostVideoAdapter::didDismissRewardedVideo(const CBLocation& location) {
    logMessage("didDismissRewardedVideo: " + location.ToString());
}

void ZEB_ChartboostVideoAdapter::didCloseRewardedVideo(const CBLocation& location) {
    logMessage("didCloseRewardedVideo: " + location.ToString());
    // Completion is raised before the reward; listeners that rely on this order would notice a
    // swap.
    AdManager::OnVideoComplete.Raise();
    AdManager::OnGiveRewarded.Raise();
    // The shown video has left the cache: the next one is on its way before anyone asks.
    Request();
}

void ZEB_ChartboostVideoAdapter::didClickRewardedVideo(const CBLocation& location) {
    logMessage("didClickRewardedVideo: " + location.ToString());
}

void ZEB_ChartboostVideoAdapter::didCacheRewardedVideo(const CBLocation& location) {
    logMessage("didCacheRewardedVideo: " + location.ToString());
    // A filled cache ends the run of failures, so the next failure has all six retries again.
    retry = 0;
}

// The answer goes back to the SDK: the constant true lets the video be displayed.
bool ZEB_ChartboostVideoAdapter::shouldDisplayRewardedVideo(const CBLocation& location) {
    const bool showVideo = true;
    logMessage("shouldDisplayRewardedVideo @" + location.ToString() + " : " +
               (showVideo ? "True" : "False"));
    return showVideo;
}

// The amount goes no further than the log: OnGiveRewarded is raised at close and carries no
// number.
void ZEB_ChartboostVideoAdapter::didCompleteRewardedVideo(const CBLocation& location, int reward) {
    logMessage("didCompleteRewardedVideo: reward " + std::to_string(reward) + " at location " +
               location.ToString());
}

void ZEB_ChartboostVideoAdapter::didDisplayRewardedVideo(const CBLocation& location) {
    logMessage("didDisplayRewardedVideo: " + location.ToString());
}

void ZEB_ChartboostVideoAdapter::didPauseClickForConfirmation() {}

void ZEB_ChartboostVideoAdapter::willDisplayVideo(const CBLocation& location) {
    logMessage("willDisplayVideo: " + location.ToString());
}

void ZEB_ChartboostVideoAdapter::OnEnable() {
    Subscribe();
}
void ZEB_ChartboostVideoAdapter::OnDisable() {
    Unsubscribe();
}

void ZEB_ChartboostVideoAdapter::Subscribe() {
    Unsubscribe();  // never twice on the same event
    // The lambdas hold a bare this, so a subscription must not outlive the component; OnDisable
    // ends them.
    failToLoadToken_ = Chartboost::didFailToLoadRewardedVideo.Subscribe(
        [this](CBLocation location, platform::CBImpressionError error) {
            didFailToLoadRewardedVideo(location, error);
        });
    dismissToken_ = Chartboost::didDismissRewardedVideo.Subscribe(
        [this](CBLocation l) { didDismissRewardedVideo(l); });
    closeToken_ = Chartboost::didCloseRewardedVideo.Subscribe(
        [this](CBLocation l) { didCloseRewardedVideo(l); });
    clickToken_ = Chartboost::didClickRewardedVideo.Subscribe(
        [this](CBLocation l) { didClickRewardedVideo(l); });
    cacheToken_ = Chartboost::didCacheRewardedVideo.Subscribe(
        [this](CBLocation l) { didCacheRewardedVideo(l); });
    shouldDisplayToken_ = Chartboost::shouldDisplayRewardedVideo.Subscribe(
        [this](const CBLocation& l) { return shouldDisplayRewardedVideo(l); });
    completeToken_ = Chartboost::didCompleteRewardedVideo.Subscribe(
        [this](CBLocation l, int reward) { didCompleteRewardedVideo(l, reward); });
    displayToken_ = Chartboost::didDisplayRewardedVideo.Subscribe(
        [this](CBLocation l) { didDisplayRewardedVideo(l); });
    pauseClickToken_ = Chartboost::didPauseClickForConfirmation.Subscribe(
        [this] { didPauseClickForConfirmation(); });
    willDisplayToken_ =
        Chartboost::willDisplayVideo.Subscribe([this](CBLocation l) { willDisplayVideo(l); });
}

// Also runs at the start of the first Subscribe(), when the tokens are still default-constructed.
// An event added to Subscribe() needs its line here too, or its handler stays bound after
// OnDisable.
void ZEB_ChartboostVideoAdapter::Unsubscribe() {
    Chartboost::didFailToLoadRewardedVideo.Unsubscribe(failToLoadToken_);
    Chartboost::didDismissRewardedVideo.Unsubscribe(dismissToken_);
    Chartboost::didCloseRewardedVideo.Unsubscribe(closeToken_);
    Chartboost::didClickRewardedVideo.Unsubscribe(clickToken_);
    Chartboost::didCacheRewardedVideo.Unsubscribe(cacheToken_);
    Chartboost::shouldDisplayRewardedVideo.Unsubscribe(shouldDisplayToken_);
    Chartboost::didCompleteRewardedVideo.Unsubscribe(completeToken_);
    Chartboost::didDisplayRewardedVideo.Unsubscribe(displayToken_);
    Chartboost::didPauseClickForConfirmation.Unsubscribe(pauseClickToken_);
    Chartboost::willDisplayVideo.Unsubscribe(willDisplayToken_);
}

void ZEB_ChartboostVideoAdapter::logMessage(std::string_view text) {
    platform::Debug::Log(text);
}
