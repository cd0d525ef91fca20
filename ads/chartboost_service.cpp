/*
 * Passes interstitial and video calls on to the two Chartboost adapters. Either pointer may be
 * null: requests and shows then do nothing and the readiness queries answer false, so a missing
 * adapter looks like an ad that has not loaded.
 */
#include "ads/chartboost_service.h"

#include "ads/chartboost_interstitial_adapter.h"
#include "ads/chartboost_video_adapter.h"

void ZEB_ChartboostService::RequestInterstitial() {
    if (interstitialAdapter) interstitialAdapter->Request();
}

bool ZEB_ChartboostService::IsInterstitialReady() const {
    return interstitialAdapter && interstitialAdapter->IsLoaded();
}

void ZEB_ChartboostService::ShowInterstitial() {
    if (interstitialAdapter) interstitialAdapter->Show();
}

void ZEB_ChartboostService::RequestVideo() {
    if (videoAdapter) videoAdapter->Request();
}

bool ZEB_ChartboostService::IsVideoLoaded() const {
    return videoAdapter && videoAdapter->IsLoaded();
}

void ZEB_ChartboostService::ShowVideo() {
    if (videoAdapter) videoAdapter->Show();
}
