// The SDK stand-ins themselves (delivery on later frames, real-time ads, the should-display
// question, a run's state going with its engine), their text steering, and the ad settings file.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ad_test_support.h"
#include "ads/ad_settings.h"
#include "ads/ad_setup.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"

using namespace platform;
using ads_testing::Lines;

namespace {

// Drives the simulated ad SDKs directly, without the ad manager, and also checks the steering text
// parser and the loader of the publisher settings. A steering text sets how loads, ads and the
// viewer behave; SDK calls then start work whose results reach subscribed listeners as the host
// advances frames. Listeners write into local lists, which the tests compare for content and
// order. Chartboost's events are static, so tests unsubscribe before those locals go away, while
// AdMob listeners sit on the individual ad object. The settings tests write a file into a
// temporary folder and compare the loaded values and the log.
class AdSimulationTest : public ads_testing::AdTest {};

TEST_F(AdSimulationTest, TheOptionTextSteersBothNetworks) {
    using AFill = AdMobSimulation::Fill;
    using CFill = ChartboostSimulation::Fill;
    // Spaces around names, equals signs and commas are accepted. The network options set one SDK
    // each, while viewer, load and length carry no network name.
    ASSERT_EQ(ConfigureAdSimulation(
                  " admob = empty , chartboost=fail3, viewer=early, load=0.25, length=12 "),
              "");
    auto a = AdMobSimulation::GetSteering();
    auto c = ChartboostSimulation::GetSteering();
    EXPECT_EQ(a.fill, AFill::Empty);
    // "fail3" is not a fill mode of its own: the mode stays Fill, with a count of 3 failures that
    // come first.
    EXPECT_EQ(c.fill, CFill::Fill);
    EXPECT_EQ(c.failFirst, 3);
    EXPECT_EQ(a.viewer, AdMobSimulation::Viewer::CloseEarly);
    EXPECT_EQ(c.viewer, ChartboostSimulation::Viewer::CloseEarly);
    // One "load" value sets two differently named fields: AdMob's load time and Chartboost's cache
    // time.
    EXPECT_FLOAT_EQ(a.loadSeconds, 0.25f);
    EXPECT_FLOAT_EQ(c.cacheSeconds, 0.25f);
    EXPECT_FLOAT_EQ(a.adSeconds, 12);

    // Each text starts from the defaults.
    ASSERT_EQ(ConfigureAdSimulation("chartboost=noshow,viewer=stay"), "");
    EXPECT_EQ(AdMobSimulation::GetSteering().fill, AFill::Fill);
    // The text above has no "load", so the time is back at its default of 1 and not the 0.25 set
    // earlier.
    EXPECT_FLOAT_EQ(AdMobSimulation::GetSteering().loadSeconds, 1);
    EXPECT_EQ(ChartboostSimulation::GetSteering().fill, CFill::NoShow);
    EXPECT_EQ(AdMobSimulation::GetSteering().viewer, AdMobSimulation::Viewer::Stay);
    // An empty text is valid and means defaults throughout, so the earlier "noshow" gives way to
    // Fill.
    EXPECT_EQ(ConfigureAdSimulation(""), "");
    EXPECT_EQ(ChartboostSimulation::GetSteering().fill, CFill::Fill);

    // A bad text is refused whole, with a reason.
    ASSERT_EQ(ConfigureAdSimulation("admob=error"), "");
    // Covers a missing value, unknown words, numbers out of range, a trailing unit and an unknown
    // option. The last text begins with a valid part: Chartboost must still be at Fill afterwards,
    // which shows that parsing finishes before anything is applied.
    for (const char* bad :
         {"admob", "admob=full", "viewer=late", "load=-1", "load=601", "length=5s", "admob=fail",
          "admob=fail-2", "admob=fail1001", "network=off", "chartboost=empty,viewer=maybe"}) {
        SCOPED_TRACE(bad);
        std::string reason = ConfigureAdSimulation(bad);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.find('\n'), std::string::npos);
        EXPECT_EQ(AdMobSimulation::GetSteering().fill, AFill::Error);
        EXPECT_EQ(ChartboostSimulation::GetSteering().fill, CFill::Fill);
    }
}

