/*
 * Creates and wires the advertising objects, and turns an option text into settings for the two
 * simulated networks. BuildAdManagerObject reads the publisher settings, fills in a small object
 * tree while hooks are held back, then lets the hooks run and starts Chartboost.
 * ConfigureAdSimulation is independent of that tree: it splits the text into key=value pairs,
 * collects the results in two local Steering values through the small parsers above it, and passes
 * them to the simulations only after the whole text has been accepted.
 */
#include "ads/ad_setup.h"

#include <charconv>
#include <cmath>

#include "ads/ad_manager.h"
#include "ads/ad_settings.h"
#include "ads/admob_banner_adapter.h"
#include "ads/admob_interstitial_adapter.h"
#include "ads/admob_service.h"
#include "ads/admob_video_adapter.h"
#include "ads/chartboost_interstitial_adapter.h"
#include "ads/chartboost_service.h"
#include "ads/chartboost_video_adapter.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"

using platform::GameObject;

platform::GameObject* BuildAdManagerObject() {
    platform::Engine* engine = platform::Engine::Current();
    if (!engine) return nullptr;
    AdSettings settings = LoadAdSettings();
    // The id is set before the tree exists because AdManager::Awake, which may run further down,
    // initializes the AdMob SDK.
    platform::MobileAds::SetApplicationId(settings.admobAppId);

    GameObject* root = nullptr;
    {
        // Every field is set before any hook runs, as it is for objects that come with a scene.
        platform::Engine::QuietScope quiet(*engine);
        root = GameObject::Create("AdManager");
        auto* manager = root->AddComponent<AdManager>();

        GameObject* admobObject = GameObject::Create("AdmobService", root);
        auto* admob = admobObject->AddComponent<ZEB_AdmobService>();
        auto* top = admobObject->AddComponent<ZEB_AdmobBannerAdapter>();
        // Both banners share one ad unit and differ only in position.
        top->bannerPosition = platform::AdPosition::Top;
        top->adUnitId = settings.bannerAdUnitId;
        auto* bottom = admobObject->AddComponent<ZEB_AdmobBannerAdapter>();
        bottom->bannerPosition = platform::AdPosition::Bottom;
        bottom->adUnitId = settings.bannerAdUnitId;
        auto* interstitial = admobObject->AddComponent<ZEB_AdmobInterstitialAdapter>();
        interstitial->adUnitId = settings.interstitialAdUnitId;
        auto* video = admobObject->AddComponent<ZEB_AdmobVideoAdapter>();
        video->adUnitId = settings.rewardedAdUnitId;
        // The service skips an adapter whose pointer is null, so a link forgotten here would
        // silently disable that kind of ad.
        admob->topBannerAdapter = top;
        admob->bottomBannerAdapter = bottom;
        admob->interstitialAdapter = interstitial;
        admob->admobVideoAdapter = video;
        admob->testDeviceIds = {settings.testDeviceId};

        GameObject* chartboostObject = GameObject::Create("ChartboostService", root);
        auto* chartboost = chartboostObject->AddComponent<ZEB_ChartboostService>();
        chartboost->interstitialAdapter =
            chartboostObject->AddComponent<ZEB_ChartboostInterstitialAdapter>();
        chartboost->videoAdapter = chartboostObject->AddComponent<ZEB_ChartboostVideoAdapter>();

        manager->admobService = admob;
        manager->service = chartboost;
    }
    // While the engine is still building, the pending Awakes are not run from here. Otherwise they
    // run now, with all fields set; when another manager is already the instance, AdManager::Awake
    // passes this root to Destroy, so callers should not take the returned object for the active
    // manager.
    if (!engine->building()) engine->RunPendingAwakes(root);
    // Chartboost starts after the wiring because its didInitialize event makes the manager request
    // an interstitial and a video through the service pointer set above.
    platform::Chartboost::CreateWithAppId(settings.chartboostAppId,
                                          settings.chartboostAppSignature);
    return root;
}

