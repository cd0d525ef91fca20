/*
 * Simulates an ad network in which each pair of format and location has one slot that goes from
 * empty through loading to cached, with at most one ad on screen. A cache request marks its slot
 * and queues the outcome; a show queues the display of a cached ad, or starts a cache that ends in
 * a display. Events are raised from queued actions and from StepSession, not from inside the call
 * that led to them. A cache succeeds only if CreateWithAppId has finished with well-formed
 * credentials by the time the cache ends.
 */
#include "platform/services/chartboost_sdk.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/net/reachability.h"
#include "platform/services/sdk_delivery.h"

namespace platform {
namespace {

constexpr float INIT_SECONDS = 0.5f;
constexpr float END_CARD_SECONDS = 0.5f;
// Slack for rounding in time sums, so a frame that lands on a due moment counts as having reached
// it.
constexpr double TIME_EPSILON = 1e-6;
constexpr const char* DISPATCHER_NAME = "ChartboostSdk";
constexpr const char* SDK_VERSION = "8.4.3 (stand-in)";

using Format = ChartboostShownAd::Format;

struct Slot {
    enum class State { Empty, Loading, Cached } state = State::Empty;
    bool showWhenCached = false;  // a show was asked for while nothing was cached
};

// Length and closing time are fixed when the ad opens, so later steering does not alter an ad
// already on screen. An empty closeAt means the ad stays until CloseShownAd.
struct Session {
    Format format = Format::Interstitial;
    CBLocation location;
    double start = 0;
    float length = 0;
    bool completed = false;
    std::optional<double> closeAt;
};

// Groups what the delivery's second callback discards in one assignment. Steering and failuresLeft
// sit outside it and survive.
struct Run {
    std::optional<Session> session;
    bool started = false;
    bool initialized = false;
    std::map<std::pair<Format, CBLocation>, Slot> slots;
};

// Declared ahead because the callbacks inside State reach the single instance through S().
struct State;
State& S();

struct State {
    ChartboostSimulation::Steering steering;
    int failuresLeft = 0;
    Run run;

