// The ad facade: start-up of both networks, which network serves what, one manager per run.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ad_test_support.h"
#include "ads/ad_manager.h"
#include "ads/ad_settings.h"
#include "ads/ad_setup.h"
#include "ads/admob_service.h"
#include "ads/admob_video_adapter.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"

using namespace platform;
using ads_testing::Lines;

namespace {

// Runs the ad manager inside a headless engine against simulated AdMob and Chartboost SDKs,
// checking start-up, the choice of network, retries and clean-up. A test sets steering or
// reachability first, creates a host, builds the manager and then advances frames, because SDK
// results arrive on later frames and not inside the calls. Outcomes are read from the simulations'
// call records, the Debug log and the fixture's event list. The manager instance, the SDK events
// and the call records are static, so they can outlive a host, and tests with two runs or two
// scenes must account for what the first left behind.
class AdManagerTest : public ads_testing::AdTest {};

// Adds 0 or 1 per object. An object already marked destroyed but still in the engine's list is
// left out, so a discarded duplicate does not raise the count.
int CountObjects(HeadlessHost& host, const std::string& name) {
    int n = 0;
    for (GameObject* o : host.engine().AllObjects()) n += o->name() == name && !o->isDestroyed();
    return n;
}

TEST_F(AdManagerTest, StartsBothNetworksOnceEachAnnouncesItselfAndLogsNoCredentials) {
    HeadlessHost host(0.05f);
    GameObject* object = BuildAdManagerObject();
    ASSERT_NE(object, nullptr);
    AdManager* manager = object->GetComponent<AdManager>();
    EXPECT_EQ(AdManager::instance, manager);
    EXPECT_TRUE(object->keptAcrossScenes());
    // Nothing is awaited: until an ad is ready the answers are no.
    EXPECT_FALSE(manager->IsVideoLoaded());
    EXPECT_FALSE(manager->ShowIntersitial());

    // AdMob's default load time is one second, so two seconds leave room for start-up and the
    // first loads.
    host.RunSeconds(2);
    EXPECT_TRUE(manager->IsVideoLoaded());
    // Whole-list equality checks order and number together: a second initialisation, or a load
    // made before the request configuration is set, would fail here.
    EXPECT_EQ(
        AdMobSimulation::Calls(),
        (Lines{"MobileAds.Initialize", "MobileAds.SetRequestConfiguration", "InterstitialAd.Create",
               "InterstitialAd.LoadAd", "RewardedAd.Create", "RewardedAd.LoadAd"}));
    EXPECT_EQ(MobileAds::GetRequestConfiguration().testDeviceIds, (Lines{DEFAULT_TEST_DEVICE_ID}));
    EXPECT_EQ(manager->admobService->admobVideoAdapter->rewardedAd->adUnitId(),
              DEFAULT_REWARDED_AD_UNIT_ID);
    EXPECT_EQ(ChartboostSimulation::Calls(),
              (Lines{"Chartboost.CreateWithAppId", "Chartboost.CacheInterstitial(Default)",
                     "Chartboost.CacheRewardedVideo(Default)"}));
    // The whole log: Chartboost's lines only (AdMob keeps quiet), and no identifier in any of them.
    EXPECT_EQ(Debug::Lines(),
              (Lines{"Chartboost didInitialize: True",
                     "Current SDK version: " + Chartboost::GetSdkVersion(),
                     "didCacheInterstitial: Default", "didCacheRewardedVideo: Default"}));
    // A normal start must raise none of the three events, since game code would take one for the
    // result of a video.
    EXPECT_TRUE(events.empty());
}

TEST_F(AdManagerTest, ChartboostServesTheVideoWhenAdmobHasNone) {
    Steer("admob=empty");
    HeadlessHost host(0.05f);
    BuildAdManagerObject();
    host.RunSeconds(2);
    AdManager* manager = AdManager::instance;
    // Both conditions are needed for the test to mean anything: AdMob has no video, yet the
    // manager reports one, so it must be Chartboost's.
    ASSERT_FALSE(manager->admobService->IsVideoLoaded());
    ASSERT_TRUE(manager->IsVideoLoaded());

    manager->ShowVideo();
    EXPECT_EQ(ChartboostSimulation::CountCalls("Chartboost.ShowRewardedVideo(Default)"), 1u);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Show"), 0u);
    // The show call only starts things; the simulated ad is on screen a frame later.
    host.RunFrames(1);
    auto shown = ChartboostSimulation::ShownAd();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->format, ChartboostShownAd::Format::RewardedVideo);
    EXPECT_TRUE(events.empty());

