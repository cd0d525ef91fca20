#pragma once
// A stand-in for the AdMob SDK: the calls and events the game's AdMob adapters use, backed by a
// small simulated ad network.
//
// The real SDK does its work off the main thread and hands results back through a dispatcher
// that the engine polls; this one does the same. Nothing is ever raised from inside the call
// that caused it: results arrive on the main thread on a later frame, through a kept scene
// object ("AdMobSdk") that the stand-in creates on first use and that goes with the engine.
// Ads run on real (unscaled) time, as the real SDK's do, so a paused game does not stop them.
//
// What the simulated network does is steered by AdMobSimulation (tests, and the --ads option
// through ConfigureAdSimulation in ads/ad_setup.h). Defaults: every load fills after 1 s and a
// shown ad is watched to the end (5 s). Nothing loads while Network::IsReachable() is false.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"

namespace platform {

enum class AdPosition { Top, Bottom };

struct AdSize {
    static constexpr int FULL_WIDTH = -1;  // as wide as the screen
    int width = 0;                         // density-independent pixels, or FULL_WIDTH
    int height = 0;                        // 0: the SDK picks a height for the device

    static AdSize Banner() { return {320, 50}; }
    // The full width of the screen; the SDK chooses the height.
    static AdSize SmartBanner() { return {FULL_WIDTH, 0}; }
    bool operator==(const AdSize&) const = default;
};

// What an ad request carries. The game always sends an empty one.
struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::pair<std::string, std::string>> extras;
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;  // devices that receive test ads
};

struct InitializationStatus {
    bool complete = true;
};

// AdMob's error codes.
constexpr int ERROR_CODE_INTERNAL_ERROR = 0;
constexpr int ERROR_CODE_INVALID_REQUEST = 1;
constexpr int ERROR_CODE_NETWORK_ERROR = 2;
constexpr int ERROR_CODE_NO_FILL = 3;

struct AdError {
    int code = ERROR_CODE_INTERNAL_ERROR;
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// Identifier formats the SDK accepts.
namespace admob_ids {
// "ca-app-pub-" and sixteen digits: the publisher's account.
bool IsPublisherId(std::string_view text);
// The publisher id, "/", ten digits.
bool IsAdUnitId(std::string_view text);
// The publisher id, "~", ten digits.
bool IsAppId(std::string_view text);
// Thirty-two hexadecimal digits.
bool IsTestDeviceId(std::string_view text);
}  // namespace admob_ids

class MobileAds {
  public:
    // The application identifier, which the real SDK reads from the app manifest at launch.
    static void SetApplicationId(std::string appId);
    // Starts the SDK; `onComplete` runs on the main thread once it has started.
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    static void SetRequestConfiguration(RequestConfiguration configuration);
    static RequestConfiguration GetRequestConfiguration();
};

// A banner: shown once it has loaded, unless hidden.
class BannerView : public std::enable_shared_from_this<BannerView> {
  public:
    static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size,
                                              AdPosition position);
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    Event<> OnAdLoaded;
    Event<AdError> OnAdFailedToLoad;
    Event<> OnAdOpening;  // the player tapped the banner and left the game
    Event<> OnAdClosed;   // the player came back

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isVisible() const { return loaded_ && !hidden_ && !destroyed_; }

  private:
    friend struct AdMobBackend;
    BannerView(std::string adUnitId, AdSize size, AdPosition position);

    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    bool loading_ = false;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
  public:
    static std::shared_ptr<InterstitialAd> Create(std::string adUnitId);
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    // Loaded, and not shown since.
    bool IsLoaded() const;
    void Show();
    void Destroy();

    Event<> OnAdLoaded;
    Event<AdError> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<AdError> OnAdFailedToShow;

    const std::string& adUnitId() const { return adUnitId_; }

  private:
    friend struct AdMobBackend;
    explicit InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

    enum class State { New, Loading, Loaded, Failed, Shown };
    std::string adUnitId_;
    State state_ = State::New;
    bool destroyed_ = false;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
  public:
    static std::shared_ptr<RewardedAd> Create(std::string adUnitId);
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    void Show();
    void Destroy();

    Event<> OnAdLoaded;
    Event<AdError> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<AdError> OnAdFailedToShow;
    Event<Reward> OnUserEarnedReward;
    Event<> OnAdClosed;

    const std::string& adUnitId() const { return adUnitId_; }

  private:
    friend struct AdMobBackend;
    explicit RewardedAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

    enum class State { New, Loading, Loaded, Failed, Shown };
    std::string adUnitId_;
    State state_ = State::New;
    bool destroyed_ = false;
};

// A full-screen AdMob ad on screen (what a host draws as an overlay with a close button).
struct AdMobShownAd {
    enum class Format { Interstitial, Rewarded };
    static constexpr const char* NETWORK = "AdMob";
    Format format = Format::Interstitial;
    std::string adUnitId;
    float secondsLeft = 0;        // until the ad has run to its end (0 once it has)
    bool rewardReported = false;  // rewarded ads: the earned reward has been reported
};

struct AdMobBannerOnScreen {
    AdPosition position = AdPosition::Top;
    AdSize size;
    std::string adUnitId;
};

// Steering and inspection of the simulated AdMob network.
class AdMobSimulation {
  public:
    enum class Fill {
        Fill,    // loads succeed
        Empty,   // loads fail: no fill
        Error,   // loads fail: internal error
        NoShow,  // loads succeed, shows fail
    };
    enum class Viewer {
        WatchToEnd,  // the player watches to the end, then closes
        CloseEarly,  // the player closes the ad before its end
        Stay,        // the ad stays until CloseShownAd (the overlay's close button)
    };
    struct Steering {
        Fill fill = Fill::Fill;
        int failFirst = 0;  // this many loads fail with no fill before `fill` applies
        float loadSeconds = 1.0f;
        Viewer viewer = Viewer::WatchToEnd;
        float adSeconds = 5.0f;
        float earlyCloseSeconds =
            2.0f;  // CloseEarly: when the player gives up (at most half the ad)
        Reward reward{"coins", 10};
    };

    static Steering GetSteering();
    // Takes effect for loads that finish and ads that open from now on.
    static void SetSteering(const Steering& steering);

    // The full-screen ad on screen, if any.
    static std::optional<AdMobShownAd> ShownAd();
    // Closes the ad on screen as the player would; its events follow on the main thread.
    // Returns false when no ad is on screen.
    static bool CloseShownAd();
    static std::vector<AdMobBannerOnScreen> VisibleBanners();

    // Every SDK call made in this run, oldest first: "RewardedAd.LoadAd", "MobileAds.Initialize",
    // ...
    static const std::vector<std::string>& Calls();
    static std::size_t CountCalls(std::string_view call);
    static void ClearCalls();

    // Default steering, no calls, nothing pending.
    static void Reset();
};

}  // namespace platform
