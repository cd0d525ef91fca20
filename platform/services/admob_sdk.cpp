/*
 * Simulates an ad SDK: interstitial, rewarded and banner ads load, open, pay out and close by
 * steering values instead of real ads. Calls are recorded at once, while their outcomes go through
 * the delivery queue, so handlers run in a later frame and not inside the call that caused them.
 * One process-wide State is shared by all ads and holds at most one full-screen session, which
 * StepSession carries to its reward and close. Queued work and sessions hold ads weakly, so an ad
 * that is dropped or destroyed raises nothing more.
 */
#include "platform/services/admob_sdk.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/net/reachability.h"
#include "platform/services/sdk_delivery.h"

namespace platform {
namespace {

constexpr float INIT_SECONDS = 0.3f;
// After a watched ad has run to its end the player needs a moment to find the close button.
constexpr float END_CARD_SECONDS = 0.5f;
// Slack for comparing clock sums, so that rounding does not push something due on this frame to
// the next one.
constexpr double TIME_EPSILON = 1e-6;
constexpr const char* DISPATCHER_NAME = "AdMobSdk";

// The full-screen ad on display. The ad's type is hidden behind the three functions, so
// StepSession treats both formats alike; reward stays empty for an interstitial. Times are on the
// clock of Now().
struct Session {
    AdMobShownAd::Format format = AdMobShownAd::Format::Interstitial;
    std::string adUnitId;
    double start = 0;
    float length = 0;
    bool rewardReported = false;
    std::optional<double> closeAt;  // when the viewer closes it by themselves
    std::function<bool()> alive;
    std::function<void()> reward;
    std::function<void()> close;
};

// What belongs to one run of the engine; it goes when the engine does.
struct Run {
    std::optional<Session> session;
    RequestConfiguration configuration;
    // Held weakly so the list keeps no banner alive; expired entries are swept when the next
    // banner is created.
    std::vector<std::weak_ptr<BannerView>> banners;
};

struct State;
// Declared ahead because the lambdas inside State call it.
State& S();

// Steering, failure count and application id outlive an engine run; only run is replaced by a
// fresh one.
struct State {
    AdMobSimulation::Steering steering;
    // Counts down from steering.failFirst across all ad units: with 2, the next two loads that
    // pass the id and network checks get "No fill."
    int failuresLeft = 0;
    std::string appId;
    bool appIdWarned = false;
    Run run;

    void StepSession(double now);
    // Both lambdas reach the state through S(), so they must not be called while State is still
    // being constructed.
    SdkDelivery delivery{DISPATCHER_NAME, [](double now) { S().StepSession(now); },
                         [] { S().run = Run{}; }};
};

State& S() {
    static State state;
    return state;
}

bool Attach() {
    return S().delivery.Attach();
}
void Record(std::string call) {
    S().delivery.Record(std::move(call));
}
double Now() {
    return SdkDelivery::Now();
}
// Runs `action` on the main thread, `seconds` of real time from now and never before the next
// frame; without a running engine nothing could deliver it, so it is dropped.
void Queue(float seconds, std::function<void()> action) {
    S().delivery.Queue(seconds, std::move(action));
}

// Moves the open ad on: a session whose ad is gone is dropped without events, otherwise the reward
// comes first and the close after it, possibly in the same step. An ad opened at 10 with length 5
// pays out on the first step at or after 15.
void State::StepSession(double now) {
    if (!run.session) return;
    if (!run.session->alive()) {
        run.session.reset();
        return;
    }
    Session& s = *run.session;
    if (s.format == AdMobShownAd::Format::Rewarded && !s.rewardReported &&
        now - s.start + TIME_EPSILON >= s.length) {
        // Set before the handler runs, because the handler may end the session and leave s
        // dangling; nothing below reads s again.
        s.rewardReported = true;
        // Copied so that the function being run survives if its handler resets the session that
        // holds the original.
        auto reward = s.reward;
        if (reward) reward();
    }
    // A reward handler may have closed the ad itself.
    if (!run.session || !run.session->closeAt || now + TIME_EPSILON < *run.session->closeAt) return;
    // The session is taken out before the handler is called, so the handler already finds no ad
    // showing.
    Session ended = std::move(*run.session);
    run.session.reset();
    if (ended.close) ended.close();
}

// Decides how a load ends, at the moment it finishes: steering or network changes made during the
// wait count. The order matters, since a bad id or a missing network returns before using up one
// of the forced failures.
std::optional<AdError> LoadOutcome(const std::string& adUnitId) {
    State& s = S();
    if (!admob_ids::IsAdUnitId(adUnitId))
        return AdError{ERROR_CODE_INVALID_REQUEST, "Invalid ad unit ID."};
    if (!Network::IsReachable()) return AdError{ERROR_CODE_NETWORK_ERROR, "Network error."};
    if (s.failuresLeft > 0) {
        --s.failuresLeft;
        return AdError{ERROR_CODE_NO_FILL, "No fill."};
    }
    switch (s.steering.fill) {
        case AdMobSimulation::Fill::Empty:
            return AdError{ERROR_CODE_NO_FILL, "No fill."};
        case AdMobSimulation::Fill::Error:
            return AdError{ERROR_CODE_INTERNAL_ERROR, "Internal error."};
        case AdMobSimulation::Fill::Fill:
        // NoShow lets the load succeed; Present turns it into a failure to show.
        case AdMobSimulation::Fill::NoShow:
            break;
    }
    return std::nullopt;
}

bool AllDigits(std::string_view text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isdigit(c) != 0;
           });
}

