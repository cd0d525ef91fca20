#pragma once
// The UI event system: which control is selected (the focus for keys and game pads), keyboard
// navigation between buttons, Submit on the selection, and the pointer module that turns a
// press and a release on the same button into a click.
//
// Taps and keys agree on what can be pressed: the keyboard selects and submits a button only
// where a tap at its centre would press it, so a full-screen panel that takes the taps over what
// lies under it also keeps the arrows and Submit to its own buttons.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace platform {

class Button;
class Engine;
class GameObject;

class EventSystem : public Component {
  public:
    // The event system of the loaded scenes (the most recently enabled one), or null.
    static EventSystem* current();

    EventSystem();
    ~EventSystem() override;

    GameObject* currentSelectedGameObject() const { return selected_; }
    void SetSelectedGameObject(GameObject* object) { selected_ = object; }
    // The engine calls this for every object it frees, so no selection points at freed memory
    // (disabled event systems' selections included: they come back when re-enabled).
    static void ForgetObject(GameObject* object);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void Navigate(Vec2 direction);

    GameObject* selected_ = nullptr;
    Vec2 lastAxis_;
};

namespace ui {
// The topmost active raycast target under `point` (canvas units), or null.
GameObject* Raycast(const Engine& engine, Vec2 point);
// The usable button a tap at `point` presses: that of the topmost raycast target, or null.
Button* ButtonAt(const Engine& engine, Vec2 point);
// Whether a tap at the centre of `object` would press the object's own button.
bool CanBePressed(const Engine& engine, const GameObject& object);
// The pointer module, run by the engine once per frame before Update.
void ProcessPointer(Engine& engine, GameObject*& pressed);
// Whether `point` lies in the object's rectangle.
bool Contains(const GameObject& object, Vec2 point);
}  // namespace ui

}  // namespace platform
