// Rewarded-video refills inside the round: the three offers, the free gift's rules, the toasts
// (an apology only for a video the player asked for), Chartboost as the source of every video
// when AdMob has none, and rewards that arrive while the pause menu is open.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "platform/engine/debug.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/services/native_toasts_helper.h"
#include "round_fixture.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

// The tests compare these toast texts in full with what the game shows, so a change of wording in
// the game needs the same change here. REWARDED is expected after a watched video, the other three
// when a video cannot be given.
const char* REWARDED = "អ្នកទទួលបានរង្វាន់ហើយ";
const char* NO_NETWORK = "វីដេអូមិនទាន់រួចរាល់ទេ សូមពិនិត្យឬភ្ជាប់ Internet";
const char* NO_VIDEO = "វីដេអូមិនទាន់រួចរាល់ទេ សូមព្យាយាមនៅពេលក្រោយ";
const char* FAILED = "សូមអធ្យាស្រ័យមានបញ្ហាមិនប្រក្រតីកើតឡើង។";

class VideoGiftTest : public RoundTest {
  protected:
    // Runs the game for up to 5 seconds until a video has loaded. The null check comes first
    // because the condition may be polled before the ad manager exists. Tests assert the result,
    // since a Watch tap without a video takes the "not ready" path instead.
    bool VideoReady() {
        return host->RunUntil(
            [] { return AdManager::instance && AdManager::instance->IsVideoLoaded(); }, 5);
    }
    // Null when no toast has been shown. The pointer leads into the plugin's list, so read it
    // before another toast or ClearShown changes that list.
    const ToastMessage* LastToast() const {
        return ToastPlugin::Shown().empty() ? nullptr : &ToastPlugin::Shown().back();
    }
    // n must lie between 0 and 12, since the copy does not check it against the table. No letter
    // occurs twice across the twelve words.
    std::vector<std::string> TwoLetterWords(int n) {
        const char* all[] = {"AB", "CD", "EF", "GH", "IJ", "KL",
                             "MN", "OP", "QR", "ST", "UV", "WX"};
        return std::vector<std::string>(all, all + n);
    }
};

TEST_F(VideoGiftTest, HandOfferPausesThenAWatchedVideoGivesThreeAndResumes) {
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(VideoReady());
    ASSERT_TRUE(Tap("ButtonJoker"));
    ASSERT_TRUE(Shown("CanvasVideoHandBooster"));
    // The countdown is read 1.1 s after the offer opens and again half a second later. Equal
    // values show that it stands still while the offer is open.
    host->RunSeconds(1.1f);
    float held = round->timeLeft;
    host->RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(round->timeLeft, held);

    ToastPlugin::ClearShown();
    ASSERT_TRUE(Tap("CanvasVideoHandBooster/Card/ButtonWatch"));
    ASSERT_TRUE(host->RunUntil([this] { return Progress().HandBooster() == 3; }, 10));
    EXPECT_FALSE(Shown("CanvasVideoHandBooster"));
    EXPECT_FALSE(round->isPaused);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    // The hand offer must leave the ice boosters alone. This test sets no count for them, so the 2
    // rests on the setup's default.
    EXPECT_EQ(Progress().IceTimerBooster(), 2);
    // Besides the toast, the last check needs this time to pass: a resumed countdown must fall
    // below the held value.
    host->RunSeconds(0.1f);
    ASSERT_NE(LastToast(), nullptr);
    EXPECT_EQ(LastToast()->text, REWARDED);
    EXPECT_EQ(LastToast()->duration, ToastDuration::Short);
    EXPECT_LT(round->timeLeft, held);
}

