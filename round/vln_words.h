#pragma once
// Word sources: components on the round controller's object that hand it its words while the
// scene is created, before the round starts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "round/game_controller.h"

namespace Velunor {

// The chosen stage's words from the app context (the game scenes use this one). The controller
// gets new records, so the round can change its copies without touching the context's set.
class VLNWords : public platform::Component {
  public:
    VLNGameController* gameController = nullptr;
    // Set in the scene; only whether it is empty matters (an empty list hands over nothing).
    std::vector<std::string> words;
    std::int32_t index = 0;

    void Awake() override;

    // The pre-base vowels of Unicode Khmer in drawing order; a register sign between the letter
    // and the vowel moves with the letter.
    std::string CleanString(const std::string& input) const;
    std::string CleanString(const std::string& input, char16_t newChar) const;
    std::string CleanStringOa(const std::string& input) const;
    std::string ReplaceAt(const std::string& input, std::int32_t index, char16_t newChar) const;

    // Development readers of a word list into `words`: the persistent "total_list.txt" when it
    // exists, else the resource "limon". Nothing in the game calls them.
    void LoadAndGenerateWord();
    void LoadAndGenerateWord(std::int32_t numWord);

  private:
    std::string LoadWordListText() const;
};

// A word list set in the scene, with hints.
class VLNWordsWithHints : public platform::Component {
  public:
    bool showHintAtStart = false;
    float hintBonusLoss = 0.5f;  // 0…1
    WordArray wordsWithHints = std::make_shared<std::vector<Types::WordWithHints>>();

    // A hint shown from the start costs nothing, so showing it at start forces the factor to 1.
    void OnValidate();
    void Awake() override;
};

}  // namespace Velunor
