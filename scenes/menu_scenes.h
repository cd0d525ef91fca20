#pragma once
// The menu scenes, laid out for a 1080 × 1920 portrait canvas (origin at the centre, y up):
//   "CS_Loading"      the first scene: loading dots and the language panel
//   "CS_StartMenu"    the Khmer start menu: main menu and level map
//   "CS_StartMenu_En" the English start menu
// Hosts register them with every other scene (RegisterAllScenes, all_scenes.h) and open
// LOADING_SCENE first.

#include "platform/engine/engine.h"

inline constexpr const char* LOADING_SCENE = "CS_Loading";
inline constexpr const char* START_MENU_SCENE_KM = "CS_StartMenu";
inline constexpr const char* START_MENU_SCENE_EN = "CS_StartMenu_En";

void BuildLoadingScene(platform::Scene& scene);
void BuildStartMenuScene(platform::Scene& scene);
void BuildStartMenuSceneEn(platform::Scene& scene);