    void StepSession(double now);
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

const char* FormatName(Format format) {
    return format == Format::RewardedVideo ? "RewardedVideo" : "Interstitial";
}

void RecordAt(const char* verb, Format format, const CBLocation& location) {
    Record(std::string("Chartboost.") + verb + FormatName(format) + "(" + location.ToString() +
           ")");
}

// Creates an empty slot on first use. References into the map stay valid while other slots are
// added.
Slot& SlotOf(Format format, const CBLocation& location) {
    return S().run.slots[{format, location}];
}

void RaiseFailed(Format format, const CBLocation& location, CBImpressionError error) {
    if (format == Format::RewardedVideo)
        Chartboost::didFailToLoadRewardedVideo.Raise(location, error);
    else
        Chartboost::didFailToLoadInterstitial.Raise(location, error);
}

// Decides how a cache ends, judged when it finishes and not when it was asked for. With the
// defaults, a cache requested together with CreateWithAppId still fills: initialization lands at
// 0.5 s, the cache at 1 s.
std::optional<CBImpressionError> CacheOutcome() {
    State& s = S();
    if (!s.run.initialized) return CBImpressionError::SessionNotStarted;
    if (!Network::IsReachable()) return CBImpressionError::InternetUnavailable;
    // Checked after the session and network tests, so those failures do not use up the count. With
    // failFirst at 2, two caches that get this far find no ad and the third follows the fill
    // setting.
    if (s.failuresLeft > 0) {
        --s.failuresLeft;
        return CBImpressionError::NoAdFound;
    }
    switch (s.steering.fill) {
        case ChartboostSimulation::Fill::Empty:
            return CBImpressionError::NoAdFound;
        case ChartboostSimulation::Fill::Error:
            return CBImpressionError::NetworkFailure;
        case ChartboostSimulation::Fill::Fill:
        case ChartboostSimulation::Fill::NoShow:
            break;
    }
    return std::nullopt;
}

// Runs from the queue or at the end of a cache, so the slot is tested again here: of two shows
// queued in one frame, the first empties the slot and the second does nothing.
void Present(Format format, const CBLocation& location) {
    State& s = S();
    if (SlotOf(format, location).state != Slot::State::Cached) return;
    // The refused ad stays cached, because the slot is emptied only further down.
    if (s.run.session) {
        RaiseFailed(format, location, CBImpressionError::ImpressionAlreadyVisible);
        return;
    }
    const ShouldDisplayQuestion& question = format == Format::RewardedVideo
                                                ? Chartboost::shouldDisplayRewardedVideo
                                                : Chartboost::shouldDisplayInterstitial;
    // Declined: nothing is displayed and the cached ad stays for a later show.
    if (!question.Ask(location)) return;
    // Being offline at this point also leaves the ad cached for a later show.
    if (!Network::IsReachable()) {
        RaiseFailed(format, location, CBImpressionError::InternetUnavailableAtShow);
        return;
    }
    // Emptied before the NoShow test, so a display that fails uses up the ad as well.
    SlotOf(format, location).state = Slot::State::Empty;
    if (s.steering.fill == ChartboostSimulation::Fill::NoShow) {
        RaiseFailed(format, location, CBImpressionError::ErrorDisplayingView);
        return;
    }
    Session session;
    session.format = format;
    session.location = location;
    session.start = Now();
    session.length = s.steering.adSeconds;
    switch (s.steering.viewer) {
        case ChartboostSimulation::Viewer::WatchToEnd:
            // An ad opened at 10 s with a length of 5 s completes at 15 s and closes at 15.5 s.
            session.closeAt = session.start + session.length + END_CARD_SECONDS;
            break;
        case ChartboostSimulation::Viewer::CloseEarly:
            // Half the length caps the early close: with 2 s configured, a 5 s ad closes after 2 s
            // but a 3 s ad after 1.5 s.
            session.closeAt =
                session.start + std::min(s.steering.earlyCloseSeconds, session.length / 2);
            break;
        case ChartboostSimulation::Viewer::Stay:
            break;
    }
    // Stored before the events go out, so a listener that calls ShownAd already sees this ad.
    s.run.session = session;
    if (format == Format::RewardedVideo) {
        Chartboost::willDisplayVideo.Raise(location);
        Chartboost::didDisplayRewardedVideo.Raise(location);
    } else {
        Chartboost::didDisplayInterstitial.Raise(location);
    }
}

void FinishCache(Format format, const CBLocation& location) {
    Slot& slot = SlotOf(format, location);
    // A slot cleared since the request is no longer loading, and its late result is ignored.
    if (slot.state != Slot::State::Loading) return;
    // The show request is taken off whatever the outcome, so a failed cache drops it and a later
    // plain cache does not display by surprise.
    bool show = std::exchange(slot.showWhenCached, false);
    if (auto error = CacheOutcome()) {
        slot.state = Slot::State::Empty;
        RaiseFailed(format, location, *error);
        return;
    }
    // Set before the event so that a listener finds the ad available. If it asks for a show itself
    // and the ad is displayed below, its queued show finds the slot empty.
    slot.state = Slot::State::Cached;
    if (format == Format::RewardedVideo)
        Chartboost::didCacheRewardedVideo.Raise(location);
    else
        Chartboost::didCacheInterstitial.Raise(location);
    if (show) Present(format, location);
}

void StartCache(Format format, const CBLocation& location, bool showWhenCached) {
    if (!Attach()) return;
    Slot& slot = SlotOf(format, location);
    // Set before the early return, so a show that arrives during a load turns that load into a
    // cache and display.
    if (showWhenCached) slot.showWhenCached = true;
    // One cache per format and location: a second request while one is on its way adds nothing.
    if (slot.state != Slot::State::Empty) return;
    slot.state = Slot::State::Loading;
    Queue(S().steering.cacheSeconds, [format, location] { FinishCache(format, location); });
}

// Takes the session as an argument because callers have already cleared it from the run; dismissal
// is raised before closing.
void CloseSession(const Session& ended) {
    if (ended.format == Format::RewardedVideo) {
        Chartboost::didDismissRewardedVideo.Raise(ended.location);
        Chartboost::didCloseRewardedVideo.Raise(ended.location);
    } else {
        Chartboost::didDismissInterstitial.Raise(ended.location);
        Chartboost::didCloseInterstitial.Raise(ended.location);
    }
}

// Advances the ad on screen: completion first, then closing, so a long frame that passes both
// moments still reports the reward before the close.
void State::StepSession(double now) {
    if (!run.session) return;
    Session& s = *run.session;
    if (s.format == Format::RewardedVideo && !s.completed &&
        now - s.start + TIME_EPSILON >= s.length) {
        // Marked before the event so the reward is reported once per session. The location is
        // copied because a listener may close the ad and end the session that s refers to.
        s.completed = true;
        CBLocation location = s.location;
        Chartboost::didCompleteRewardedVideo.Raise(location, steering.rewardAmount);
    }
    // Reads the session afresh, since a completion listener may have removed it.
    if (!run.session || !run.session->closeAt || now + TIME_EPSILON < *run.session->closeAt) return;
    Session ended = std::move(*run.session);
    // Cleared before the events, so listeners see no ad on screen.
    run.session.reset();
    CloseSession(ended);
}

// Requires the exact length, so empty text fails. The unsigned char parameter matters: isxdigit is
// undefined for negative values other than EOF.
bool AllHex(std::string_view text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isxdigit(c) != 0;
           });
}

}  // namespace

