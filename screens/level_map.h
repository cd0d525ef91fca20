#pragma once
// The level map of the Khmer start menu: one button per level, grouped in chapters, each
// showing whether its level is done (star), the current one, or locked (faded, no presses);
// a press opens that level's round.

#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/ui/audio.h"

namespace platform {
class GameObject;
class Image;
class Label;
}  // namespace platform

class KRO_LevelUi : public platform::Component {
  public:
    VELUNOR_CLONEABLE(KRO_LevelUi)

    static constexpr float LOAD_DELAY = 0.2f;
    // Locked levels are drawn at alpha 100/255.
    static constexpr platform::Color LOCKED_COLOR{1, 1, 1, 0.39215687f};
    static constexpr platform::Color OPEN_COLOR{1, 1, 1, 1};

    platform::Label* levelText = nullptr;  // child "Text"; its text is the level number
    platform::Image* starImage = nullptr;  // child "StarImage"
    platform::AudioClipRef soundLoad;
    platform::GameObject* soundSource = nullptr;

    // Loads the button's level and opens "CS_Game" shortly after.
    void SelectButtonLevel();
    void LoadLevel();

    void Start() override;
    void OnEnable() override;
    void RemapReferences(const platform::CloneMap& map) override;

  private:
    void ExecuteLoadLevel();
    void CheckLevelStatus();
    void Unlock();
    void Active();
    void InActive();
    void Apply(bool pressable, bool star, platform::Color color);
    // The label's text as a level number; nullopt when it is not a whole number.
    std::optional<int> LevelNumber() const;
};

// One chapter of the level map; its children are the chapter's level buttons.
class KRO_ChapterConroller : public platform::Component {
  public:
    VELUNOR_CLONEABLE(KRO_ChapterConroller)

    int childPerChapter = 18;
    int chapterIndex = 0;  // counted from 1 in the scene

    // A layout tool: numbers the buttons (label "37", object "Level37", ...).
    void GiveNameToChildren();
};
