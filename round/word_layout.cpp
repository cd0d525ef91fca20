// Laying out the round's words: each word in turn is cut into pieces, one tile per piece, mixed
// on the board with its hints; when the list is used up the round ends in a victory (after a
// last round-level step when one is due).

#include <string>
#include <utility>
#include <vector>

#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/engine/random.h"
#include "platform/text/legacy_khmer.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "round/countdown.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "round/round_helpers.h"
#include "round/tile_cutting.h"

namespace Velunor {

using namespace round_helpers;
using platform::GameObject;
using Types::WordWithHints;

namespace {

constexpr float DEFAULT_SPAWN_WAIT = 0.5f;
// Words of this many pieces or more get free reveals at their start.
constexpr std::size_t TWO_REVEALS_FROM = 6;
constexpr std::size_t THREE_REVEALS_FROM = 8;

// The Unicode each Khmer tile shows: its slice of the word's reading. A word whose tiles cut a
// syllable apart (the level tools never ship one) still plays: each tile then shows its own
// reading, the closest the tile can come.
std::vector<std::string> KhmerTileTexts(const std::string& word,
                                        const std::vector<std::string>& pieces) {
    std::string why;
    if (auto slices = PiecesUnicode(word, pieces, &why)) return std::move(*slices);
    platform::Debug::Log("VLNGameController: the tiles of \"" + word +
                         "\" cannot show their word's Unicode: " + why);
    std::vector<std::string> own;
    own.reserve(pieces.size());
    for (const std::string& piece : pieces)
        own.push_back(platform::text::LegacyKhmerToUnicode(piece));
    return own;
}

}  // namespace

void VLNGameController::ShuffleWords(std::vector<WordWithHints>& words) {
    const int n = static_cast<int>(words.size());
    for (int i = 0; i < n; ++i) {
        int j = platform::Random::Range(i, n);
        std::swap(words[static_cast<std::size_t>(i)], words[static_cast<std::size_t>(j)]);
    }
}

platform::Routine VLNGameController::UpdateLevel() {
    ShowVideoGiftIfNeccessary();
    SetShown(imageHintObject, false);
    SetShown(textHintObject, false);
    SetShown(buttonHint, false);

    const bool wordFound = indexRunner >= 0 && static_cast<std::size_t>(indexRunner) < WordSlots();
    if (wordFound) {
        index = indexRunner;
        indexRunner += 1;
        LayOutWord((*wordsWithHints)[static_cast<std::size_t>(index)]);
    }

    co_await platform::WaitForSeconds(SpawnWait());

    EnableTiles();
    if (wordFound)
        SolveSinglePieceWord();
    else
        FinishWordList();
}

// The slot is a copy: the list it comes from may change while the word is laid out.
void VLNGameController::LayOutWord(WordWithHints slot) {
    const bool khmer = KRO_Locale::IsKm();
    const std::string& w = slot.word;

    TakeWordTime(khmer ? kroStringService->GetLength(w) : CharacterCount(w));
    // The text hint first shows the word itself (ShowHint applies the hint's cost); the slot's
    // own hint replaces it below.
    if (textHintObject) {
        textHintObject->SetText(w);
        ShowHint();
    }
    currentAnswer = w;
    MakeTiles(w, khmer);
    currentWord = w;
    ShowSlotHints(slot);
    MixTiles();

    timeRunning = true;
    StartFreeReveals();
}

void VLNGameController::TakeWordTime(int length) {
    timeBonusPerLevel = countdown::LevelBonusSeconds(length);
    // A word that brings time of its own (every later Khmer word) resets the bar: it then
    // measures what is on the clock for this word.
    const float arrival = countdown::WordArrivalSeconds(KRO_Locale::IsKm(), index, length);
    if (arrival > 0 && !isGameOver) {
        timeLeft += arrival;
        time = timeLeft;
    }
}

void VLNGameController::MakeTiles(const std::string& word, bool khmer) {
    jokerService.currentWord.emplace();
    jokerService.ResetJokerIndex();

    std::vector<std::string> cut = CutWord(word, khmer, khmer_characters);
    // A Khmer tile also shows its slice of the word's Unicode; an English tile its letter.
    const std::vector<std::string> shown =
        khmer ? KhmerTileTexts(word, cut) : std::vector<std::string>();
    for (std::size_t k = 0; k < cut.size(); ++k) {
        GameObject* tile = GameObject::Instantiate(*letterDefault, lettersGrid);
        tile->SetPosition(letterDefault->position());
        tile->transform().localScale = letterDefault->transform().localScale;
        tile->SetActive(true);
        if (platform::Label* label = TileLabel(tile)) {
            label->SetText(cut[k]);
            label->displayText = khmer ? shown[k] : std::string();
        }
        jokerService.currentWord->push_back(std::move(cut[k]));
    }
}

void VLNGameController::ShowSlotHints(const WordWithHints& slot) {
    if (textHintObject) {
        if (slot.textHint.empty()) {
            SetShown(textHintObject, false);
        } else {
            if (showHintAtStart) SetShown(textHintObject, true);
            textHintObject->SetText(slot.textHint);
        }
    }

    if (imageHintObject) {
        if (slot.imageHint) {
            if (showHintAtStart)
                SetShown(imageHintObject, true);
            else
                SetShown(buttonHint, true);
            imageHintObject->sprite = slot.imageHint;
        } else {
            SetShown(imageHintObject, false);
        }
    }
}

void VLNGameController::MixTiles() {
    // Every tile in turn jumps to the front or the back.
    const std::size_t tileCount = GridTiles(lettersGrid).size();
    for (std::size_t p = 0; p < tileCount; ++p) {
        GameObject* tile = GridTiles(lettersGrid)[p];
        if (platform::Random::Value() > 0.5f)
            tile->SetAsFirstSibling();
        else
            tile->SetAsLastSibling();
    }

    // A word that the mixing left spelled would be solved without a move.
    std::vector<GameObject*> tiles = GridTiles(lettersGrid);
    if (!tiles.empty() && JoinedBoard() == currentWord) tiles.front()->SetAsLastSibling();
}

void VLNGameController::StartFreeReveals() {
    const std::size_t pieces = jokerService.currentWord->size();
    if (pieces >= THREE_REVEALS_FROM)
        StartRoutine(Reveal3Times());
    else if (pieces >= TWO_REVEALS_FROM)
        StartRoutine(Reveal2Times());
}

void VLNGameController::EnableTiles() {
    for (GameObject* tile : GridTiles(lettersGrid))
        if (auto* button = tile->GetComponent<platform::Button>()) {
            button->interactable = true;
            button->SetEnabled(true);
        }
}

// A word of a single piece cannot be changed by any swap, so the player could never solve it
// and the round would end on the countdown: it counts as solved once it has appeared.
void VLNGameController::SolveSinglePieceWord() {
    std::vector<GameObject*> tiles = GridTiles(lettersGrid);
    if (tiles.size() == 1 && jokerService.currentWord && !isSwapping && !isGameOver &&
        JoinedBoard() == currentWord)
        StartRoutine(CheckWord());
}

// The list is used up: a victory, at once when the last word was a long one or no word of a new
// round level has been played; otherwise after a last round-level step, whose UpdateLevel finds
// no word and comes back here with the level's word count at 1.
void VLNGameController::FinishWordList() {
    if (CharacterCount(currentWord) >= longestWordLength || wordsCount == 1) {
        timeRunning = false;
        StartRoutine(Victory(0.5f));
    } else {
        wordsCount = 1;
        StartRoutine(LevelUp(0.2f));
    }
}

float VLNGameController::SpawnWait() const {
    auto* animation = letterDefault ? letterDefault->GetComponent<platform::Animation>() : nullptr;
    if (!animation) return DEFAULT_SPAWN_WAIT;
    return animation->GetClipLength("LetterSpawn").value_or(DEFAULT_SPAWN_WAIT);
}

}  // namespace Velunor
