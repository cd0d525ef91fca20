// The publisher's advertising settings, the shipped resource "ads": any text gives settings
// the ad networks accept, a damaged entry its built-in value.

#include "ads/ad_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"

VELUNOR_FUZZ_TARGET(json) {
    AdSettings s = ParseAdSettings(json);
    FUZZ_CHECK(platform::admob_ids::IsAppId(s.admobAppId));
    FUZZ_CHECK(platform::admob_ids::IsAdUnitId(s.bannerAdUnitId));
    FUZZ_CHECK(platform::admob_ids::IsAdUnitId(s.interstitialAdUnitId));
    FUZZ_CHECK(platform::admob_ids::IsAdUnitId(s.rewardedAdUnitId));
    FUZZ_CHECK(platform::admob_ids::IsTestDeviceId(s.testDeviceId));
    FUZZ_CHECK(platform::Chartboost::IsAppId(s.chartboostAppId));
    FUZZ_CHECK(platform::Chartboost::IsAppSignature(s.chartboostAppSignature));
}
