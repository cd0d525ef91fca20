#pragma once
// A pressable control. Clicks come from the UI pointer module (a press and a release on the same
// button), from Submit on the selected button, or from code (Click).

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace platform {

class GameObject;

class Button : public Component {
  public:
    VELUNOR_CLONEABLE(Button)
    Button() = default;
    // A copy keeps the layout's listeners but not the ones code added to the original.
    Button(const Button& other)
        : Component(other), interactable(other.interactable), persistent_(other.persistent_) {}

    // Listeners added in code; they stay with this button only.
    Event<> onClick;

    // Listeners that are part of the object's layout: a clone of the object gets them too and
    // passes its own object, so a tile template can bind "select this tile".
    void AddPersistentListener(std::function<void(GameObject& self)> listener);
    void ClearPersistentListeners() { persistent_.clear(); }

    bool interactable = true;
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

    // Runs the listeners when the button can be used; returns whether it could.
    bool Click();

  private:
    std::vector<std::function<void(GameObject&)>> persistent_;
};

// Makes every button of `root` and of the objects below it, inactive ones included, usable or
// not: a panel that must not take a second press locks itself this way.
void SetButtonsInteractable(GameObject& root, bool interactable);

}  // namespace platform
