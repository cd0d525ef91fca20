#pragma once
// The two game scenes: "CS_Game" (Khmer) and "CS_Game_En" (English), laid out for a 1080 × 1920
// portrait canvas with its origin at the centre and y up. They are registered with every other
// scene (RegisterAllScenes, all_scenes.h).

#include "platform/engine/engine.h"

inline constexpr const char* GAME_SCENE_KM = "CS_Game";
inline constexpr const char* GAME_SCENE_EN = "CS_Game_En";

void BuildGameScene(platform::Scene& scene);
void BuildGameSceneEn(platform::Scene& scene);