TEST_F(VideoGiftTest, WatchWithoutNetworkOrVideoSaysSoAndKeepsTheOfferOpen) {
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    host->RunSeconds(1.1f);
    // The network goes only after the offer is open, so the refusal comes from the Watch button
    // and not from the booster button.
    Network::SetOverride(false);
    ASSERT_TRUE(Tap("CanvasVideoTimerBooster/Card/ButtonWatch"));
    ASSERT_NE(LastToast(), nullptr);
    EXPECT_EQ(LastToast()->text, NO_NETWORK);
    EXPECT_EQ(LastToast()->duration, ToastDuration::Long);
    EXPECT_TRUE(Shown("CanvasVideoTimerBooster"));
    EXPECT_TRUE(round->isPaused);

    // Back online, but neither network has a video.
    Network::SetOverride(true);
    ASSERT_EQ(ConfigureAdSimulation("admob=empty,chartboost=empty"), "");
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    // No video will ever load here, so the test lets a fixed time pass instead of calling
    // VideoReady.
    host->RunSeconds(2);
    ASSERT_TRUE(Tap("CanvasVideoTimerBooster/Card/ButtonWatch"));
    // The text differs from the one in the first half, so an earlier toast cannot satisfy this
    // check.
    EXPECT_EQ(LastToast()->text, NO_VIDEO);
    EXPECT_TRUE(Shown("CanvasVideoTimerBooster"));
    EXPECT_EQ(Progress().IceTimerBooster(), 0);
}

TEST_F(VideoGiftTest, FailedVideoSaysSorryAndKeepsTheOfferOpen) {
    ASSERT_EQ(ConfigureAdSimulation("admob=noshow,chartboost=noshow"), "");
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 0});
    StartPlaying();
    // With "noshow" a video still loads and fails only when it is to be shown. Waiting for it
    // makes sure the tap gets as far as that failure.
    ASSERT_TRUE(VideoReady());
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    host->RunSeconds(1.1f);
    ToastPlugin::ClearShown();
    ASSERT_TRUE(Tap("CanvasVideoTimerBooster/Card/ButtonWatch"));
    ASSERT_TRUE(host->RunUntil([this] { return LastToast() != nullptr; }, 5));
    EXPECT_EQ(LastToast()->text, FAILED);
    EXPECT_EQ(LastToast()->duration, ToastDuration::Long);
    EXPECT_TRUE(Shown("CanvasVideoTimerBooster"));
    EXPECT_EQ(Progress().IceTimerBooster(), 0);
}

