#pragma once
// Small displays of the player's progress, placed wherever a screen shows it: the stage and
// medal labels, the two booster badges and the swap of objects once the last level is reached.
// They only read progress.

#include <vector>

#include "platform/engine/component.h"

namespace platform {
class GameObject;
class Label;
}  // namespace platform

// Hides `toHide` and shows `toShow` when the scene starts at the last level or beyond.
class KRO_ShowHideByStageMax : public platform::Component {
  public:
    std::vector<platform::GameObject*> toHide;
    std::vector<platform::GameObject*> toShow;

    void Start() override;
};

// "STAGE" followed by the highest unlocked level.
class KRO_Stage : public platform::Component {
  public:
    platform::Label* txtNumStage = nullptr;
    void Start() override;
};

// The medal count.
class KRO_Medal : public platform::Component {
  public:
    platform::Label* txtNumMedal = nullptr;
    void Start() override;
};

// A booster's count in a badge, or a plus sign when none are left; follows the count every
// frame, so a gift shows at once. Khmer games write the count in Khmer digits.
class KRO_BoosterBadge : public platform::Component {
  public:
    platform::GameObject* plusSign = nullptr;
    platform::GameObject* counterSign = nullptr;
    platform::Label* counterText = nullptr;

    void Start() override { Refresh(); }
    void Update() override { Refresh(); }

  protected:
    virtual int Count() const = 0;

  private:
    void Refresh();
};

class KRO_ButtonHandBooster : public KRO_BoosterBadge {
  protected:
    int Count() const override;
};

class KRO_ButtonIceTimerBooster : public KRO_BoosterBadge {
  protected:
    int Count() const override;
};
