#pragma once
// Development scenes that carry the word tools: opening one runs its tool once, as the tools'
// components do their work when their scene starts. No screen of the game opens them.

namespace platform {
class Engine;
}

namespace Velunor::Tools {

// One object "GenLevel" with the level generator.
constexpr const char* GEN_LEVEL_SCENE = "Tools_GenLevel";
// One object "TestController" with the 2–9 length filter.
constexpr const char* TEST_CONTROLLER_SCENE = "Tools_TestController";
// One object "WordProvider" with KRO_WordProvider, which tries the whole "hello" list at start.
constexpr const char* WORD_PROVIDER_SCENE = "Tools_WordProvider";

void RegisterToolScenes(platform::Engine& engine);

}  // namespace Velunor::Tools