TEST_F(VideoGiftTest, GiftIsOfferedFromTheThirdWordAtRandomAndAlwaysFromTheSeventh) {
    // Nine words leave the round unfinished after the seventh is solved, so the eighth can show
    // that the gift does not return.
    Open({.khmer = false, .words = TwoLetterWords(9), .handBoosters = 0, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(VideoReady());
    for (int n = 1; n <= 7; ++n) {
        ASSERT_TRUE(player->WaitForWord(5));
        // Words 3 to 6 go unchecked because the offer is left to chance there.
        if (n <= 2) {
            EXPECT_FALSE(Shown("ButtonGift")) << "word " << n;
        }
        if (n == 7) {
            EXPECT_TRUE(Shown("ButtonGift"));
        }
        if (n < 7) SolveWord();
    }

    // The gift: both boosters, once a round.
    ASSERT_TRUE(Tap("ButtonGift"));
    EXPECT_FALSE(Shown("ButtonGift"));
    EXPECT_TRUE(Shown("CanvasVideoGiftBooster"));
    ASSERT_TRUE(Tap("CanvasVideoGiftBooster/Card/ButtonWatch"));
    ASSERT_TRUE(host->RunUntil([this] { return Progress().HandBooster() == 3; }, 10));
    EXPECT_EQ(Progress().IceTimerBooster(), 3);
    EXPECT_FALSE(Shown("CanvasVideoGiftBooster"));
    // Both counts go back to zero because owned boosters also hold the gift back. Only the
    // once-a-round rule is then left to explain its absence on word 8.
    Progress().SetHandBooster(0);
    Progress().SetIceTimerBooster(0);
    SolveWord();
    ASSERT_TRUE(player->WaitForWord(5));
    EXPECT_FALSE(Shown("ButtonGift"));
}

TEST_F(VideoGiftTest, TheGiftThresholdIsARandomWordFromTheThirdToTheSeventh) {
    // Each check draws r from 2 to 6 and offers the gift when the word index is above it. The
    // ice booster's freeze runs one check; 200 of them per word index show how often it wins.
    Open({.khmer = false, .words = TwoLetterWords(2), .handBoosters = 0, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(VideoReady());
    struct Case {
        int wordIndex;
        int least, most;  // how many of the 200 checks offer the gift
    };
    // Index 3 beats only a draw of 2, about 40 of 200 checks if the five draws are equally likely.
    // Index 6 beats 2 to 5, about 160. The limits are wide so that chance does not fail the test,
    // while 1, 2, 7 and 8 allow no variation.
    for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{3, 1, 100}, Case{6, 100, 199},
                          Case{7, 200, 200}, Case{8, 200, 200}}) {
        // Setting the index directly reaches word 8 although the round has only two words.
        round->wordIndex = c.wordIndex;
        int offered = 0;
        for (int i = 0; i < 200; ++i) {
            round->PauseTimer();
            offered += round->videoGiftButton->activeSelf();
            // Hidden again before the next check, or one offer would be counted in all the checks
            // after it.
            round->videoGiftButton->SetActive(false);
        }
        EXPECT_GE(offered, c.least) << "word index " << c.wordIndex;
        EXPECT_LE(offered, c.most) << "word index " << c.wordIndex;
    }
}

TEST_F(VideoGiftTest, NoGiftWhileThePlayerHasBoostersOrNoVideoIsReady) {
    Open({.khmer = false, .words = TwoLetterWords(8), .handBoosters = 1, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(VideoReady());
    // Seven solved words lead to the eighth, where the random threshold can no longer withhold the
    // gift. The single hand booster must be the reason.
    SolveWords(7);
    ASSERT_TRUE(player->WaitForWord(5));
    EXPECT_FALSE(Shown("ButtonGift"));

    ASSERT_EQ(ConfigureAdSimulation("admob=empty,chartboost=empty"), "");
    Open({.khmer = false, .words = TwoLetterWords(8), .handBoosters = 0, .iceBoosters = 0});
    StartPlaying();
    SolveWords(7);
    ASSERT_TRUE(player->WaitForWord(5));
    EXPECT_FALSE(Shown("ButtonGift"));
}

TEST_F(VideoGiftTest, NoRewardReachesTheRoundWhileThePauseMenuIsOpen) {
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 1});
    StartPlaying();
    host->PressKey(Key::Escape);
    ASSERT_TRUE(Shown("PauseCanvas"));
    ToastPlugin::ClearShown();
    // The events are raised by hand, without any video, to reach the round at exactly this moment.
    AdManager::OnGiveRewarded.Raise();
    AdManager::OnVideoFailed.Raise();
    host->RunSeconds(0.5f);
    EXPECT_EQ(Progress().HandBooster(), 1);
    EXPECT_TRUE(ToastPlugin::Shown().empty());

    // Playing again, a reward nobody asked for in this round goes to the hand booster.
    ASSERT_TRUE(Tap("PauseCanvas/ButtonResume"));
    AdManager::OnGiveRewarded.Raise();
    // 1 + 3 = 4, read with no frame in between, so the reward must be given within the Raise call.
    EXPECT_EQ(Progress().HandBooster(), 4);
}

TEST_F(VideoGiftTest, OfflineNoApologyUntilAskedAndChartboostCatchesUpOnceOnline) {
    ASSERT_EQ(ConfigureAdSimulation("admob=empty"), "");
    Network::SetOverride(false);
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 0});
    StartPlaying();
    // Chartboost's start-up caching fails and is retried in the background: nobody asked.
    host->RunSeconds(12);
    EXPECT_TRUE(Toasts().empty());
    // At least two calls mean that the first attempt was followed by a retry.
    EXPECT_GE(ChartboostSimulation::CountCalls("Chartboost.CacheRewardedVideo(Default)"), 2u);

    // Back online, the next retry brings a video, and the player watches it.
    Network::SetOverride(true);
    ASSERT_TRUE(host->RunUntil([] { return AdManager::instance->IsVideoLoaded(); }, 8));
    ASSERT_TRUE(Tap("ButtonJoker"));
    ASSERT_TRUE(Tap("CanvasVideoHandBooster/Card/ButtonWatch"));
    ASSERT_TRUE(host->RunUntil([this] { return Progress().HandBooster() == 3; }, 10));
    host->RunSeconds(0.1f);
    // The list was not cleared on the way, so this also covers the time offline: the reward is the
    // only toast of the whole test.
    EXPECT_EQ(Toasts(), (std::vector<std::string>{REWARDED}));
}

