// The AdMob adapters against the SDK stand-in: bounded retries, what a close pays out, and the
// difference between the interstitial's and the rewarded ad's Show().

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ad_test_support.h"
#include "ads/admob_banner_adapter.h"
#include "ads/admob_interstitial_adapter.h"
#include "ads/admob_video_adapter.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/services/admob_sdk.h"

using namespace platform;
using ads_testing::Lines;

namespace {

// One engine with the three kinds of AdMob adapter on an object, as the ad manager's scene has
// them.
class AdmobAdapterTest : public ads_testing::AdTest {
  protected:
    void SetUp() override {
        AdTest::SetUp();
        host = std::make_unique<HeadlessHost>(0.05f);
        object = GameObject::Create("AdmobService");
        banner = object->AddComponent<ZEB_AdmobBannerAdapter>();
        interstitial = object->AddComponent<ZEB_AdmobInterstitialAdapter>();
        video = object->AddComponent<ZEB_AdmobVideoAdapter>();
    }
    void TearDown() override {
        host.reset();
        AdTest::TearDown();
    }

    bool RunUntil(const std::function<bool()>& condition, float seconds) {
        return host->RunUntil(condition, seconds);
    }
    // After a close the adapter is already loading the next ad by itself.
    void LoadVideo() {
        if (!video->rewardedAd) video->Request();
        ASSERT_TRUE(RunUntil([&] { return video->IsLoaded(); }, 3));
    }
    void ShowVideoAndWaitForClose() {
        video->Show();
        ASSERT_TRUE(RunUntil([] { return AdMobSimulation::ShownAd().has_value(); }, 1));
        ASSERT_TRUE(RunUntil([] { return !AdMobSimulation::ShownAd(); }, 30));
        host->RunFrames(1);
    }