    // The ten seconds are an upper limit, as waiting stops once the ad is gone. Completion must be
    // raised before the reward.
    ASSERT_TRUE(host.RunUntil([] { return !ChartboostSimulation::ShownAd(); }, 10));
    EXPECT_EQ(events, (Lines{"complete", "reward"}));
    // AdMob is still empty, but Chartboost has the next video ready soon after: a second one
    // in the same run.
    ASSERT_TRUE(host.RunUntil([&] { return manager->IsVideoLoaded(); }, 3));
    manager->ShowVideo();
    // Wait for the ad to appear first. Otherwise the next wait, for no ad on screen, would succeed
    // at once and the events would be compared too early.
    ASSERT_TRUE(host.RunUntil([] { return ChartboostSimulation::ShownAd().has_value(); }, 1));
    ASSERT_TRUE(host.RunUntil([] { return !ChartboostSimulation::ShownAd(); }, 10));
    EXPECT_EQ(events, (Lines{"complete", "reward", "complete", "reward"}));
    EXPECT_EQ(ChartboostSimulation::CountCalls("Chartboost.ShowRewardedVideo(Default)"), 2u);
}

TEST_F(AdManagerTest, AdmobServesTheVideoWhenItHasOneWhateverChartboostHas) {
    bool firstRun = true;
    for (const char* chartboost : {"chartboost=empty", "chartboost=fill"}) {
        SCOPED_TRACE(chartboost);
        // Clears the previous pass's call records, so the counts of 1 and 0 below belong to one
        // run. Steering has to follow the reset, which restores the defaults.
        ResetAdSimulation();
        Steer(chartboost);
        {
            HeadlessHost host(0.05f);
            // The fixture has already subscribed for the first pass; subscribing again there would
            // record every event twice.
            if (!firstRun) ListenToAdManager();  // the previous run's manager took the listeners
            firstRun = false;
            BuildAdManagerObject();
            host.RunSeconds(2);
            AdManager* manager = AdManager::instance;
            ASSERT_TRUE(manager->admobService->IsVideoLoaded());
            EXPECT_TRUE(manager->IsVideoLoaded());

            events.clear();  // an empty Chartboost has reported its failed cache by now
            manager->ShowVideo();
            EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Show"), 1u);
            EXPECT_EQ(ChartboostSimulation::CountCalls("Chartboost.ShowRewardedVideo(Default)"),
                      0u);
            ASSERT_TRUE(host.RunUntil([] { return AdMobSimulation::ShownAd().has_value(); }, 1));
            ASSERT_TRUE(host.RunUntil([] { return !AdMobSimulation::ShownAd(); }, 30));
            // One more frame delivers callbacks still waiting when the ad left the screen.
            host.RunFrames(1);
            // An empty Chartboost keeps retrying its cache meanwhile, and says so each time.
            std::erase(events, "failed");
            EXPECT_EQ(events, (Lines{"complete", "reward"}));
        }
    }
}