TEST_F(VideoGiftTest, ABackgroundFailureSaysNothingAndAFailedRequestSaysSorryOnce) {
    // Chartboost's first two caches fail: its interstitial's and its video's at start-up.
    ASSERT_EQ(ConfigureAdSimulation("admob=noshow,chartboost=fail2"), "");
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 0});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    // Waiting for the log entry proves that the background failure has happened before the test
    // checks for silence. The offer is already open by then, but an open offer is not yet a
    // request.
    ASSERT_TRUE(host->RunUntil([] { return Debug::Contains("didFailToLoadRewardedVideo"); }, 3));
    EXPECT_TRUE(Toasts().empty());

    // The player's own request fails (AdMob cannot show): one apology, for that request only.
    ASSERT_TRUE(VideoReady());
    ASSERT_TRUE(Tap("CanvasVideoTimerBooster/Card/ButtonWatch"));
    ASSERT_TRUE(host->RunUntil([this] { return !Toasts().empty(); }, 3));
    AdManager::OnVideoFailed.Raise();  // a later failure of something else
    EXPECT_EQ(Toasts(), (std::vector<std::string>{FAILED}));
}

TEST_F(VideoGiftTest, WithAdmobOutOfAdsChartboostServesEveryVideoOfTheRound) {
    ASSERT_EQ(ConfigureAdSimulation("admob=empty"), "");
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 0, .iceBoosters = 0});
    StartPlaying();
    struct Offer {
        const char* button;
        const char* panel;
    };
    const Offer offers[] = {{"ButtonJoker", "CanvasVideoHandBooster"},
                            {"ButtonPauseTimer", "CanvasVideoTimerBooster"}};
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.panel);
        // Needed on each pass, because the second offer needs a video after the first has been
        // used.
        ASSERT_TRUE(VideoReady());
        ASSERT_TRUE(Tap(offer.button));
        ASSERT_TRUE(Tap(std::string(offer.panel) + "/Card/ButtonWatch"));
        ASSERT_TRUE(host->RunUntil([&] { return !Shown(offer.panel); }, 10));
    }
    EXPECT_EQ(Progress().HandBooster(), 3);
    EXPECT_EQ(Progress().IceTimerBooster(), 3);
    // Two offers, two Chartboost shows, and none from AdMob: the boosters came from the fallback
    // alone.
    EXPECT_EQ(ChartboostSimulation::CountCalls("Chartboost.ShowRewardedVideo(Default)"), 2u);
    EXPECT_EQ(AdMobSimulation::CountCalls("RewardedAd.Show"), 0u);
}

TEST(NativeToastsTest, OneProviderAndTextsShownUnchanged) {
    ToastPlugin::ClearShown();
    NativeToastsHelper::ShowShortToast(REWARDED);
    // Counted after the first toast, when the provider must exist; the next two toasts must not
    // create another.
    std::size_t providers = ToastPlugin::ProvidersCreated();
    NativeToastsHelper::ShowLongToast("plain \"text\"");
    NativeToastsHelper::ShowShortToast("");
    EXPECT_EQ(ToastPlugin::ProvidersCreated(), providers);
    EXPECT_EQ(providers, 1u);
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(ToastPlugin::Shown().size(), 3u);
    EXPECT_EQ(ToastPlugin::Shown()[0].text, REWARDED);
    EXPECT_EQ(ToastPlugin::Shown()[0].duration, ToastDuration::Short);
    EXPECT_EQ(ToastPlugin::Shown()[1].text, "plain \"text\"");
    EXPECT_EQ(ToastPlugin::Shown()[1].duration, ToastDuration::Long);
}

}  // namespace
