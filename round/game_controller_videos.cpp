// The round's rewarded-video offers: the gift button, the three offer panels, the video
// request and what its outcome gives.

#include <utility>

#include "ads/ad_manager.h"
#include "platform/engine/random.h"
#include "platform/net/reachability.h"
#include "platform/services/native_toasts_helper.h"
#include "progress/shared_game_data.h"
#include "round/game_controller.h"
#include "round/round_helpers.h"

namespace Velunor {

using namespace round_helpers;
using platform::GameObject;

namespace {

// Toasts are ordinary Unicode Khmer in both games.
constexpr const char* TOAST_NO_NETWORK = "វីដេអូមិនទាន់រួចរាល់ទេ សូមពិនិត្យឬភ្ជាប់ Internet";
constexpr const char* TOAST_NO_VIDEO = "វីដេអូមិនទាន់រួចរាល់ទេ សូមព្យាយាមនៅពេលក្រោយ";
constexpr const char* TOAST_REWARDED = "អ្នកទទួលបានរង្វាន់ហើយ";
constexpr const char* TOAST_VIDEO_FAILED = "សូមអធ្យាស្រ័យមានបញ្ហាមិនប្រក្រតីកើតឡើង។";

constexpr int BOOSTERS_PER_VIDEO = 3;
// The gift is offered once the word number beats a whole number drawn from 2 to 6 at each check:
// from the third word at the earliest, at every check from the seventh on.
constexpr int GIFT_DRAW_LOWEST = 2;
constexpr int GIFT_DRAW_PAST_HIGHEST = 7;

void AddBoosters(int ice, int hand) {
    KRO_SharedGameData* progress = Progress();
    if (!progress) return;
    if (ice) progress->SetIceTimerBooster(progress->IceTimerBooster() + ice);
    if (hand) progress->SetHandBooster(progress->HandBooster() + hand);
}

}  // namespace

// The video events are the offers' only business, so the round listens to them only while it
// is enabled: the pause menu deactivates the round, and a reward must not land while it is open.
void VLNGameController::OnEnable() {
    rewardToken_ = AdManager::OnGiveRewarded.Subscribe([this] { OnGiveRewarded(); });
    failedToken_ = AdManager::OnVideoFailed.Subscribe([this] { OnVideoFailed(); });
    // A video closed without a reward has still answered the player's request.
    completeToken_ = AdManager::OnVideoComplete.Subscribe([this] { videoAsked_ = false; });
}

void VLNGameController::OnDisable() {
    AdManager::OnGiveRewarded.Unsubscribe(rewardToken_);
    AdManager::OnVideoFailed.Unsubscribe(failedToken_);
    AdManager::OnVideoComplete.Unsubscribe(completeToken_);
}

void VLNGameController::ShowVideoGiftIfNeccessary() {
    const int r = platform::Random::Range(GIFT_DRAW_LOWEST, GIFT_DRAW_PAST_HIGHEST);
    if (IsVideoLoaded() && HandBoosters() <= 0 && IceBoosters() <= 0 && wordIndex > r &&
        !videoGiftIsOver)
        SetShown(videoGiftButton, true);
}

// ---- the offer panels -------------------------------------------------------------------------

void VLNGameController::ShowVideoCanvasForGift() {
    SetShown(videoGiftButton, false);
    videoGiftIsOver = true;
    OpenVideoPanel(canvasVideoGiftBooster);
}

void VLNGameController::ShowVideoCanvasForIceTimerBooster() {
    OpenVideoPanel(canvasVideoTimerBooster);
}
void VLNGameController::ShowVideoCanvasForHandBooster() {
    OpenVideoPanel(canvasVideoHandBooster);
}

void VLNGameController::OpenVideoPanel(GameObject* panel) {
    SetShown(panel, true);
    // The round stops a moment after the offer opens. A panel already closed again by then
    // (the player said no at once) must not leave the round paused with nothing on screen.
    StartRoutine(WaitBeforeAction(1.0f, [this, panel] {
        if (IsShown(panel)) Pause(false);
    }));
}

void VLNGameController::HideVideoCanvasForGift() {
    CloseVideoPanel(canvasVideoGiftBooster);
}

void VLNGameController::HideVideoCanvasForIceTimerBooster() {
    CloseVideoPanel(canvasVideoTimerBooster);
}

void VLNGameController::HideVideoCanvasForHandBooster() {
    CloseVideoPanel(canvasVideoHandBooster);
}

void VLNGameController::CloseVideoPanel(GameObject* panel) {
    videoAsked_ = false;
    SetShown(panel, false);
    Unpause();
}

// ---- the video --------------------------------------------------------------------------------

void VLNGameController::PlayVideoForGift() {
    videoGiftType = VIDEO_GIFT_TYPE::GIFT_ALL_BOOSTER;
    CheckVideoReady();
}

void VLNGameController::PlayVideoFroIceTimerBooster() {
    videoGiftType = VIDEO_GIFT_TYPE::GIFT_ICE_BOOSTER;
    CheckVideoReady();
}

void VLNGameController::PlayVideoForHandBooster() {
    videoGiftType = VIDEO_GIFT_TYPE::GIFT_HAND_BOOSTER;
    CheckVideoReady();
}

void VLNGameController::CheckVideoReady() {
    if (!platform::Network::IsReachable()) {
        NativeToastsHelper::ShowLongToast(TOAST_NO_NETWORK);
        return;
    }
    if (IsVideoLoaded()) {
        videoAsked_ = true;
        AdManager::instance->ShowVideo();
    } else {
        NativeToastsHelper::ShowLongToast(TOAST_NO_VIDEO);
    }
}

void VLNGameController::OnGiveRewarded() {
    videoAsked_ = false;
    switch (videoGiftType) {
        case VIDEO_GIFT_TYPE::GIFT_ALL_BOOSTER:
            AddBoosters(BOOSTERS_PER_VIDEO, BOOSTERS_PER_VIDEO);
            HideVideoCanvasForGift();
            break;
        case VIDEO_GIFT_TYPE::GIFT_ICE_BOOSTER:
            AddBoosters(BOOSTERS_PER_VIDEO, 0);
            HideVideoCanvasForIceTimerBooster();
            break;
        case VIDEO_GIFT_TYPE::GIFT_HAND_BOOSTER:
            AddBoosters(0, BOOSTERS_PER_VIDEO);
            HideVideoCanvasForHandBooster();
            break;
    }
    StartRoutine(WaitThenShowMessageToast(TOAST_REWARDED));
}

void VLNGameController::OnVideoFailed() {
    // Only the player's own request gets an apology, and only one.
    if (!std::exchange(videoAsked_, false)) return;
    NativeToastsHelper::ShowLongToast(TOAST_VIDEO_FAILED);
}

platform::Routine VLNGameController::WaitThenShowMessageToast(std::string message) {
    co_await platform::WaitForSeconds(0.01f);
    NativeToastsHelper::ShowShortToast(message);
}

}  // namespace Velunor
