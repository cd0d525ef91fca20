/*
 * Registers one scene per word tool. Each scene's callback creates a single game object and
 * attaches the tool's component. The word provider has no start of its own here, so a small helper
 * component triggers it.
 */
#include "tools/tool_scenes.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "tools/gen_level.h"
#include "tools/test_controller.h"
#include "tools/word_provider.h"

namespace Velunor::Tools {
namespace {

// Nothing in the game calls KRO_WordProvider; in its scene this starts the try-out.
class WordProviderRun : public platform::Component {
  public:
    void Start() override {
        // Zero is never reached by the provider's counter, so the whole list is walked.
        if (auto* provider = gameObject()->GetComponent<KRO_WordProvider>())
            provider->LoadAndGenerateWord(0);
    }
};

}  // namespace

void RegisterToolScenes(platform::Engine& engine) {
    engine.RegisterScene(GEN_LEVEL_SCENE, [](platform::Scene&) {
        platform::GameObject::Create("GenLevel")->AddComponent<GenLevel>();
    });
    engine.RegisterScene(TEST_CONTROLLER_SCENE, [](platform::Scene&) {
        platform::GameObject::Create("TestController")->AddComponent<TestController>();
    });
    engine.RegisterScene(WORD_PROVIDER_SCENE, [](platform::Scene&) {
        platform::GameObject* object = platform::GameObject::Create("WordProvider");
        // Both components share one object because WordProviderRun looks the provider up on its
        // own game object.
        object->AddComponent<KRO_WordProvider>();
        object->AddComponent<WordProviderRun>();
    });
}

}  // namespace Velunor::Tools