TEST_F(AdSimulationTest, ResultsArriveOnALaterFrameNeverInsideTheCall) {
    // Even with no load time at all, the result has to wait for the next frame. Callers can
    // therefore subscribe or store the ad after calling without a callback cutting in.
    Steer("load=0");
    HeadlessHost host(0.05f);
    auto ad = InterstitialAd::Create(DEFAULT_INTERSTITIAL_AD_UNIT_ID);
    Lines heard;
    ad->OnAdLoaded.Subscribe([&] { heard.push_back("loaded"); });
    ad->OnAdOpening.Subscribe([&] { heard.push_back("opening"); });
    ad->LoadAd(AdRequest{});
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(ad->IsLoaded());
    host.RunFrames(1);
    EXPECT_EQ(heard, (Lines{"loaded"}));
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded());  // used up by the show
    EXPECT_EQ(heard.size(), 1u);
    host.RunFrames(1);
    EXPECT_EQ(heard, (Lines{"loaded", "opening"}));

    // The same rule holds for Chartboost: neither the start nor a cache request has taken effect
    // when its call returns.
    Chartboost::CreateWithAppId(DEFAULT_CHARTBOOST_APP_ID, DEFAULT_CHARTBOOST_APP_SIGNATURE);
    EXPECT_FALSE(Chartboost::IsInitialized());
    host.RunSeconds(1);
    Chartboost::CacheRewardedVideo(CBLocation::Default);
    EXPECT_FALSE(Chartboost::HasRewardedVideo(CBLocation::Default));
    host.RunFrames(1);
    EXPECT_TRUE(Chartboost::HasRewardedVideo(CBLocation::Default));
}

TEST_F(AdSimulationTest, AdsRunOnRealTimeWhileTheGameIsPausedAndTheRewardComesBeforeTheClose) {
    HeadlessHost host(0.05f);
    // Stops game time. Loading and playing must go on regardless, since a game is commonly paused
    // while an ad covers it.
    Time::SetTimeScale(0);
    auto ad = RewardedAd::Create(DEFAULT_REWARDED_AD_UNIT_ID);
    Lines heard;
    ad->OnUserEarnedReward.Subscribe([&](const Reward& r) { heard.push_back("reward " + r.type); });
    ad->OnAdClosed.Subscribe([&] { heard.push_back("closed"); });
    ad->LoadAd(AdRequest{});
    ASSERT_TRUE(host.RunUntil([&] { return ad->IsLoaded(); }, 2));
    ad->Show();
    host.RunFrames(1);
    auto shown = AdMobSimulation::ShownAd();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->format, AdMobShownAd::Format::Rewarded);
    EXPECT_NEAR(shown->secondsLeft, 5, 0.1);
    host.RunSeconds(2);
    // Two of the default five seconds have passed, so 5 - 2 = 3 remain; the tolerance of 0.1
    // allows for frame steps.
    EXPECT_NEAR(AdMobSimulation::ShownAd()->secondsLeft, 3, 0.1);
    ASSERT_TRUE(host.RunUntil([] { return !AdMobSimulation::ShownAd(); }, 5));
    // The ad disappears before its last callbacks are delivered, so one more frame is needed
    // before comparing.
    host.RunFrames(1);
    EXPECT_EQ(heard, (Lines{"reward coins", "closed"}));
    // Game time still stands at 0 after the whole ad, which proves that the ad did not run on it.
    EXPECT_EQ(Time::time(), 0);
}