    std::unique_ptr<HeadlessHost> host;
    GameObject* object = nullptr;
    ZEB_AdmobBannerAdapter* banner = nullptr;
    ZEB_AdmobInterstitialAdapter* interstitial = nullptr;
    ZEB_AdmobVideoAdapter* video = nullptr;
};

TEST_F(AdmobAdapterTest, ARewardedAdClosedAfterItsRewardPaysOnceAndTheNextLoads) {
    LoadVideo();
    video->Show();
    // The reward is reported while the ad is still on screen, but paid only at the close.
    ASSERT_TRUE(RunUntil(
        [] {
            auto s = AdMobSimulation::ShownAd();
            return s && s->rewardReported;
        },
        10));
    EXPECT_TRUE(video->shouldGiveReward);
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(RunUntil([] { return !AdMobSimulation::ShownAd(); }, 5));
    host->RunFrames(1);
    EXPECT_EQ(events, (Lines{"complete", "reward"}));
    EXPECT_FALSE(video->shouldGiveReward);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Create"), 2u);
    EXPECT_TRUE(RunUntil([&] { return video->IsLoaded(); }, 3));
    EXPECT_TRUE(Debug::Lines().empty());  // the AdMob side writes nothing to the log
}

TEST_F(AdmobAdapterTest, ARewardedAdClosedBeforeItsRewardOnlyCompletes) {
    Steer("viewer=early");
    LoadVideo();
    ShowVideoAndWaitForClose();
    EXPECT_EQ(events, (Lines{"complete"}));
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Create"), 2u);
}

TEST_F(AdmobAdapterTest, TwoRewardReportsBeforeOneCloseGiveOneReward) {
    Steer("viewer=stay,length=100");
    LoadVideo();
    video->Show();
    ASSERT_TRUE(RunUntil([] { return AdMobSimulation::ShownAd().has_value(); }, 1));
    // The SDK's reward event, delivered twice for one ad.
    video->rewardedAd->OnUserEarnedReward.Raise(Reward{"coins", 10});
    video->rewardedAd->OnUserEarnedReward.Raise(Reward{"coins", 10});
    ASSERT_TRUE(AdMobSimulation::CloseShownAd());
    host->RunFrames(1);
    EXPECT_EQ(events, (Lines{"complete", "reward"}));

    // The next ad, closed by the player before its end, pays nothing.
    LoadVideo();
    video->Show();
    ASSERT_TRUE(RunUntil([] { return AdMobSimulation::ShownAd().has_value(); }, 1));
    ASSERT_TRUE(AdMobSimulation::CloseShownAd());
    host->RunFrames(1);
    EXPECT_EQ(events, (Lines{"complete", "reward", "complete"}));
}

TEST_F(AdmobAdapterTest, SixFailedLoadsAreRetriedFiveSecondsApartAndNoneAfter) {
    Steer("admob=empty");
    video->Request();
    interstitial->Request();
    host->RunSeconds(1.1f);  // the first loads have failed
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.LoadAd"), 1u);
    host->RunSeconds(4.7f);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.LoadAd"), 1u);
    host->RunSeconds(0.4f);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.LoadAd"), 2u);

    host->RunSeconds(60);
    for (const char* load : {"RewardedAd.LoadAd", "InterstitialAd.LoadAd"}) {
        SCOPED_TRACE(load);
        EXPECT_EQ(AdMobSimulation::CountCalls(load), 7u);
    }
    EXPECT_EQ(video->retry, 6);
    EXPECT_EQ(interstitial->retry, 6);

    // A load asked for later fails without any retry: the count is for the adapter's whole life.
    video->Request();
    host->RunSeconds(20);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.LoadAd"), 8u);
    EXPECT_TRUE(events.empty());  // load failures never reach the game
}

TEST_F(AdmobAdapterTest, ARequestKeepsALoadedInterstitialThatIsWaiting) {
    interstitial->Request();
    ASSERT_TRUE(RunUntil([&] { return interstitial->IsLoaded(); }, 3));
    auto waiting = interstitial->interstitial;
    interstitial->Request();
    host->RunSeconds(2);
    EXPECT_EQ(interstitial->interstitial, waiting);
    EXPECT_EQ(AdMobSimulation::Calls(), (Lines{"InterstitialAd.Create", "InterstitialAd.LoadAd"}));
}

TEST_F(AdmobAdapterTest, ShowWithNothingLoadedLoadsAnInterstitialButLeavesTheRewardedAdAlone) {
    video->Show();
    host->RunSeconds(2);
    EXPECT_TRUE(AdMobSimulation::Calls().empty());
    EXPECT_TRUE(events.empty());

    interstitial->Show();
    EXPECT_EQ(AdMobSimulation::Calls(), (Lines{"InterstitialAd.Create", "InterstitialAd.LoadAd"}));
    host->RunSeconds(2);
    EXPECT_FALSE(AdMobSimulation::ShownAd());
    EXPECT_TRUE(interstitial->IsLoaded());
}

TEST_F(AdmobAdapterTest, ARewardedAdThatFailsToShowReportsItAndLoadsNothing) {
    LoadVideo();
    Steer("admob=noshow");
    video->Show();
    host->RunSeconds(2);
    EXPECT_EQ(events, (Lines{"failed"}));
    EXPECT_FALSE(AdMobSimulation::ShownAd());
    EXPECT_FALSE(video->IsLoaded());
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Create"), 1u);
}

TEST_F(AdmobAdapterTest, AClosedInterstitialLoadsTheNextAndTheAdapterDestroysItsAdWhenItGoes) {
    interstitial->Request();
    ASSERT_TRUE(RunUntil([&] { return interstitial->IsLoaded(); }, 3));
    interstitial->Show();
    ASSERT_TRUE(RunUntil([] { return AdMobSimulation::ShownAd().has_value(); }, 1));
    ASSERT_TRUE(RunUntil([] { return !AdMobSimulation::ShownAd(); }, 10));
    host->RunFrames(1);
    EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.Create"), 2u);
    EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.Destroy"), 1u);
    EXPECT_TRUE(events.empty());

    // The adapter goes while its next ad is still loading: it destroys that ad, lets go of it
    // and leaves no handler on it, so the load's end reaches nobody.
    std::shared_ptr<InterstitialAd> pending = interstitial->interstitial;
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(pending->IsLoaded());
    GameObject::Destroy(object);
    host->RunFrames(1);
    EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.Destroy"), 2u);
    EXPECT_EQ(pending.use_count(), 1);
    EXPECT_EQ(pending->OnAdLoaded.HandlerCount() + pending->OnAdFailedToLoad.HandlerCount() +
                  pending->OnAdOpening.HandlerCount() + pending->OnAdClosed.HandlerCount(),
              0u);
    const Lines callsAfter = AdMobSimulation::Calls();
    host->RunSeconds(2);
    EXPECT_FALSE(pending->IsLoaded());
    EXPECT_EQ(AdMobSimulation::Calls(), callsAfter);
    EXPECT_TRUE(events.empty());
}

TEST_F(AdmobAdapterTest, ABannerLoadsOnShowHidesShowsAgainAndIsDestroyed) {
    banner->SetShowBanner(true, AdPosition::Bottom);
    EXPECT_EQ(banner->bannerPosition, AdPosition::Bottom);
    EXPECT_EQ(AdMobSimulation::Calls(), (Lines{"BannerView.Create", "BannerView.LoadAd"}));
    ASSERT_TRUE(RunUntil([&] { return banner->isBannerLoad(); }, 3));
    auto visible = AdMobSimulation::VisibleBanners();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].position, AdPosition::Bottom);
    EXPECT_EQ(visible[0].size, AdSize::SmartBanner());

    banner->ShowBannter(false);
    EXPECT_TRUE(AdMobSimulation::VisibleBanners().empty());
    banner->ShowBannter(true);  // loaded: shown again, no new view
    EXPECT_EQ(AdMobSimulation::VisibleBanners().size(), 1u);
    EXPECT_EQ(AdMobSimulation::CountCalls("BannerView.Create"), 1u);

    banner->DestroyBanner();
    EXPECT_FALSE(banner->isBannerLoad());
    EXPECT_EQ(banner->bannerView, nullptr);
    EXPECT_TRUE(AdMobSimulation::VisibleBanners().empty());
}

TEST_F(AdmobAdapterTest, AFailedBannerWaitsForTheNextShow) {
    Steer("admob=empty");
    banner->ShowBannter(true);
    host->RunSeconds(20);
    EXPECT_FALSE(banner->isBannerLoad());
    EXPECT_EQ(AdMobSimulation::CountCalls("BannerView.LoadAd"), 1u);
    Steer("admob=fill");
    banner->ShowBannter(true);  // not loaded: a new view replaces the failed one
    EXPECT_EQ(AdMobSimulation::CountCalls("BannerView.Destroy"), 1u);
    ASSERT_TRUE(RunUntil([&] { return banner->isBannerLoad(); }, 3));
    EXPECT_EQ(AdMobSimulation::VisibleBanners().size(), 1u);
}

}  // namespace
