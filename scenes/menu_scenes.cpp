/*
 * Ties each menu scene's name to its builder, so scenes load by name.
 */
#include "scenes/menu_scenes.h"

void RegisterMenuScenes(platform::Engine& engine) {
    engine.RegisterScene(LOADING_SCENE, BuildLoadingScene);
    engine.RegisterScene(START_MENU_SCENE_KM, BuildStartMenuScene);
    engine.RegisterScene(START_MENU_SCENE_EN, BuildStartMenuSceneEn);
}
