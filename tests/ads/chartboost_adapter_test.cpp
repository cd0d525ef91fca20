// The Chartboost adapters against the SDK stand-in: their log lines, the reward at every close,
// failed caches reported to the game, the next video cached after a close and failed caches
// retried a few times on game time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ad_test_support.h"
#include "ads/ad_settings.h"
#include "ads/chartboost_interstitial_adapter.h"
#include "ads/chartboost_video_adapter.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/services/chartboost_sdk.h"

using namespace platform;
using ads_testing::Lines;

namespace {

// Puts both Chartboost adapters on one object in a headless engine and checks them in two ways: by
// calling their handlers directly, and by starting the simulated SDK and running frames so that
// its events call them. Results are read from the debug log, from the calls the simulation records
// and from `events`, which holds what reached the game. Tests that steer the first cache do so
// before StartChartboost(), and frames must run before an SDK answer can be seen.
class ChartboostAdapterTest : public ads_testing::AdTest {
  protected:
    void SetUp() override {
        AdTest::SetUp();
        host = std::make_unique<HeadlessHost>(0.05f);
        object = GameObject::Create("ChartboostService");
        interstitial = object->AddComponent<ZEB_ChartboostInterstitialAdapter>();
        video = object->AddComponent<ZEB_ChartboostVideoAdapter>();
    }
    // Takes things down in the reverse order of SetUp: the engine goes first, while what the base
    // fixture set up is still there.
    void TearDown() override {
        host.reset();
        AdTest::TearDown();
    }