TEST_F(AdManagerTest, InterstitialsComeFromAdmobAloneAndTheNextLoadsAfterAClose) {
    Steer("admob=fail1");  // the interstitial's first load fails, its retry 5 s later fills
    HeadlessHost host(0.05f);
    BuildAdManagerObject();
    // Two seconds end well before the retry at 5 s, so AdMob has no interstitial yet while
    // Chartboost already holds one.
    host.RunSeconds(2);
    AdManager* manager = AdManager::instance;
    ASSERT_TRUE(Chartboost::HasInterstitial(CBLocation::Default));
    // False despite Chartboost's cached interstitial: there is no fallback as there is for videos.
    EXPECT_FALSE(manager->ShowIntersitial());
    EXPECT_EQ(ChartboostSimulation::CountCalls("Chartboost.ShowInterstitial(Default)"), 0u);
    EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.LoadAd"),
              1u);  // no load started by the call

    // The limit of 10 s covers the 5 s retry delay plus AdMob's default one-second load.
    ASSERT_TRUE(host.RunUntil([&] { return manager->admobService->IsInterstitialReady(); }, 10));
    EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.LoadAd"), 2u);
    ASSERT_TRUE(manager->ShowIntersitial());
    host.RunFrames(1);
    auto shown = AdMobSimulation::ShownAd();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->format, AdMobShownAd::Format::Interstitial);
    ASSERT_TRUE(host.RunUntil([] { return !AdMobSimulation::ShownAd(); }, 10));
    host.RunFrames(1);
    // Counted from the start of the test: the first ad, the one for the retry and the replacement
    // made after the close give 3.
    EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.Create"), 3u);
    ASSERT_TRUE(host.RunUntil([&] { return manager->admobService->IsInterstitialReady(); }, 3));
    EXPECT_TRUE(events.empty());  // interstitials raise none of the video events
}

TEST_F(AdManagerTest, ALaterSceneWithItsOwnManagerKeepsTheFirst) {
    HeadlessHost host(0.05f);
    host.engine().RegisterScene("First", [](Scene&) { BuildAdManagerObject(); });
    host.engine().RegisterScene("Second", [](Scene&) { BuildAdManagerObject(); });
    host.engine().LoadSceneNow("First");
    AdManager* first = AdManager::instance;
    ASSERT_NE(first, nullptr);
    host.RunSeconds(2);
    // Empties the log so that the count of 0 further down speaks for the second scene alone. The
    // SDK call records are not cleared, so their counts of 1 cover both scenes.
    Debug::ClearLog();

    SceneManager::LoadScene("Second");
    // The scene change is not immediate, unlike LoadSceneNow above; these frames let it happen and
    // the surplus manager go.
    host.RunFrames(2);
    EXPECT_EQ(AdManager::instance, first);
    EXPECT_EQ(CountObjects(host, "AdManager"), 1);
    EXPECT_EQ(CountObjects(host, "AdmobService"), 1);
    host.RunSeconds(3);
    EXPECT_EQ(AdMobSimulation::CountCalls("MobileAds.Initialize"), 1u);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Create"), 1u);
    // Chartboost starts once a run; only the first manager's adapters listen to it.
    EXPECT_EQ(Debug::Count("Chartboost didInitialize"), 0u);
    // A second handler would mean the discarded manager's adapter is still subscribed and every
    // callback is handled twice.
    EXPECT_EQ(Chartboost::didCacheRewardedVideo.HandlerCount(), 1u);
    EXPECT_EQ(Chartboost::didInitialize.HandlerCount(), 1u);
    EXPECT_TRUE(first->IsVideoLoaded());
}

