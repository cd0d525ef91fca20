#pragma once
// A stand-in for the Chartboost SDK: per ad format and named location, a cache that can be
// tested, filled and shown, and the SDK's delegate events, backed by a simulated ad network.
//
// As with the real SDK, results come back on the main thread on a later frame (a kept scene
// object, "ChartboostSdk", polls for them and goes with the engine), shown ads run on real
// (unscaled) time, and the SDK asks its should-display listeners right before it displays an
// ad. Caches are not refilled by themselves after a show. Nothing caches while
// Network::IsReachable() is false.
//
// Steering: ChartboostSimulation below (tests), or ConfigureAdSimulation in ads/ad_setup.h (the
// --ads option). Defaults: a cache fills after 1 s, a shown ad is watched to the end (5 s).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"

namespace platform {

// A named place in the game where an ad shows. A location without a name stands for a missing one.
class CBLocation {
  public:
    CBLocation() = default;
    explicit CBLocation(std::string name) : name_(std::move(name)) {}
    static const CBLocation Default;

    const std::string& ToString() const { return name_; }
    bool operator==(const CBLocation&) const = default;
    auto operator<=>(const CBLocation&) const = default;

  private:
    std::string name_;
};

inline const CBLocation CBLocation::Default{"Default"};

// Why an impression could not be cached or shown.
enum class CBImpressionError {
    Internal,
    InternetUnavailable,
    NetworkFailure,
    NoAdFound,
    SessionNotStarted,
    ImpressionAlreadyVisible,
    ErrorDisplayingView,
    InternetUnavailableAtShow,
};
// The error's name as the SDK prints it ("NoAdFound").
std::string_view ToString(CBImpressionError error);

// A question the SDK puts to its listeners before it displays an ad at a location. The ad is
// displayed unless a listener answers false; with no listener it is displayed.
class ShouldDisplayQuestion {
  public:
    using Handler = std::function<bool(const CBLocation&)>;
    EventToken Subscribe(Handler handler);
    void Unsubscribe(EventToken& token);
    bool Ask(const CBLocation& location) const;
    std::size_t HandlerCount() const { return handlers_.size(); }

  private:
    std::vector<std::pair<std::uint64_t, Handler>> handlers_;
    std::uint64_t nextId_ = 0;
};

class Chartboost {
  public:
    // Starts the SDK with the app's credentials; didInitialize follows on the main thread.
    // Later calls in the same run are ignored, as the SDK starts once.
    static void CreateWithAppId(const std::string& appId, const std::string& appSignature);
    static bool IsInitialized();
    static std::string GetSdkVersion();

    static bool HasInterstitial(const CBLocation& location);
    static void CacheInterstitial(const CBLocation& location);
    static void ShowInterstitial(const CBLocation& location);
    static bool HasRewardedVideo(const CBLocation& location);
    static void CacheRewardedVideo(const CBLocation& location);
    static void ShowRewardedVideo(const CBLocation& location);

    // Credential formats: the app id is 24 hexadecimal digits, the signature 40.
    static bool IsAppId(std::string_view text);
    static bool IsAppSignature(std::string_view text);

    // The delegate events, named as the SDK names them.
    static inline Event<bool> didInitialize;

    static inline Event<CBLocation, CBImpressionError> didFailToLoadInterstitial;
    static inline Event<CBLocation> didDismissInterstitial;
    static inline Event<CBLocation> didCloseInterstitial;
    static inline Event<CBLocation> didClickInterstitial;
    static inline Event<CBLocation> didCacheInterstitial;
    static inline ShouldDisplayQuestion shouldDisplayInterstitial;
    static inline Event<CBLocation> didDisplayInterstitial;

    static inline Event<CBLocation, CBImpressionError> didFailToLoadRewardedVideo;
    static inline Event<CBLocation> didDismissRewardedVideo;
    static inline Event<CBLocation> didCloseRewardedVideo;
    static inline Event<CBLocation> didClickRewardedVideo;
    static inline Event<CBLocation> didCacheRewardedVideo;
    static inline ShouldDisplayQuestion shouldDisplayRewardedVideo;
    static inline Event<CBLocation, int> didCompleteRewardedVideo;  // location, reward amount
    static inline Event<CBLocation> didDisplayRewardedVideo;
    // Raised only while an age gate is on, which this game never turns on.
    static inline Event<> didPauseClickForConfirmation;
    static inline Event<CBLocation> willDisplayVideo;
};

// A Chartboost ad on screen (what a host draws as an overlay with a close button).
struct ChartboostShownAd {
    enum class Format { Interstitial, RewardedVideo };
    static constexpr const char* NETWORK = "Chartboost";
    Format format = Format::Interstitial;
    CBLocation location;
    float secondsLeft = 0;   // until the ad has run to its end (0 once it has)
    bool completed = false;  // rewarded videos: didCompleteRewardedVideo has been raised
};

// Steering and inspection of the simulated Chartboost network.
class ChartboostSimulation {
  public:
    enum class Fill {
        Fill,    // caches succeed
        Empty,   // caches fail: NoAdFound
        Error,   // caches fail: NetworkFailure
        NoShow,  // caches succeed, shows fail: ErrorDisplayingView
    };
    enum class Viewer {
        WatchToEnd,  // the player watches to the end, then closes
        CloseEarly,  // the player closes the ad before its end
        Stay,        // the ad stays until CloseShownAd (the overlay's close button)
    };
    struct Steering {
        Fill fill = Fill::Fill;
        int failFirst = 0;  // this many caches fail with NoAdFound before `fill` applies
        float cacheSeconds = 1.0f;
        Viewer viewer = Viewer::WatchToEnd;
        float adSeconds = 5.0f;
        float earlyCloseSeconds =
            2.0f;  // CloseEarly: when the player gives up (at most half the ad)
        int rewardAmount = 10;
    };

    static Steering GetSteering();
    static void SetSteering(const Steering& steering);

    static std::optional<ChartboostShownAd> ShownAd();
    // Closes the ad on screen as the player would; its events follow on the main thread.
    static bool CloseShownAd();

    // Every SDK call that does something, oldest first: "Chartboost.CacheRewardedVideo(Default)".
    static const std::vector<std::string>& Calls();
    static std::size_t CountCalls(std::string_view call);
    static void ClearCalls();

    // Default steering, no calls, nothing pending.
    static void Reset();
};

}  // namespace platform