// Splits at the first separator: the publisher id must come before it and exactly ten digits after
// it. A separator at the very end leaves an empty rest, which fails the digit count.
bool PublisherIdThen(std::string_view text, char separator) {
    auto at = text.find(separator);
    return at != std::string_view::npos && admob_ids::IsPublisherId(text.substr(0, at)) &&
           AllDigits(text.substr(at + 1), 10);
}

}  // namespace

// ---- identifiers ----------------------------------------------------------------------------

namespace admob_ids {

bool IsPublisherId(std::string_view text) {
    constexpr std::string_view PREFIX = "ca-app-pub-";
    return text.substr(0, PREFIX.size()) == PREFIX &&
           AllDigits(text.substr(std::min(PREFIX.size(), text.size())), 16);
}

bool IsAdUnitId(std::string_view text) {
    return PublisherIdThen(text, '/');
}
bool IsAppId(std::string_view text) {
    return PublisherIdThen(text, '~');
}

bool IsTestDeviceId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace admob_ids

// ---- the ad objects -------------------------------------------------------------------------

struct AdMobBackend {
    template <class Ad>
    static constexpr const char* Kind() {
        return std::is_same_v<Ad, RewardedAd> ? "RewardedAd" : "InterstitialAd";
    }

    // Common to both full-screen formats. A call during a running load is recorded but otherwise
    // ignored, so one ad has one load under way; from any other state, Loaded and Shown included,
    // loading starts over.
    template <class Ad>
    static void Load(Ad& ad) {
        Record(std::string(Kind<Ad>()) + ".LoadAd");
        if (ad.destroyed_ || ad.state_ == Ad::State::Loading) return;
        ad.state_ = Ad::State::Loading;
        std::weak_ptr<Ad> weak = ad.weak_from_this();
        Queue(S().steering.loadSeconds, [weak] {
            auto self = weak.lock();
            // The ad may have been dropped or destroyed during the wait, in which case neither
            // event is raised.
            if (!self || self->destroyed_ || self->state_ != Ad::State::Loading) return;
            if (auto error = LoadOutcome(self->adUnitId_)) {
                // The state changes before the event on both paths, so a failure handler can call
                // LoadAd again and a success handler can call Show straight away.
                self->state_ = Ad::State::Failed;
                self->OnAdFailedToLoad.Raise(*error);
            } else {
                self->state_ = Ad::State::Loaded;
                self->OnAdLoaded.Raise();
            }
        });
    }

    // Takes the ad out of Loaded at once and leaves the opening to Present in a later frame. A
    // second Show in the same frame therefore finds the ad not ready.
    template <class Ad>
    static void Show(Ad& ad) {
        constexpr bool REWARDED = std::is_same_v<Ad, RewardedAd>;
        Record(std::string(Kind<Ad>()) + ".Show");
        if (ad.destroyed_) return;
        std::weak_ptr<Ad> weak = ad.weak_from_this();
        if (ad.state_ != Ad::State::Loaded) {
            // The interstitial only warns in the device log; a rewarded ad reports the failure.
            if constexpr (REWARDED) {
                Queue(0, [weak] {
                    if (auto self = weak.lock(); self && !self->destroyed_)
                        self->OnAdFailedToShow.Raise(
                            AdError{ERROR_CODE_INTERNAL_ERROR, "The ad is not ready to be shown."});
                });
            }
            return;
        }
        // A shown ad is used up, whether or not it then manages to open.
        ad.state_ = Ad::State::Shown;
        Queue(0, [weak] { Present<Ad>(weak); });
    }

