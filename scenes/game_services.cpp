/*
 * Puts the run's services in place in two steps: installing stores a function pointer, and that
 * function later creates the service objects and hands the context its pointers.
 */
#include "scenes/game_services.h"

#include "core/game_system.h"
#include "online/facebook_service.h"
#include "online/player_sync.h"
#include "online/server_parsing_service.h"
#include "platform/engine/game_object.h"
#include "progress/shared_game_data.h"

void MakeGameServices(GameSystem& context) {
    platform::GameObject::Create("GameShareData")->AddComponent<KRO_SharedGameData>();

    platform::GameObject* parseService =
        platform::GameObject::Create("ParseService", context.gameObject());
    context.parsingService = parseService->AddComponent<DUXServerParsingService>();
    // A logged-in player's progress follows it to the server for the whole run.
    parseService->AddComponent<PlayerSync>();

    // Attached to no game object, so the shared pointer keeps it alive.
    context.facebookService = std::make_shared<DUXFacebookService>();
}

void InstallGameServices() {
    GameSystem::servicesMaker = &MakeGameServices;
}
