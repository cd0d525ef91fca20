/*
 * Hands a word list to the controller on the same object, and does so in Awake. One component
 * copies the stage's words out of the app context, along with the letter table and the string
 * service; the other passes on its own list and hint settings. The string methods forward to
 * Tools, and the list readers refill `words`, which Awake tests only for being empty, so filling
 * it later hands nothing over.
 */
#include "round/vln_words.h"

#include <algorithm>

#include "core/game_system.h"
#include "core/locale.h"
#include "core/vowel_reordering.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"

namespace Velunor {

void VLNWords::Awake() {
    gameController = gameObject()->GetComponent<VLNGameController>();
    // `gameController` stays set even when the empty list ends the method here, and
    // LoadWordListText can still use its service.
    if (!gameController || words.empty()) return;

    GameSystem* context = GameSystem::Instance();
    const bool khmer = KRO_Locale::IsKm();
    auto copied =
        std::make_shared<std::vector<Types::WordWithHints>>(context->wordsWithHints.size());
    // The counter is the member `index`, so it is left at the list's size: 3 after three words.
    for (index = 0; static_cast<std::size_t>(index) < copied->size(); ++index) {
        const Types::WordWithHints& from = context->wordsWithHints[static_cast<std::size_t>(index)];
        Types::WordWithHints& to = (*copied)[static_cast<std::size_t>(index)];
        to.word = from.word;
        // A Khmer round gets an empty text hint, which makes ShowSlotHints hide the hint label.
        if (!khmer) to.textHint = from.textHint;
    }
    gameController->wordsWithHints = std::move(copied);
    gameController->khmer_characters = context->khmer_characters;
    // Only a plain pointer is passed, so the context's service must live as long as the controller
    // uses it. With none in the context, the controller keeps what it had.
    if (context->kroStringService)
        gameController->kroStringService = context->kroStringService.get();
}

void VLNWordsWithHints::OnValidate() {
    hintBonusLoss = std::clamp(hintBonusLoss, 0.0f, 1.0f);
    if (showHintAtStart) hintBonusLoss = 1;
}

void VLNWordsWithHints::Awake() {
    // Run again here so that the controller receives a factor within 0 to 1 and consistent with
    // `showHintAtStart`, whatever was set before.
    OnValidate();
    auto* controller = gameObject()->GetComponent<VLNGameController>();
    if (!controller) return;
    // The very same list: the round's shuffle is seen here too.
    controller->wordsWithHints = wordsWithHints;
    controller->showHintAtStart = showHintAtStart;
    controller->hintBonusLoss = hintBonusLoss;
}

std::string VLNWords::CleanString(const std::string& input) const {
    return Tools::CleanString(input, Tools::Flavour::VLNWords);
}

std::string VLNWords::CleanString(const std::string& input, char16_t newChar) const {
    return Tools::CleanString(input, newChar, Tools::Flavour::VLNWords);
}

std::string VLNWords::CleanStringOa(const std::string& input) const {
    return Tools::CleanStringOa(input);
}

std::string VLNWords::ReplaceAt(const std::string& input, std::int32_t at, char16_t newChar) const {
    return Tools::ReplaceAt(input, at, newChar);
}

// The file wins by merely existing: if it loads as empty text, the "limon" resource is not tried.
std::string VLNWords::LoadWordListText() const {
    if (platform::FileExists(
            platform::JoinPath(platform::PersistentDataPath(), "total_list.txt"))) {
        // Used when there is no controller or it has no service; declared first so that the
        // reference stays valid through the load.
        KRO_StringService local;
        const KRO_StringService& service = gameController && gameController->kroStringService
                                               ? *gameController->kroStringService
                                               : local;
        return service.LoadFile("total_list.txt");
    }
    if (auto limon = platform::Resources::LoadText("limon")) return *limon;
    platform::Debug::Log("MyData is null");
    return {};
}

// Empty text leaves the present `words` untouched. Lines are kept as split, not trimmed as in the
// overload below.
void VLNWords::LoadAndGenerateWord() {
    std::string text = LoadWordListText();
    if (text.empty()) return;
    words = platform::text::SplitLines(text);
}

void VLNWords::LoadAndGenerateWord(std::int32_t numWord) {
    std::string text = LoadWordListText();
    if (text.empty()) return;
    std::vector<std::string> lines = platform::text::SplitLines(text);
    // Zero or a negative number means the whole list. With 10 lines, 3 takes 3, 50 takes 10 and 0
    // takes 10.
    std::size_t count =
        numWord <= 0 ? lines.size() : std::min(lines.size(), static_cast<std::size_t>(numWord));
    words.clear();
    for (std::size_t i = 0; i < count; ++i) words.push_back(platform::text::Trim(lines[i]));
    platform::Debug::Log("Word length : " + std::to_string(words.size()));
}

}  // namespace Velunor