    // Opens the ad, checking afresh what may have changed since Show. If two loaded ads are shown
    // in one frame, the first opens and the second gets OnAdFailedToShow and has to be loaded
    // again. A leftover session whose ad is gone does not block; it is overwritten.
    template <class Ad>
    static void Present(const std::weak_ptr<Ad>& weak) {
        constexpr bool REWARDED = std::is_same_v<Ad, RewardedAd>;
        auto self = weak.lock();
        if (!self || self->destroyed_) return;
        State& s = S();
        if (s.run.session && s.run.session->alive()) {
            self->OnAdFailedToShow.Raise(
                AdError{ERROR_CODE_INTERNAL_ERROR, "Another ad is already showing."});
            return;
        }
        if (s.steering.fill == AdMobSimulation::Fill::NoShow) {
            self->OnAdFailedToShow.Raise(
                AdError{ERROR_CODE_INTERNAL_ERROR, "The ad could not be shown."});
            return;
        }
        Session session;
        session.format =
            REWARDED ? AdMobShownAd::Format::Rewarded : AdMobShownAd::Format::Interstitial;
        session.adUnitId = self->adUnitId_;
        session.start = Now();
        session.length = s.steering.adSeconds;
        // With adSeconds 30, WatchToEnd closes at 30.5, after the reward at 30. CloseEarly with
        // earlyCloseSeconds 20 closes at 15, as half the length caps it, so the reward is not
        // reached.
        switch (s.steering.viewer) {
            case AdMobSimulation::Viewer::WatchToEnd:
                session.closeAt = session.start + session.length + END_CARD_SECONDS;
                break;
            case AdMobSimulation::Viewer::CloseEarly:
                session.closeAt =
                    session.start + std::min(s.steering.earlyCloseSeconds, session.length / 2);
                break;
            case AdMobSimulation::Viewer::Stay:
                // closeAt stays empty, so StepSession does not close the ad; it stays until
                // CloseShownAd is called or the ad itself goes.
                break;
        }
        session.alive = [weak] {
            auto p = weak.lock();
            return p && !p->destroyed_;
        };
        if constexpr (REWARDED) {
            // The reward is fixed at opening; steering changed while the ad runs does not alter
            // it.
            session.reward = [weak, reward = s.steering.reward] {
                if (auto p = weak.lock(); p && !p->destroyed_) p->OnUserEarnedReward.Raise(reward);
            };
        }
        session.close = [weak] {
            if (auto p = weak.lock(); p && !p->destroyed_) p->OnAdClosed.Raise();
        };
        // Stored before the event, so an OnAdOpening handler already sees the ad through ShownAd
        // and can close it.
        s.run.session = std::move(session);
        self->OnAdOpening.Raise();
    }

    // Only sets the flag that queued callbacks and the session check. An open ad is dropped on the
    // next step without OnAdClosed.
    template <class Ad>
    static void Destroy(Ad& ad) {
        Record(std::string(Kind<Ad>()) + ".Destroy");
        ad.destroyed_ = true;
    }

    // Like Load, but with two flags: loaded_ keeps its old value during a reload and changes only
    // with the outcome, so a failed reload clears it.
    static void LoadBanner(BannerView& view) {
        Record("BannerView.LoadAd");
        if (view.destroyed_ || view.loading_) return;
        view.loading_ = true;
        std::weak_ptr<BannerView> weak = view.weak_from_this();
        Queue(S().steering.loadSeconds, [weak] {
            auto self = weak.lock();
            if (!self || self->destroyed_ || !self->loading_) return;
            self->loading_ = false;
            if (auto error = LoadOutcome(self->adUnitId_)) {
                self->loaded_ = false;
                self->OnAdFailedToLoad.Raise(*error);
            } else {
                self->loaded_ = true;
                self->OnAdLoaded.Raise();
            }
        });
    }
};

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size,
                                               AdPosition position) {
    Record("BannerView.Create");
    std::shared_ptr<BannerView> view(new BannerView(std::move(adUnitId), size, position));
    // A banner created while Attach fails is returned but not listed, so VisibleBanners leaves it
    // out.
    if (Attach()) {
        auto& banners = S().run.banners;
        std::erase_if(banners, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
        banners.push_back(view);
    }
    return view;
}

void BannerView::LoadAd(const AdRequest&) {
    AdMobBackend::LoadBanner(*this);
}

void BannerView::Show() {
    Record("BannerView.Show");
    hidden_ = false;
}

void BannerView::Hide() {
    Record("BannerView.Hide");
    hidden_ = true;
}

void BannerView::Destroy() {
    Record("BannerView.Destroy");
    destroyed_ = true;
    // Makes a load still in the queue end without an event.
    loading_ = false;
}

std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string adUnitId) {
    Record("InterstitialAd.Create");
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(std::move(adUnitId)));
}

