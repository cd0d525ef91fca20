#include "screens/navigation_controller.h"

#include <algorithm>

#include "core/game_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/services/native_toasts_helper.h"
#include "progress/shared_game_data.h"

void KRO_NavigationController::Start() {
    GameSystem* context = GameSystem::Instance();
    if (!context->backFromGamePlay) return;
    context->backFromGamePlay = false;
    if (CanvasMenu) CanvasMenu->SetActive(false);
    if (CanvasLevel) CanvasLevel->SetActive(true);
}

void KRO_NavigationController::Update() {
    // Hosts report a phone's back key as Escape; a host with a real back key sends Back.
    if (platform::Input::GetKeyDown(platform::Key::Escape) ||
        platform::Input::GetKeyDown(platform::Key::Back))
        ConfirmExit();
    // Scaled time: while a round is paused the window stays open.
    if (claimToClose >= 1) counter += platform::Time::DeltaTime();
    if (counter > EXIT_WINDOW_SECONDS) {
        claimToClose = 0;
        counter = 0;
    }
}

void KRO_NavigationController::ConfirmExit() {
    if (claimToClose != 0) {
        // Nothing to save here: the preference store flushes at frame end and at shutdown, and
        // progress files are written when a level is won.
        platform::Application::Quit();
        return;
    }
    NativeToastsHelper::ShowShortToast(EXIT_TOAST_TEXT);
    claimToClose = 1;
}

void KRO_NavigationController::PlaySound() {
    if (!soundSource || !soundLoad) return;
    if (auto* source = soundSource->GetComponent<platform::AudioSource>())
        source->PlayOneShot(soundLoad);
}

void KRO_NavigationController::ShowLevelSelection() {
    if (CanvasMenu) CanvasMenu->SetActive(false);
    if (CanvasLevel) CanvasLevel->SetActive(true);
    PlaySound();
}

void KRO_NavigationController::HideLevelSelection() {
    if (CanvasMenu) CanvasMenu->SetActive(true);
    if (CanvasLevel) CanvasLevel->SetActive(false);
    PlaySound();
}

void KRO_NavigationController::SelectButtonLevel() {
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    std::int32_t level = progress ? progress->levelUnlockIndex : 1;
    GameSystem* context = GameSystem::Instance();
    // Once the last level is won the unlocked one lies past it: play the last level again.
    if (context->maxLevel >= 1) level = std::min(level, context->maxLevel);
    level = std::max(level, 1);
    context->LoadAndGenerateWord(level);
    context->currentLevel = level;
    LoadLevel();
}

void KRO_NavigationController::LoadLevel() {
    platform::Time::SetTimeScale(1);
    Invoke([this] { ExecuteLoadLevel(); }, LOAD_DELAY);
}

void KRO_NavigationController::ExecuteLoadLevel() {
    platform::SceneManager::LoadScene("CS_Game_En");
}