TEST_F(AdSimulationTest, AStayingAdWaitsForItsCloseButtonAndAnEarlyCloseEarnsNothing) {
    Steer("viewer=stay");
    HeadlessHost host(0.05f);
    Chartboost::CreateWithAppId(DEFAULT_CHARTBOOST_APP_ID, DEFAULT_CHARTBOOST_APP_SIGNATURE);
    host.RunSeconds(1);
    Lines heard;
    auto t1 = Chartboost::didCompleteRewardedVideo.Subscribe(
        [&](CBLocation, int) { heard.push_back("complete"); });
    auto t2 =
        Chartboost::didCloseRewardedVideo.Subscribe([&](CBLocation) { heard.push_back("close"); });
    Chartboost::ShowRewardedVideo(CBLocation::Default);  // nothing cached: fetched, then shown
    ASSERT_TRUE(host.RunUntil([] { return ChartboostSimulation::ShownAd().has_value(); }, 3));
    // Short of the ad's full length, so the close that follows counts as early and no completion
    // is reported.
    host.RunSeconds(2);
    ASSERT_TRUE(ChartboostSimulation::CloseShownAd());
    // The ad leaves the screen within the call, but its close event waits for the next frame.
    EXPECT_FALSE(ChartboostSimulation::ShownAd());
    EXPECT_TRUE(heard.empty());
    host.RunFrames(1);
    EXPECT_EQ(heard, (Lines{"close"}));
    // With no ad on screen there is nothing to close, and the call reports that by returning
    // false.
    EXPECT_FALSE(ChartboostSimulation::CloseShownAd());

    // Watched past its end, the ad reports completion and still waits to be closed.
    Chartboost::ShowRewardedVideo(CBLocation::Default);
    // Leaves time to fetch a new ad and play it to its end. With "viewer=stay" it then remains on
    // screen, marked completed.
    host.RunSeconds(12);
    ASSERT_TRUE(ChartboostSimulation::ShownAd());
    EXPECT_TRUE(ChartboostSimulation::ShownAd()->completed);
    ChartboostSimulation::CloseShownAd();
    host.RunFrames(1);
    // The list still holds the first ad's lone "close"; the second ad adds "complete" and then
    // "close".
    EXPECT_EQ(heard, (Lines{"close", "complete", "close"}));
    // The handlers hold a reference to the local list, so leaving them on the static events would
    // let a later ad write to a variable that no longer exists.
    Chartboost::didCompleteRewardedVideo.Unsubscribe(t1);
    Chartboost::didCloseRewardedVideo.Unsubscribe(t2);
}

TEST_F(AdSimulationTest, AnAdDeclinedByAShouldDisplayListenerIsNotShownAndStaysCached) {
    HeadlessHost host(0.05f);
    Chartboost::CreateWithAppId(DEFAULT_CHARTBOOST_APP_ID, DEFAULT_CHARTBOOST_APP_SIGNATURE);
    host.RunSeconds(1);
    Chartboost::CacheInterstitial(CBLocation::Default);
    host.RunSeconds(2);
    bool allow = false;
    int displayed = 0;
    // The handler reads the flag by reference, so setting it to true later changes the answer
    // without a new subscription.
    auto q =
        Chartboost::shouldDisplayInterstitial.Subscribe([&](const CBLocation&) { return allow; });
    auto d = Chartboost::didDisplayInterstitial.Subscribe([&](CBLocation) { ++displayed; });
    Chartboost::ShowInterstitial(CBLocation::Default);
    host.RunFrames(2);
    EXPECT_EQ(displayed, 0);
    EXPECT_FALSE(ChartboostSimulation::ShownAd());
    // Being declined does not use up the ad, so the second attempt can show it without another
    // cache request.
    EXPECT_TRUE(Chartboost::HasInterstitial(CBLocation::Default));
    allow = true;
    Chartboost::ShowInterstitial(CBLocation::Default);
    host.RunFrames(2);
    EXPECT_EQ(displayed, 1);
    // This time the ad was shown, and showing it empties the cache.
    EXPECT_FALSE(Chartboost::HasInterstitial(CBLocation::Default));
    Chartboost::shouldDisplayInterstitial.Unsubscribe(q);
    Chartboost::didDisplayInterstitial.Unsubscribe(d);
}

