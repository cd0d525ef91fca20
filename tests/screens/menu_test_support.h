#pragma once
// Helpers for the menu and screen tests: a language and app context without the loading
// screen, stored progress from an earlier "run", stand-in scenes and timing of events.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"
#include "progress/shared_game_data.h"
#include "scenes/game_services.h"

namespace menu_tests {

// What the loading screen sets up when a language is chosen, without its scene.
inline GameSystem* StartContext(Locale locale) {
    platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
    KRO_Locale::Set(locale);
    if (locale == Locale::KM)
        platform::GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    InstallGameServices();
    GameSystem* context = GameSystem::Instance();
    KRO_SharedGameData::sharedGameData->InitLocalData();
    context->currentLevel = KRO_SharedGameData::sharedGameData->levelUnlockIndex;
    return context;
}

// Writes a progress file as an earlier run of the app would; call it while no engine runs.
inline void StoreProgress(Locale locale, int levelUnlockIndex, float totalMedal = 0) {
    platform::HeadlessHost host;
    StartContext(locale);
    KRO_SharedGameData::sharedGameData->levelUnlockIndex = levelUnlockIndex;
    KRO_SharedGameData::sharedGameData->totalMedal = totalMedal;
    KRO_SharedGameData::sharedGameData->SaveData();
}

// Registers an empty scene that counts how often it was built.
inline void RegisterStubScene(platform::Engine& engine, const std::string& name,
                              int* builds = nullptr, std::function<void()> content = {}) {
    engine.RegisterScene(name, [builds, content](platform::Scene&) {
        if (builds) ++*builds;
        platform::GameObject::Create("Stub");
        if (content) content();
    });
}

// The shipped level-data's words for a level (empty when the level is not there).
inline std::vector<std::string> LevelWords(int level) {
    if (!KRO_LevelDataShared::Ins) return {};
    for (const KRO_LevelData& l : KRO_LevelDataShared::Ins->levels)
        if (l.level == level) return l.words;
    return {};
}

inline std::string ActiveScene() {
    return platform::SceneManager::GetActiveScene().name;
}

// Game seconds from now until `condition` holds (nullopt when it does not within `maxSeconds`).
inline std::optional<double> SecondsUntil(platform::HeadlessHost& host,
                                          const std::function<bool()>& condition,
                                          float maxSeconds = 10) {
    double from = host.engine().time();
    if (!host.RunUntil(condition, maxSeconds)) return std::nullopt;
    return host.engine().time() - from;
}

}  // namespace menu_tests