namespace {

constexpr int MAX_FAIL_FIRST = 1000;
constexpr float MAX_SECONDS = 600;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Accepts only a text that is a number from start to end: "2.5" gives 2.5, while "5s" fails
// because parsing stops before the "s". On failure `out` keeps its old value.
bool ParseSeconds(std::string_view text, float& out) {
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "nan", which compares false with both bounds, so only the isfinite
    // test refuses it.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0 || value > MAX_SECONDS)
        return false;
    out = value;
    return true;
}

// Both simulations name their fill and viewer modes alike, so one parser serves both.
template <class Steering>
bool ParseFill(std::string_view text, Steering& steering) {
    using Fill = decltype(steering.fill);
    // Clears the count left by an earlier option for the same network: "admob=fail3,admob=empty"
    // must end with Empty and 0, not with a leftover 3.
    steering.failFirst = 0;
    if (text == "fill")
        steering.fill = Fill::Fill;
    else if (text == "empty")
        steering.fill = Fill::Empty;
    else if (text == "error")
        steering.fill = Fill::Error;
    else if (text == "noshow")
        steering.fill = Fill::NoShow;
    else if (text.starts_with("fail") && text.size() > 4) {
        // "fail3" leaves the digits "3". A bare "fail" does not get here and is refused below;
        // "fail-1" and "fail1001" parse but fall outside the range, and "fail3x" leaves a
        // character unread.
        std::string_view digits = text.substr(4);
        int n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc{} || end != digits.data() + digits.size() || n < 0 ||
            n > MAX_FAIL_FIRST)
            return false;
        steering.fill = Fill::Fill;
        steering.failFirst = n;
    } else {
        return false;
    }
    return true;
}

// The enum type is taken from the steering's own field, so one body serves both networks as long
// as their enumerators share these names.
template <class Steering>
bool ParseViewer(std::string_view text, Steering& steering) {
    using Viewer = decltype(steering.viewer);
    if (text == "end")
        steering.viewer = Viewer::WatchToEnd;
    else if (text == "early")
        steering.viewer = Viewer::CloseEarly;
    else if (text == "stay")
        steering.viewer = Viewer::Stay;
    else
        return false;
    return true;
}

}  // namespace

// Works on local copies that start from the defaults, so an early return with a reason leaves the
// simulations as they were, even when earlier options in the text were good.
std::string ConfigureAdSimulation(std::string_view options) {
    platform::AdMobSimulation::Steering admob;
    platform::ChartboostSimulation::Steering chartboost;
    while (!options.empty()) {
        auto comma = options.find(',');
        std::string_view option = Trim(options.substr(0, comma));
        // Without a comma this was the last option, and emptying the text ends the loop. The case
        // needs its own branch: npos + 1 wraps to 0, so substr would return the same text forever.
        options = comma == std::string_view::npos ? std::string_view{} : options.substr(comma + 1);
        // Empty pieces, as in "admob=fill,,load=2" or after a trailing comma, are skipped without
        // an error.
        if (option.empty()) continue;
        auto eq = option.find('=');
        if (eq == std::string_view::npos)
            return "ads option \"" + std::string(option) + "\" is not key=value";
        std::string_view key = Trim(option.substr(0, eq));
        std::string_view value = Trim(option.substr(eq + 1));
        const std::string bad =
            "ads option " + std::string(key) + " does not take \"" + std::string(value) + "\"";
        if (key == "admob") {
            if (!ParseFill(value, admob)) return bad + " (fill, empty, error, noshow or fail<N>)";
        } else if (key == "chartboost") {
            if (!ParseFill(value, chartboost))
                return bad + " (fill, empty, error, noshow or fail<N>)";
        } else if (key == "viewer") {
            if (!ParseViewer(value, admob) || !ParseViewer(value, chartboost))
                return bad + " (end, early or stay)";
        } else if (key == "load") {
            if (!ParseSeconds(value, admob.loadSeconds) ||
                !ParseSeconds(value, chartboost.cacheSeconds))
                return bad + " (seconds from 0 to 600)";
        } else if (key == "length") {
            if (!ParseSeconds(value, admob.adSeconds) || !ParseSeconds(value, chartboost.adSeconds))
                return bad + " (seconds from 0 to 600)";
        } else {
            return "unknown ads option \"" + std::string(key) +
                   "\" (admob, chartboost, viewer, load or length)";
        }
    }
    platform::AdMobSimulation::SetSteering(admob);
    platform::ChartboostSimulation::SetSteering(chartboost);
    return {};
}

void ResetAdSimulation() {
    platform::AdMobSimulation::Reset();
    platform::ChartboostSimulation::Reset();
}
