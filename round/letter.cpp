#include "round/letter.h"

#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"

void KRO_Letter::ShowHand() {
    if (imageHand) imageHand->gameObject()->SetActive(true);
}

void KRO_Letter::HideHand() {
    if (imageHand) imageHand->gameObject()->SetActive(false);
}

// A tile starts as a plain tile. This runs as the tile is made, not at its first frame: a reveal
// may mark a tile in the very frame it appears, and a later reset would undo that mark.
void KRO_Letter::Awake() {
    isHintLetter = false;
}

void KRO_Letter::RemapReferences(const platform::CloneMap& map) {
    map.Remap(imageHand);
}

namespace Velunor {

std::vector<platform::GameObject*> GridTiles(const platform::GameObject* grid) {
    std::vector<platform::GameObject*> tiles;
    if (!grid) return tiles;
    tiles.reserve(grid->ChildCount());
    for (std::size_t i = 0; i < grid->ChildCount(); ++i) {
        platform::GameObject* child = grid->Child(i);
        if (child->activeSelf() && !child->isDestroyed()) tiles.push_back(child);
    }
    return tiles;
}

platform::Label* TileLabel(const platform::GameObject* tile) {
    if (!tile) return nullptr;
    platform::GameObject* text = tile->FindChild("Text");
    return text ? text->GetComponent<platform::Label>() : nullptr;
}

std::string TileText(const platform::GameObject* tile) {
    platform::Label* label = TileLabel(tile);
    return label ? label->text() : std::string();
}

}  // namespace Velunor
