/*
 * Picks the tile the next reveal moves by comparing its text with the piece at jokerIndex, so
 * tiles with equal text are interchangeable.
 */
#include "round/joker_service.h"

#include "platform/engine/game_object.h"
#include "round/letter.h"

platform::GameObject* KRO_JokerService::FindJokerObject(const platform::GameObject* group) const {
    if (!currentWord || jokerIndex < 0 ||
        static_cast<std::size_t>(jokerIndex) >= currentWord->size())
        return nullptr;
    const std::string& piece = (*currentWord)[static_cast<std::size_t>(jokerIndex)];
    for (platform::GameObject* tile : Velunor::GridTiles(group)) {
        if (!tile->activeInHierarchy() || Velunor::TileText(tile) != piece) continue;
        auto* letter = tile->GetComponent<KRO_Letter>();
        // With pieces A, B, A and jokerIndex 2, a marked A is passed over.
        if (letter && letter->isHintLetter) continue;
        return tile;
    }
    return nullptr;
}