    // Waits for the start to finish, since a cache asked for earlier fails. The recorded calls are
    // then cleared, so a test counts only what its adapters ask for. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void StartChartboost() {
        Chartboost::CreateWithAppId(DEFAULT_CHARTBOOST_APP_ID, DEFAULT_CHARTBOOST_APP_SIGNATURE);
        ASSERT_TRUE(host->RunUntil([] { return Chartboost::IsInitialized(); }, 2));
        ChartboostSimulation::ClearCalls();
    }
    // The log lines from `from` on.
    static Lines LinesFrom(std::size_t from) {
        const auto& all = Debug::Lines();
        // The clamp turns a `from` past the end into an empty list instead of an invalid iterator.
        // With five lines, `from` 3 gives the last two.
        return Lines(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }

    std::unique_ptr<HeadlessHost> host;
    // Plain pointers, never deleted here; they are of use only while the host lives.
    GameObject* object = nullptr;
    ZEB_ChartboostInterstitialAdapter* interstitial = nullptr;
    ZEB_ChartboostVideoAdapter* video = nullptr;
};

TEST_F(ChartboostAdapterTest, EachHandlerLogsItsLineAndAMissingLocationAddsNothing) {
    const CBLocation here{"Default"};
    // A location without a name: the expected lines simply end, or go on, where the name would
    // stand.
    const CBLocation none;
    // The call is wrapped in a function so that it runs inside the loop, after the log's length
    // has been noted.
    struct Case {
        std::function<void()> call;
        std::string line;
    };
    // The order of the rows matters for `events` at the end: the video's failure comes before its
    // close. The rows for didCompleteRewardedVideo add nothing there, whatever the reward.
    const std::vector<Case> cases = {
        {[&] { interstitial->didFailToLoadInterstitial(here, CBImpressionError::NoAdFound); },
         "didFailToLoadInterstitial: NoAdFound at location Default"},
        {[&] { interstitial->didFailToLoadInterstitial(none, CBImpressionError::NetworkFailure); },
         "didFailToLoadInterstitial: NetworkFailure at location "},
        {[&] { interstitial->didDismissInterstitial(here); }, "didDismissInterstitial: Default"},
        {[&] { interstitial->didCloseInterstitial(here); }, "didCloseInterstitial: Default"},
        {[&] { interstitial->didClickInterstitial(none); }, "didClickInterstitial: "},
        {[&] { interstitial->didCacheInterstitial(here); }, "didCacheInterstitial: Default"},
        {[&] { EXPECT_TRUE(interstitial->shouldDisplayInterstitial(here)); },
         "shouldDisplayInterstitial @Default : True"},
        {[&] { EXPECT_TRUE(interstitial->shouldDisplayInterstitial(none)); },
         "shouldDisplayInterstitial @ : True"},
        {[&] { interstitial->didDisplayInterstitial(here); }, "didDisplayInterstitial: Default"},
        {[&] { video->didFailToLoadRewardedVideo(here, CBImpressionError::InternetUnavailable); },
         "didFailToLoadRewardedVideo: InternetUnavailable at location Default"},
        {[&] { video->didDismissRewardedVideo(here); }, "didDismissRewardedVideo: Default"},
        {[&] { video->didCloseRewardedVideo(none); }, "didCloseRewardedVideo: "},
        {[&] { video->didClickRewardedVideo(here); }, "didClickRewardedVideo: Default"},
        {[&] { video->didCacheRewardedVideo(here); }, "didCacheRewardedVideo: Default"},
        {[&] { EXPECT_TRUE(video->shouldDisplayRewardedVideo(here)); },
         "shouldDisplayRewardedVideo @Default : True"},
        {[&] { video->didCompleteRewardedVideo(here, 25); },
         "didCompleteRewardedVideo: reward 25 at location Default"},
        {[&] { video->didCompleteRewardedVideo(none, 0); },
         "didCompleteRewardedVideo: reward 0 at location "},
        {[&] { video->didDisplayRewardedVideo(here); }, "didDisplayRewardedVideo: Default"},
        {[&] { video->willDisplayVideo(here); }, "willDisplayVideo: Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::size_t before = Debug::Lines().size();
        c.call();
        // Comparing whole lists also catches a handler that logs nothing or logs twice.
        EXPECT_EQ(LinesFrom(before), (Lines{c.line}));
    }
    std::size_t before = Debug::Lines().size();
    video->didPauseClickForConfirmation();
    EXPECT_EQ(Debug::Lines().size(), before);
    // Only the video's failure and close reach the game.
    EXPECT_EQ(events, (Lines{"failed", "complete", "reward"}));
}

TEST_F(ChartboostAdapterTest, AWatchedVideoRunsThroughTheSdkEventsAndPaysAtTheClose) {
    StartChartboost();
    video->Request();
    ASSERT_TRUE(host->RunUntil([&] { return video->IsLoaded(); }, 3));
    // The count stays at one because StartChartboost() cleared the record and the first Request()
    // made the only call.
    video->Request();  // cached already: nothing more is asked for
    EXPECT_EQ(ChartboostSimulation::Calls(), (Lines{"Chartboost.CacheRewardedVideo(Default)"}));

    // Taken after loading, so the line logged for the cached video stays out of the comparison
    // below.
    std::size_t from = Debug::Lines().size();
    video->Show();
    // The wait for the ad to appear is needed: before that no ad is shown either, and the wait for
    // its end would succeed at once.
    ASSERT_TRUE(host->RunUntil([] { return ChartboostSimulation::ShownAd().has_value(); }, 1));
    ASSERT_TRUE(host->RunUntil([] { return !ChartboostSimulation::ShownAd(); }, 10));
    host->RunFrames(1);
    EXPECT_EQ(LinesFrom(from),
              (Lines{"shouldDisplayRewardedVideo @Default : True", "willDisplayVideo: Default",
                     "didDisplayRewardedVideo: Default",
                     "didCompleteRewardedVideo: reward 10 at location Default",
                     "didDismissRewardedVideo: Default", "didCloseRewardedVideo: Default"}));
    EXPECT_EQ(events, (Lines{"complete", "reward"}));

    // The next video is on its way as soon as this one has closed.
    EXPECT_EQ(ChartboostSimulation::CountCalls("Chartboost.CacheRewardedVideo(Default)"), 2u);
    ASSERT_TRUE(host->RunUntil([&] { return video->IsLoaded(); }, 3));
}

TEST_F(ChartboostAdapterTest, AVideoClosedBeforeItsEndStillPays) {
    Steer("viewer=early");
    StartChartboost();
    video->Request();
    ASSERT_TRUE(host->RunUntil([&] { return video->IsLoaded(); }, 3));
    video->Show();
    ASSERT_TRUE(host->RunUntil([] { return ChartboostSimulation::ShownAd().has_value(); }, 1));
    ASSERT_TRUE(host->RunUntil([] { return !ChartboostSimulation::ShownAd(); }, 10));
    host->RunFrames(1);
    EXPECT_EQ(events, (Lines{"complete", "reward"}));
    // Shows that the video really was cut short: the payout hangs on the close, not on the
    // completion event.
    EXPECT_FALSE(Debug::Contains("didCompleteRewardedVideo"));
}

TEST_F(ChartboostAdapterTest, ShowWithNothingCachedOnlyCachesAndAFailedCacheIsReported) {
    Steer("chartboost=empty");
    StartChartboost();
    video->Show();
    // Checked before any frame runs, so Show() itself must have made the request.
    EXPECT_EQ(ChartboostSimulation::Calls(), (Lines{"Chartboost.CacheRewardedVideo(Default)"}));
    host->RunSeconds(2);
    EXPECT_FALSE(ChartboostSimulation::ShownAd());
    EXPECT_EQ(events, (Lines{"failed"}));
    EXPECT_TRUE(Debug::Contains("didFailToLoadRewardedVideo: NoAdFound at location Default"));
}

TEST_F(ChartboostAdapterTest, AFailedCacheIsRetriedOnGameTimeSixTimesInARowAtMost) {
    const std::string cache = "Chartboost.CacheRewardedVideo(Default)";
    // The first request plus its retries: with six retries that is 7, and the steering text
    // becomes "chartboost=fail7".
    const std::size_t tries = 1 + ZEB_ChartboostVideoAdapter::MAX_RETRY;
    Steer("chartboost=fail" + std::to_string(tries));  // every try of the first series fails
    StartChartboost();
    video->Request();
    host->RunSeconds(2);
    EXPECT_EQ(events, (Lines{"failed"}));

    // A paused game holds the retry back.
    Time::SetTimeScale(0);
    host->RunSeconds(10);
    EXPECT_EQ(ChartboostSimulation::CountCalls(cache), 1u);
    Time::SetTimeScale(1);
    // Slightly less than the full delay is enough, because part of it already ran between the
    // failure and the pause.
    host->RunSeconds(ZEB_ChartboostVideoAdapter::RETRY_DELAY - 0.1f);
    EXPECT_EQ(ChartboostSimulation::CountCalls(cache), 2u);

    // The retries stop once six in a row have failed, each of them reported.
    host->RunSeconds(60);
    EXPECT_EQ(ChartboostSimulation::CountCalls(cache), tries);
    // A list of `tries` equal entries, one report for each failed try.
    EXPECT_EQ(events, Lines(tries, "failed"));
    EXPECT_FALSE(video->IsLoaded());

    // A request of the game's own still caches; once one fills, a later failure is retried again.
    video->Show();
    ASSERT_TRUE(host->RunUntil([&] { return video->IsLoaded(); }, 3));
    EXPECT_EQ(video->retry, 0);
    // Fails just the next cache, which is the one the adapter starts by itself after the close.
    Steer("chartboost=fail1");
    video->Show();
    ASSERT_TRUE(host->RunUntil([] { return ChartboostSimulation::ShownAd().has_value(); }, 1));
    ASSERT_TRUE(host->RunUntil([] { return !ChartboostSimulation::ShownAd(); }, 10));
    ASSERT_TRUE(host->RunUntil([&] { return video->IsLoaded(); }, 10));
    // The three further calls are the one from Show(), the failed one after the close and its
    // retry: 7 + 3 = 10.
    EXPECT_EQ(ChartboostSimulation::CountCalls(cache), tries + 3);
}

TEST_F(ChartboostAdapterTest, AFailedInterstitialCacheIsOnlyLogged) {
    Steer("chartboost=error");
    StartChartboost();
    interstitial->Request();
    host->RunSeconds(2);
    EXPECT_TRUE(Debug::Contains("didFailToLoadInterstitial: NetworkFailure at location Default"));
    // The same failure on the video adapter would have added "failed".
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(interstitial->IsLoaded());
}

// StartChartboost() is left out on purpose. The request is still answered, with an error event, so
// the game hears of it like any other failed cache.
TEST_F(ChartboostAdapterTest, CachingBeforeChartboostHasStartedFails) {
    video->Request();
    host->RunSeconds(2);
    EXPECT_EQ(events, (Lines{"failed"}));
    EXPECT_TRUE(
        Debug::Contains("didFailToLoadRewardedVideo: SessionNotStarted at location Default"));
}

TEST_F(ChartboostAdapterTest, AdaptersListenOnlyWhileEnabled) {
    StartChartboost();
    video->SetEnabled(false);
    interstitial->SetEnabled(false);
    // The events belong to the SDK class, not to an adapter, so zero means that nobody is
    // listening. One event is sampled for each adapter.
    EXPECT_EQ(Chartboost::didCloseRewardedVideo.HandlerCount(), 0u);
    EXPECT_EQ(Chartboost::shouldDisplayInterstitial.HandlerCount(), 0u);
    // Asks the SDK directly, as both adapters are disabled. Its answers find no handler, hence the
    // empty log.
    Chartboost::CacheRewardedVideo(CBLocation::Default);
    Chartboost::CacheInterstitial(CBLocation::Default);
    host->RunSeconds(2);
    EXPECT_TRUE(Debug::Lines().empty());

    video->SetEnabled(true);
    // Exactly one: enabling again must not register the handler twice, or a close would pay
    // double.
    EXPECT_EQ(Chartboost::didCloseRewardedVideo.HandlerCount(), 1u);
    // Can play at once, because the video cached while the adapter was disabled is held by the
    // SDK.
    video->Show();
    ASSERT_TRUE(
        host->RunUntil([] { return Debug::Contains("didCloseRewardedVideo: Default"); }, 10));
    EXPECT_EQ(events, (Lines{"complete", "reward"}));
}

}  // namespace
