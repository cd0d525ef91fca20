/*
 * Runs a button's layout listeners and then its code listeners, and locks or unlocks whole trees
 * of buttons.
 */
#include "platform/ui/button.h"

#include "platform/engine/game_object.h"

namespace platform {

void Button::AddPersistentListener(std::function<void(GameObject& self)> listener) {
    persistent_.push_back(std::move(listener));
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    GameObject* self = gameObject();
    // Iterates over a copy, since a listener may add or clear persistent listeners during the
    // click.
    auto persistent = persistent_;
    for (auto& l : persistent) l(*self);
    onClick.Raise();
    return true;
}

void SetButtonsInteractable(GameObject& root, bool interactable) {
    for (Button* b : root.GetComponents<Button>()) b->interactable = interactable;
    for (GameObject* child : root.Children()) SetButtonsInteractable(*child, interactable);
}

}  // namespace platform