TEST_F(AdSimulationTest, BadCredentialsGiveAFailedStartAndCachesThatFail) {
    HeadlessHost host(0.05f);
    std::vector<bool> statuses;
    auto t = Chartboost::didInitialize.Subscribe([&](bool ok) { statuses.push_back(ok); });
    // The malformed id still counts as the one start of this run. The valid call after it cannot
    // repair that, so a single false status is expected.
    Chartboost::CreateWithAppId("not-an-id", DEFAULT_CHARTBOOST_APP_SIGNATURE);
    Chartboost::CreateWithAppId(DEFAULT_CHARTBOOST_APP_ID,
                                DEFAULT_CHARTBOOST_APP_SIGNATURE);  // ignored: started
    host.RunSeconds(1);
    EXPECT_EQ(statuses, (std::vector<bool>{false}));
    std::vector<std::string> errors;
    auto f = Chartboost::didFailToLoadRewardedVideo.Subscribe(
        [&](CBLocation, CBImpressionError e) { errors.emplace_back(ToString(e)); });
    Chartboost::CacheRewardedVideo(CBLocation::Default);
    host.RunSeconds(2);
    // A cache request after a failed start is answered with an error event, not silence, so a
    // caller waiting for a result gets one.
    EXPECT_EQ(errors, (Lines{"SessionNotStarted"}));
    Chartboost::didInitialize.Unsubscribe(t);
    Chartboost::didFailToLoadRewardedVideo.Unsubscribe(f);
}

TEST_F(AdSimulationTest, AnAdUnitOfTheWrongFormIsAnInvalidRequest) {
    HeadlessHost host(0.05f);
    // The forms tried are an empty unit, one without the part after the slash, one with too few
    // digits there, one with a publisher number a digit short, and one lacking the "ca-app-"
    // prefix.
    for (const char* unit :
         {"", "ca-app-pub-0000000000000000", "ca-app-pub-0000000000000000/123",
          "ca-app-pub-000000000000000/1000000001", "pub-0000000000000000/1000000001"}) {
        SCOPED_TRACE(unit);
        auto ad = RewardedAd::Create(unit);
        // Starts at -1 so that a callback that never came is not mistaken for an error code.
        int code = -1;
        ad->OnAdFailedToLoad.Subscribe([&](const AdError& e) { code = e.code; });
        ad->LoadAd(AdRequest{});
        // A little over the default one-second load time, so a failure reported at the end of the
        // load is included.
        host.RunSeconds(1.2f);
        EXPECT_EQ(code, ERROR_CODE_INVALID_REQUEST);
    }
}

// ---- the publisher settings ---------------------------------------------------------------

class AdSettingsTest : public ads_testing::AdTest {
  protected:
    // Points the data path at a folder inside the temporary one, so the next LoadAdSettings reads
    // this file. It must run before the load. A failed ASSERT here leaves only this helper; the
    // calling test carries on.
    void Write(const std::string& text) {
        SetDataPath(data.File("res"));
        ASSERT_TRUE(WriteFileAtomic(data.File("res/ads.json"), text));
    }
    // No setting's value may reach the log, whatever was wrong with the file.
    static void ExpectNoValueLogged(const AdSettings& s) {
        // Searches for each value anywhere in a line, so one embedded in a longer message is found
        // too.
        for (const std::string& line : Debug::Lines())
            for (const std::string* value :
                 {&s.admobAppId, &s.bannerAdUnitId, &s.interstitialAdUnitId, &s.rewardedAdUnitId,
                  &s.testDeviceId, &s.chartboostAppId, &s.chartboostAppSignature})
                EXPECT_EQ(line.find(*value), std::string::npos) << line;
    }
};

TEST_F(AdSettingsTest, TheShippedFileHoldsValidTestValues) {
    AdSettings s = LoadAdSettings();
    // An empty log shows that the file was really read: a missing or damaged one logs a line and
    // yields built-in values, which could pass the format checks below.
    EXPECT_TRUE(Debug::Lines().empty());
    EXPECT_TRUE(admob_ids::IsAppId(s.admobAppId));
    for (const std::string* unit :
         {&s.bannerAdUnitId, &s.interstitialAdUnitId, &s.rewardedAdUnitId})
        EXPECT_TRUE(admob_ids::IsAdUnitId(*unit)) << *unit;
    EXPECT_TRUE(admob_ids::IsTestDeviceId(s.testDeviceId));
    EXPECT_TRUE(Chartboost::IsAppId(s.chartboostAppId));
    EXPECT_TRUE(Chartboost::IsAppSignature(s.chartboostAppSignature));
}

