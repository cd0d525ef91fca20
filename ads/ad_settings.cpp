/*
 * Turns the JSON text of the ad settings into an AdSettings, one value at a time. LoadAdSettings
 * fetches the text and hands it to ParseAdSettings, which starts from a struct full of built-in
 * values and walks the Entries table, overwriting a field only when its value is present, is a
 * string and passes the check for its kind. One bad value therefore costs only itself, and the
 * caller gets a complete struct either way.
 */
#include "ads/ad_settings.h"

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/debug.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/store/resources.h"

namespace {

// One row ties a JSON section and key to the field it fills, so a new setting needs a row in
// Entries and a field with a default in AdSettings, but no change to the parsing loop.
struct Entry {
    const char* section;
    const char* key;
    std::string AdSettings::*field;
    std::function<bool(std::string_view)> valid;
    const char* meaning;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"admob", "appId", &AdSettings::admobAppId, platform::admob_ids::IsAppId,
         "an AdMob application identifier"},
        {"admob", "bannerAdUnitId", &AdSettings::bannerAdUnitId, platform::admob_ids::IsAdUnitId,
         "an AdMob ad-unit identifier"},
        {"admob", "interstitialAdUnitId", &AdSettings::interstitialAdUnitId,
         platform::admob_ids::IsAdUnitId, "an AdMob ad-unit identifier"},
        {"admob", "rewardedAdUnitId", &AdSettings::rewardedAdUnitId,
         platform::admob_ids::IsAdUnitId, "an AdMob ad-unit identifier"},
        {"admob", "testDeviceId", &AdSettings::testDeviceId, platform::admob_ids::IsTestDeviceId,
         "a test-device identifier of 32 hexadecimal digits"},
        {"chartboost", "appId", &AdSettings::chartboostAppId, platform::Chartboost::IsAppId,
         "a Chartboost app id of 24 hexadecimal digits"},
        {"chartboost", "appSignature", &AdSettings::chartboostAppSignature,
         platform::Chartboost::IsAppSignature,
         "a Chartboost app signature of 40 hexadecimal digits"},
    };
    return entries;
}

}  // namespace

AdSettings ParseAdSettings(std::string_view text, std::string_view source) {
    AdSettings settings;
    const std::string where = "Ad settings \"" + std::string(source) + "\"";
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next check catches.
    nlohmann::json root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        platform::Debug::Log(where + " is not a JSON object; using the built-in test values");
        return settings;
    }
    for (const Entry& e : Entries()) {
        const std::string name = std::string(e.section) + "." + e.key;
        auto section = root.find(e.section);
        if (section == root.end() || !section->is_object() || !section->contains(e.key)) {
            platform::Debug::Log(where + ": " + name +
                                 " is missing; using the built-in test value");
            continue;
        }
        const nlohmann::json& value = (*section)[e.key];
        // The string check must come first, because get_ref throws when the value has another
        // type.
        if (!value.is_string() || !e.valid(value.get_ref<const std::string&>())) {
            platform::Debug::Log(where + ": " + name + " is not " + e.meaning +
                                 "; using the built-in test value");
            continue;
        }
        settings.*(e.field) = value.get<std::string>();
    }
    return settings;
}

AdSettings LoadAdSettings() {
    auto text = platform::Resources::LoadText("ads");
    if (!text) {
        platform::Debug::Log("Ad settings \"ads\" are missing; using the built-in test values");
        return AdSettings{};
    }
    return ParseAdSettings(*text, "ads");
}