std::string_view ToString(CBImpressionError error) {
    switch (error) {
        case CBImpressionError::Internal:
            return "Internal";
        case CBImpressionError::InternetUnavailable:
            return "InternetUnavailable";
        case CBImpressionError::NetworkFailure:
            return "NetworkFailure";
        case CBImpressionError::NoAdFound:
            return "NoAdFound";
        case CBImpressionError::SessionNotStarted:
            return "SessionNotStarted";
        case CBImpressionError::ImpressionAlreadyVisible:
            return "ImpressionAlreadyVisible";
        case CBImpressionError::ErrorDisplayingView:
            return "ErrorDisplayingView";
        case CBImpressionError::InternetUnavailableAtShow:
            return "InternetUnavailableAtShow";
    }
    return "Internal";
}

// ---- should-display question ----------------------------------------------------------------

EventToken ShouldDisplayQuestion::Subscribe(Handler handler) {
    // Ids count up from 1 and are not reused after an unsubscribe, so an old token cannot remove a
    // newer handler.
    EventToken token{++nextId_};
    handlers_.emplace_back(token.id, std::move(handler));
    return token;
}

void ShouldDisplayQuestion::Unsubscribe(EventToken& token) {
    if (!token) return;
    std::erase_if(handlers_, [&](const auto& h) { return h.first == token.id; });
    // Clearing the caller's token makes a second unsubscribe do nothing.
    token = {};
}

bool ShouldDisplayQuestion::Ask(const CBLocation& location) const {
    // Iterates over a copy so that a handler may subscribe or unsubscribe while being asked. Each
    // handler is asked even after one has declined, and an empty one counts as consent.
    auto snapshot = handlers_;
    bool display = true;
    for (const auto& [id, handler] : snapshot)
        if (handler && !handler(location)) display = false;
    return display;
}

// ---- the SDK --------------------------------------------------------------------------------

void Chartboost::CreateWithAppId(const std::string& appId, const std::string& appSignature) {
    // The credentials stay out of the call log as they stay out of every log.
    Record("Chartboost.CreateWithAppId");
    if (!Attach()) return;
    State& s = S();
    // The flag is set by the first attempt whatever its outcome, so malformed credentials cannot
    // be corrected by a second call in the same run.
    if (s.run.started) return;
    s.run.started = true;
    bool status = IsAppId(appId) && IsAppSignature(appSignature);
    Queue(INIT_SECONDS, [status] {
        // Set before the event, so IsInitialized already agrees with the status listeners receive.
        S().run.initialized = status;
        didInitialize.Raise(status);
    });
}

bool Chartboost::IsInitialized() {
    return S().run.initialized;
}
std::string Chartboost::GetSdkVersion() {
    return SDK_VERSION;
}

bool Chartboost::HasInterstitial(const CBLocation& location) {
    auto& slots = S().run.slots;
    // Uses find so that a query adds no slot; a slot still loading counts as not available.
    auto it = slots.find({Format::Interstitial, location});
    return it != slots.end() && it->second.state == Slot::State::Cached;
}