TEST_F(AdSettingsTest, AMissingOrDamagedFileGivesOneLineAndTheBuiltInValues) {
    // A default-constructed AdSettings holds the built-in values, the reference for each fallback
    // below.
    const AdSettings defaults;
    SetDataPath(data.File("nothing-here"));
    AdSettings s = LoadAdSettings();
    EXPECT_EQ(Debug::Lines().size(), 1u);
    EXPECT_EQ(s.rewardedAdUnitId, defaults.rewardedAdUnitId);

    // In turn: JSON cut off in the middle, valid JSON that is not an object, an empty file, and
    // bytes that are not valid UTF-8.
    for (const char* damaged : {"{\"admob\": {", "[1, 2]", "", "\xff\xfe"}) {
        SCOPED_TRACE(damaged);
        // Cleared on each pass, so the expected count of 1 belongs to this file alone.
        Debug::ClearLog();
        Write(damaged);
        s = LoadAdSettings();
        EXPECT_EQ(Debug::Lines().size(), 1u);
        EXPECT_EQ(s.chartboostAppSignature, defaults.chartboostAppSignature);
    }
}

TEST_F(AdSettingsTest, ABadEntryIsNamedButNotQuotedAndTheOthersAreRead) {
    // Three entries are wrong in different ways: an ad unit with 5 digits after the slash, one
    // given as a number instead of a string, and a signature left out. Entries are judged singly,
    // so a bad one falls back to its built-in value while its neighbours in the same object are
    // kept.
    Write(R"({
        "admob": {
            "appId": "ca-app-pub-1234567890123456~1234567890",
            "bannerAdUnitId": "ca-app-pub-1234567890123456/1111111111",
            "interstitialAdUnitId": "ca-app-pub-1234567890123456/22222",
            "rewardedAdUnitId": 3333333333,
            "testDeviceId": "ABCDEFABCDEFABCDEFABCDEFABCDEF12"
        },
        "chartboost": {"appId": "abcdefabcdefabcdefabcdef"}
    })");
    AdSettings s = LoadAdSettings();
    EXPECT_EQ(s.admobAppId, "ca-app-pub-1234567890123456~1234567890");
    EXPECT_EQ(s.bannerAdUnitId, "ca-app-pub-1234567890123456/1111111111");
    EXPECT_EQ(s.interstitialAdUnitId, DEFAULT_INTERSTITIAL_AD_UNIT_ID);
    EXPECT_EQ(s.rewardedAdUnitId, DEFAULT_REWARDED_AD_UNIT_ID);
    EXPECT_EQ(s.testDeviceId, "ABCDEFABCDEFABCDEFABCDEFABCDEF12");
    EXPECT_EQ(s.chartboostAppId, "abcdefabcdefabcdefabcdef");
    EXPECT_EQ(s.chartboostAppSignature, DEFAULT_CHARTBOOST_APP_SIGNATURE);
    // One line for each of the three bad entries, and none for the good ones.
    ASSERT_EQ(Debug::Lines().size(), 3u);
    EXPECT_TRUE(Debug::Contains("admob.interstitialAdUnitId"));
    EXPECT_TRUE(Debug::Contains("admob.rewardedAdUnitId"));
    EXPECT_TRUE(Debug::Contains("chartboost.appSignature is missing"));
    // This looks for the values in the returned settings. The refused ones were replaced there by
    // built-in values, so the loop below has to search for them separately.
    ExpectNoValueLogged(s);
    for (const std::string& line : Debug::Lines()) {
        EXPECT_EQ(line.find("22222"), std::string::npos) << line;
        EXPECT_EQ(line.find("3333333333"), std::string::npos) << line;
    }
}

}  // namespace
