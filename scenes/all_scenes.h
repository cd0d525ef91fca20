#pragma once
// Every scene of the game, each registered by its name with its builder: the menus
// (menu_scenes.h) and the rounds (game_scene.h). Every host registers them all and opens
// LOADING_SCENE first; a host that opens a round directly still has the menus its end screens
// lead to.

#include "platform/engine/engine.h"

void RegisterAllScenes(platform::Engine& engine);