bool Chartboost::HasRewardedVideo(const CBLocation& location) {
    auto& slots = S().run.slots;
    auto it = slots.find({Format::RewardedVideo, location});
    return it != slots.end() && it->second.state == Slot::State::Cached;
}

void Chartboost::CacheInterstitial(const CBLocation& location) {
    RecordAt("Cache", Format::Interstitial, location);
    StartCache(Format::Interstitial, location, false);
}

void Chartboost::CacheRewardedVideo(const CBLocation& location) {
    RecordAt("Cache", Format::RewardedVideo, location);
    StartCache(Format::RewardedVideo, location, false);
}

namespace {
void Show(Format format, const CBLocation& location) {
    RecordAt("Show", format, location);
    if (SlotOf(format, location).state == Slot::State::Cached) {
        // Even with an ad ready, the display waits in the queue, so its events do not arrive
        // inside the caller's show call.
        Queue(0, [format, location] { Present(format, location); });
    } else {
        // Like the real SDK, a show with nothing cached fetches an ad and shows it on arrival.
        StartCache(format, location, true);
    }
}
}  // namespace

void Chartboost::ShowInterstitial(const CBLocation& location) {
    Show(Format::Interstitial, location);
}
void Chartboost::ShowRewardedVideo(const CBLocation& location) {
    Show(Format::RewardedVideo, location);
}

bool Chartboost::IsAppId(std::string_view text) {
    return AllHex(text, 24);
}
bool Chartboost::IsAppSignature(std::string_view text) {
    return AllHex(text, 40);
}

// ---- steering -------------------------------------------------------------------------------

ChartboostSimulation::Steering ChartboostSimulation::GetSteering() {
    return S().steering;
}

// Negative numbers are raised to zero. Each call also restarts the failure count, even if
// failFirst is unchanged. Caches under way keep their finish time but take their outcome from the
// new settings.
void ChartboostSimulation::SetSteering(const Steering& steering) {
    State& s = S();
    s.steering = steering;
    s.steering.failFirst = std::max(0, steering.failFirst);
    s.steering.cacheSeconds = std::max(0.0f, steering.cacheSeconds);
    s.steering.adSeconds = std::max(0.0f, steering.adSeconds);
    s.steering.earlyCloseSeconds = std::max(0.0f, steering.earlyCloseSeconds);
    s.failuresLeft = s.steering.failFirst;
}

std::optional<ChartboostShownAd> ChartboostSimulation::ShownAd() {
    const auto& session = S().run.session;
    if (!session) return std::nullopt;
    ChartboostShownAd shown;
    shown.format = session->format;
    shown.location = session->location;
    // Counts down from the start time: a 5 s ad opened at 10 s has 3 s left at 12 s. The floor of
    // zero covers the end card, when the ad is over but still on screen.
    shown.secondsLeft =
        static_cast<float>(std::max(0.0, session->length - (Now() - session->start)));
    shown.completed = session->completed;
    return shown;
}

bool ChartboostSimulation::CloseShownAd() {
    State& s = S();
    if (!s.run.session) return false;
    Session ended = std::move(*s.run.session);
    // The ad leaves the screen at once while its events wait in the queue; a second call before
    // they arrive returns false and queues nothing.
    s.run.session.reset();
    Queue(0, [ended] { CloseSession(ended); });
    return true;
}

const std::vector<std::string>& ChartboostSimulation::Calls() {
    return S().delivery.Calls();
}

std::size_t ChartboostSimulation::CountCalls(std::string_view call) {
    return S().delivery.CountCalls(call);
}

void ChartboostSimulation::ClearCalls() {
    S().delivery.ClearCalls();
}

void ChartboostSimulation::Reset() {
    State& s = S();
    // Going through SetSteering also sets the remaining failure count back to zero.
    SetSteering(Steering{});
    s.delivery.ClearCalls();
    s.delivery.DropPending();
    // The ad and the slots vanish without any dismiss, close or failure event.
    s.run.session.reset();
    s.run.slots.clear();
}

}  // namespace platform
