#pragma once
// A tile of the word round, and the grid helpers the round and its bots share.

#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace platform {
class GameObject;
class Image;
class Label;
}  // namespace platform

class KRO_Letter : public platform::Component {
  public:
    VELUNOR_CLONEABLE(KRO_Letter)

    // Put in place by a reveal: the player can no longer move it.
    bool isHintLetter = false;
    // The pointing hand drawn on the tile while a reveal moves it (set in the scene).
    platform::Image* imageHand = nullptr;

    void ShowHand();
    void HideHand();

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override;
};

namespace Velunor {

// The tiles of a grid in grid order: its shown children that are not being removed. Hidden
// placeholders left in a grid are not tiles.
std::vector<platform::GameObject*> GridTiles(const platform::GameObject* grid);
// The label "Text" of a tile, or null.
platform::Label* TileLabel(const platform::GameObject* tile);
// The piece a tile shows (empty without a label).
std::string TileText(const platform::GameObject* tile);

}  // namespace Velunor
