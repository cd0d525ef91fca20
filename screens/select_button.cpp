/*
 * Moves the UI selection to a panel's own button when the panel is enabled and can hand it back
 * later. OnEnable stores the old selection, Update replaces a lost one if forceSelect is set, and
 * RevertSelection returns to the stored object after checking that it still exists.
 */
#include "screens/select_button.h"

#include <algorithm>

#include "core/game_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/event_system.h"

namespace Velunor {
namespace {

// The remembered selection may have gone with its scene or been destroyed since; never hand a
// freed object to the event system.
platform::GameObject* IfAlive(platform::GameObject* object) {
    platform::Engine* engine = platform::Engine::Current();
    if (!object || !engine) return nullptr;
    auto all = engine->AllObjects();
    // Only the address is compared here; isDestroyed may be called only once the object is known
    // to be in the list.
    bool alive = std::find(all.begin(), all.end(), object) != all.end();
    return alive && !object->isDestroyed() ? object : nullptr;
}

}  // namespace

void VLNSelectButton::OnEnable() {
    if (platform::EventSystem* events = platform::EventSystem::current()) {
        // Read before the new selection is set, or previousButton would end up as selectedButton.
        previousButton = events->currentSelectedGameObject();
        if (selectedButton) events->SetSelectedGameObject(selectedButton);
    }
    GameSystem* context = GameSystem::Instance();
    if (context->currentLevel >= context->maxLevel && buttonNext) buttonNext->SetActive(false);
}

void VLNSelectButton::Update() {
    if (!forceSelect || !selectedButton) return;
    platform::EventSystem* events = platform::EventSystem::current();
    if (events && !events->currentSelectedGameObject())
        events->SetSelectedGameObject(selectedButton);
}

void VLNSelectButton::RevertSelection() {
    if (platform::EventSystem* events = platform::EventSystem::current())
        events->SetSelectedGameObject(IfAlive(previousButton));
}

}  // namespace Velunor