void InterstitialAd::LoadAd(const AdRequest&) {
    AdMobBackend::Load(*this);
}
bool InterstitialAd::IsLoaded() const {
    // Turns false as soon as Show is called, since the ad counts as used from then on.
    return !destroyed_ && state_ == State::Loaded;
}
void InterstitialAd::Show() {
    AdMobBackend::Show(*this);
}
void InterstitialAd::Destroy() {
    AdMobBackend::Destroy(*this);
}

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId) {
    Record("RewardedAd.Create");
    return std::shared_ptr<RewardedAd>(new RewardedAd(std::move(adUnitId)));
}

void RewardedAd::LoadAd(const AdRequest&) {
    AdMobBackend::Load(*this);
}
bool RewardedAd::IsLoaded() const {
    return !destroyed_ && state_ == State::Loaded;
}
void RewardedAd::Show() {
    AdMobBackend::Show(*this);
}
void RewardedAd::Destroy() {
    AdMobBackend::Destroy(*this);
}

// ---- start-up -------------------------------------------------------------------------------

void MobileAds::SetApplicationId(std::string appId) {
    S().appId = std::move(appId);
    // A newly set id gets its own warning if it is malformed as well.
    S().appIdWarned = false;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    Record("MobileAds.Initialize");
    State& s = S();
    // A bad id is logged once and does not stop initialization; onComplete is still queued.
    if (!admob_ids::IsAppId(s.appId) && !s.appIdWarned) {
        s.appIdWarned = true;
        Debug::Log("MobileAds: the application identifier is missing or malformed");
    }
    Queue(INIT_SECONDS, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete(InitializationStatus{});
    });
}

void MobileAds::SetRequestConfiguration(RequestConfiguration configuration) {
    Record("MobileAds.SetRequestConfiguration");
    // Kept in the run, so the configuration is back to its defaults after the engine goes.
    S().run.configuration = std::move(configuration);
}

RequestConfiguration MobileAds::GetRequestConfiguration() {
    return S().run.configuration;
}

// ---- steering -------------------------------------------------------------------------------

AdMobSimulation::Steering AdMobSimulation::GetSteering() {
    return S().steering;
}

// Negative counts and times are raised to zero. The forced failures start over with each call:
// with failFirst 3 and two already used, setting the same steering again makes it three.
void AdMobSimulation::SetSteering(const Steering& steering) {
    State& s = S();
    s.steering = steering;
    s.steering.failFirst = std::max(0, steering.failFirst);
    s.steering.loadSeconds = std::max(0.0f, steering.loadSeconds);
    s.steering.adSeconds = std::max(0.0f, steering.adSeconds);
    s.steering.earlyCloseSeconds = std::max(0.0f, steering.earlyCloseSeconds);
    s.failuresLeft = s.steering.failFirst;
}

std::optional<AdMobShownAd> AdMobSimulation::ShownAd() {
    State& s = S();
    if (!s.run.session || !s.run.session->alive()) return std::nullopt;
    const Session& session = *s.run.session;
    AdMobShownAd shown;
    shown.format = session.format;
    shown.adUnitId = session.adUnitId;
    // Length 30 opened 12 seconds ago gives 18; once the ad has run out and only waits to be
    // closed, this stays at 0.
    shown.secondsLeft = static_cast<float>(std::max(0.0, session.length - (Now() - session.start)));
    shown.rewardReported = session.rewardReported;
    return shown;
}

// Ends the session at once and raises OnAdClosed in a later frame. Closing before the full length
// forfeits the reward, because StepSession no longer finds the session. Returns false when no ad
// is showing.
bool AdMobSimulation::CloseShownAd() {
    State& s = S();
    if (!s.run.session || !s.run.session->alive()) return false;
    Session ended = std::move(*s.run.session);
    s.run.session.reset();
    Queue(0, [close = std::move(ended.close)] {
        if (close) close();
    });
    return true;
}

std::vector<AdMobBannerOnScreen> AdMobSimulation::VisibleBanners() {
    std::vector<AdMobBannerOnScreen> out;
    for (const auto& weak : S().run.banners)
        if (auto view = weak.lock(); view && view->isVisible())
            out.push_back({view->position(), view->size(), view->adUnitId()});
    return out;
}

const std::vector<std::string>& AdMobSimulation::Calls() {
    return S().delivery.Calls();
}

std::size_t AdMobSimulation::CountCalls(std::string_view call) {
    return S().delivery.CountCalls(call);
}

void AdMobSimulation::ClearCalls() {
    S().delivery.ClearCalls();
}

// Puts steering and the failure count back to their defaults and removes the open ad without
// OnAdClosed. The application id and the list of banners are kept.
void AdMobSimulation::Reset() {
    State& s = S();
    SetSteering(Steering{});
    s.delivery.ClearCalls();
    s.delivery.DropPending();
    s.run.session.reset();
    s.run.configuration = {};
}

}  // namespace platform
