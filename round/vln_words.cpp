#include "round/vln_words.h"

#include <algorithm>

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/game_object.h"

namespace Velunor {

void VLNWords::Awake() {
    gameController = gameObject()->GetComponent<VLNGameController>();
    if (!gameController || words.empty()) return;

    GameSystem* context = GameSystem::Instance();
    const bool khmer = KRO_Locale::IsKm();
    auto copied =
        std::make_shared<std::vector<Types::WordWithHints>>(context->wordsWithHints.size());
    for (index = 0; static_cast<std::size_t>(index) < copied->size(); ++index) {
        const Types::WordWithHints& from = context->wordsWithHints[static_cast<std::size_t>(index)];
        Types::WordWithHints& to = (*copied)[static_cast<std::size_t>(index)];
        to.word = from.word;
        if (!khmer) to.textHint = from.textHint;
    }
    gameController->wordsWithHints = std::move(copied);
    gameController->khmer_characters = context->khmer_characters;
    if (context->kroStringService)
        gameController->kroStringService = context->kroStringService.get();
}

void VLNWordsWithHints::OnValidate() {
    hintBonusLoss = std::clamp(hintBonusLoss, 0.0f, 1.0f);
    if (showHintAtStart) hintBonusLoss = 1;
}

void VLNWordsWithHints::Awake() {
    OnValidate();
    auto* controller = gameObject()->GetComponent<VLNGameController>();
    if (!controller) return;
    // The very same list: the round's shuffle is seen here too.
    controller->wordsWithHints = wordsWithHints;
    controller->showHintAtStart = showHintAtStart;
    controller->hintBonusLoss = hintBonusLoss;
}

}  // namespace Velunor
