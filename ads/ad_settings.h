#pragma once
// The publisher's advertising settings: the AdMob application and ad-unit identifiers, the one
// test device and the Chartboost credentials. They live in the shipped resource "ads"
// (resources/ads.json); the built-in values below are the same obviously fake test values, used
// when the file is missing or a value in it is damaged. None of them is ever written to the log.

#include <string>
#include <string_view>

inline constexpr const char* DEFAULT_ADMOB_APP_ID = "ca-app-pub-0000000000000000~0000000000";
inline constexpr const char* DEFAULT_BANNER_AD_UNIT_ID = "ca-app-pub-0000000000000000/1000000001";
inline constexpr const char* DEFAULT_INTERSTITIAL_AD_UNIT_ID =
    "ca-app-pub-0000000000000000/1000000002";
inline constexpr const char* DEFAULT_REWARDED_AD_UNIT_ID = "ca-app-pub-0000000000000000/1000000003";
inline constexpr const char* DEFAULT_TEST_DEVICE_ID = "0123456789ABCDEF0123456789ABCDEF";
inline constexpr const char* DEFAULT_CHARTBOOST_APP_ID = "000000000000000000000000";
inline constexpr const char* DEFAULT_CHARTBOOST_APP_SIGNATURE =
    "0000000000000000000000000000000000000000";

struct AdSettings {
    std::string admobAppId = DEFAULT_ADMOB_APP_ID;
    std::string bannerAdUnitId = DEFAULT_BANNER_AD_UNIT_ID;
    std::string interstitialAdUnitId = DEFAULT_INTERSTITIAL_AD_UNIT_ID;
    std::string rewardedAdUnitId = DEFAULT_REWARDED_AD_UNIT_ID;
    std::string testDeviceId = DEFAULT_TEST_DEVICE_ID;
    std::string chartboostAppId = DEFAULT_CHARTBOOST_APP_ID;
    std::string chartboostAppSignature = DEFAULT_CHARTBOOST_APP_SIGNATURE;
};

// Reads Resources::LoadText("ads"). A missing or unreadable file gives one log line and the
// built-in values; a missing or malformed entry gives one log line naming the entry (never its
// value) and the built-in value for it.
AdSettings LoadAdSettings();
// The same for a text already in hand (`source` names it in log lines).
AdSettings ParseAdSettings(std::string_view text, std::string_view source = "ads");
