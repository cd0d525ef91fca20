#include "scenes/all_scenes.h"

#include "scenes/game_scene.h"
#include "scenes/game_services.h"
#include "scenes/menu_scenes.h"

void RegisterAllScenes(platform::Engine& engine) {
    // The loading scene's language choice makes the app context, with its services.
    InstallGameServices();
    engine.RegisterScene(LOADING_SCENE, BuildLoadingScene);
    engine.RegisterScene(START_MENU_SCENE_KM, BuildStartMenuScene);
    engine.RegisterScene(START_MENU_SCENE_EN, BuildStartMenuSceneEn);
    engine.RegisterScene(GAME_SCENE_KM, BuildGameScene);
    engine.RegisterScene(GAME_SCENE_EN, BuildGameSceneEn);
}
