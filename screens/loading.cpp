#include "screens/loading.h"

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"

namespace {
constexpr float DOT_INTERVAL = 0.4f;
constexpr float SCENE_CHANGE_DELAY = 0.1f;
}  // namespace

void KRO_Loading::Start() {
    HideAllDot();
    StartRoutine(Loading());
}

void KRO_Loading::HideAllDot() {
    for (platform::Image* dot : imageList)
        if (dot) dot->gameObject()->SetActive(false);
}

platform::Routine KRO_Loading::Loading() {
    while (true) {
        co_await platform::WaitForSeconds(DOT_INTERVAL);
        if (loadingIndex < static_cast<int>(imageList.size())) {
            if (platform::Image* dot = imageList[static_cast<std::size_t>(loadingIndex)])
                dot->gameObject()->SetActive(true);
            ++loadingIndex;
        } else {
            loadingIndex = 0;
            ++roundToStart;
            HideAllDot();
        }
        // Shown again on every pass: nothing here ever hides it.
        if (roundToStart >= 1 && languageSelectPanel) languageSelectPanel->SetActive(true);
    }
}

void KRO_Loading::ChooseLanguage(int lang) {
    // A second tap during the wait before the menu would put the other language, its progress
    // and its words in force under the first language's menu.
    if (languageChosen_) return;
    languageChosen_ = true;
    if (languageSelectPanel) platform::SetButtonsInteractable(*languageSelectPanel, false);

    // The language comes first: the app context reads it while it is being made.
    KRO_Locale::Set(lang == static_cast<int>(Locale::KM) ? Locale::KM : Locale::EN);
    GameSystem* context = GameSystem::Instance();
    if (KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData) {
        progress->InitLocalData();
        context->currentLevel = progress->levelUnlockIndex;
    } else {
        platform::Debug::Log("KRO_Loading: there is no progress store; the menu opens at level 1");
    }
    StartRoutine(NextScene(KRO_Locale::IsKm() ? "CS_StartMenu" : "CS_StartMenu_En"));
}

platform::Routine KRO_Loading::NextScene(std::string sceneName) {
    co_await platform::WaitForSeconds(SCENE_CHANGE_DELAY);
    co_await platform::WaitFor(platform::SceneManager::LoadSceneAsync(sceneName));
}