TEST_F(AdManagerTest, BannerAndPlacementOperationsChangeNothing) {
    HeadlessHost host(0.05f);
    BuildAdManagerObject();
    host.RunSeconds(2);
    AdManager* m = AdManager::instance;
    // These are copies, so calls recorded later cannot alter them and the comparison below catches
    // any addition.
    Lines admobBefore = AdMobSimulation::Calls();
    Lines chartboostBefore = ChartboostSimulation::Calls();
    m->ShowBottomBanner(true);
    m->ShowTopBanner(true);
    m->HideAllBanner();
    m->HideTopBanner();
    m->HideBottomBanner();
    m->ShowBannerTopAtLoaderIfNecessary();
    m->ShowBannerBottomAtLoaderIfNecessary();
    m->ShowBannerTopAtSearchIfNecessary();
    m->ShowBannerTopAtResultIfNecessary();
    m->ShowBannerBottomAtHistoryIfNecessary();
    m->ShowBannerBottomAtRequestIfNecessary();
    m->ShowBannerBottomAtLeaderboardIfNecessary();
    m->ShowInterstitialLeaderboardIfNecessary();
    // Gives work put off to a later frame the time to show up in the records.
    host.RunSeconds(2);
    EXPECT_EQ(AdMobSimulation::Calls(), admobBefore);
    EXPECT_EQ(ChartboostSimulation::Calls(), chartboostBefore);
    EXPECT_TRUE(AdMobSimulation::VisibleBanners().empty());
    EXPECT_FALSE(AdMobSimulation::ShownAd());
    EXPECT_FALSE(ChartboostSimulation::ShownAd());
}

TEST_F(AdManagerTest, WithoutNetworkNothingLoadsAndChartboostReportsEachFailedVideo) {
    // Set before the host exists, so the very first loads already find no network. The fixture's
    // TearDown removes the override.
    Network::SetOverride(false);
    HeadlessHost host(0.05f);
    BuildAdManagerObject();
    host.RunSeconds(45);
    AdManager* manager = AdManager::instance;
    EXPECT_FALSE(manager->IsVideoLoaded());
    EXPECT_FALSE(manager->ShowIntersitial());
    // The start-up caching of the video fails, and so do its six retries; each is reported
    // although nobody waits for it.
    const Lines sevenFailures(7, "failed");
    EXPECT_EQ(events, sevenFailures);
    EXPECT_TRUE(
        Debug::Contains("didFailToLoadRewardedVideo: InternetUnavailable at location Default"));
    EXPECT_TRUE(
        Debug::Contains("didFailToLoadInterstitial: InternetUnavailable at location Default"));
    // AdMob's failures stay silent and use up its six retries.
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.LoadAd"), 7u);

    manager->ShowVideo();  // nothing cached: only a new caching, which fails too
    host.RunSeconds(10);
    // Seven earlier failures plus the one from ShowVideo. A count of 8 and not 9 also shows that
    // no further retry followed within those ten seconds.
    EXPECT_EQ(events.size(), 8u);

    Network::SetOverride(true);
    manager->ShowVideo();
    host.RunSeconds(2);
    EXPECT_TRUE(manager->IsVideoLoaded());
    EXPECT_FALSE(manager->admobService->IsVideoLoaded());  // AdMob gave up for this run
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.LoadAd"), 7u);
}

TEST_F(AdManagerTest, TheRunEndingClearsTheManagerAndItsListeners) {
    {
        HeadlessHost host(0.05f);
        BuildAdManagerObject();
        host.RunSeconds(1);
    }
    // The host's end must reset the static pointer, or it would point at a destroyed manager.
    EXPECT_EQ(AdManager::instance, nullptr);
    // Zero includes the fixture's own listener, which is why it has to subscribe again before the
    // next run.
    EXPECT_EQ(AdManager::OnGiveRewarded.HandlerCount(), 0u);
    EXPECT_EQ(Chartboost::didInitialize.HandlerCount(), 0u);
    EXPECT_EQ(Chartboost::didCloseRewardedVideo.HandlerCount(), 0u);
    EXPECT_FALSE(Chartboost::IsInitialized());

    // A new run starts from nothing: the SDKs start again and load again.
    ListenToAdManager();
    HeadlessHost host(0.05f);
    BuildAdManagerObject();
    host.RunSeconds(2);
    EXPECT_TRUE(Chartboost::IsInitialized());
    EXPECT_TRUE(AdManager::instance->IsVideoLoaded());
    // The log carries over from the first host, so 2 means one start per run.
    EXPECT_EQ(Debug::Count("Chartboost didInitialize: True"), 2u);
}

}  // namespace
