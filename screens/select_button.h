#pragma once
// Which control holds the UI selection (the focus for keys and game pads) while a panel is
// shown, and a next-level button that goes away at the last level.

#include "platform/engine/component.h"

namespace platform {
class GameObject;
}

namespace Velunor {

class VLNSelectButton : public platform::Component {
  public:
    platform::GameObject* selectedButton = nullptr;  // selected when the panel is shown
    platform::GameObject* previousButton =
        nullptr;                                 // what was selected before, for RevertSelection
    platform::GameObject* buttonNext = nullptr;  // hidden when the current level is the last
    bool forceSelect = false;                    // re-select selectedButton whenever nothing is

    // Gives the selection back to what had it before the panel was shown.
    void RevertSelection();

    void OnEnable() override;
    void Update() override;
};

}  // namespace Velunor
