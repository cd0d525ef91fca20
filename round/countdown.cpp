/*
 * Turns a word's length into seconds of countdown from the constants below; nothing is stored, so
 * the functions can be called in any order.
 */
#include "round/countdown.h"

#include <algorithm>

namespace Velunor::countdown {

namespace {

constexpr float ENGLISH_ROUND_SECONDS = 150;
constexpr float KHMER_SECONDS_PER_LENGTH = 5;
constexpr float KHMER_WORD_SECONDS = 2;
constexpr float KHMER_WORD_SECONDS_PER_LENGTH = 1;
constexpr float LEVEL_BONUS_SECONDS_PER_LENGTH = 3;
constexpr float LEAST_OPENING_LEVEL_BONUS = 1;
constexpr float ICE_FREEZE_SECONDS = 15;

}  // namespace

float EnglishRoundSeconds() {
    return ENGLISH_ROUND_SECONDS;
}

float OpeningSeconds(bool khmer, int firstWordLength, float sceneSeconds) {
    if (!khmer) return sceneSeconds;
    return KHMER_SECONDS_PER_LENGTH * static_cast<float>(firstWordLength);
}

float WordArrivalSeconds(bool khmer, int slot, int length) {
    // Slot 0 is already paid for by OpeningSeconds. A Khmer word of length 6 in slot 3 brings 2 +
    // 6 = 8 s.
    if (!khmer || slot <= 0) return 0;
    return KHMER_WORD_SECONDS + KHMER_WORD_SECONDS_PER_LENGTH * static_cast<float>(length);
}

float LevelBonusSeconds(int length) {
    return LEVEL_BONUS_SECONDS_PER_LENGTH * static_cast<float>(length);
}

float OpeningLevelBonusSeconds(int firstWordLength) {
    // The floor matters for an unmeasurable first word: length 0 gives 1 s, while length 1 already
    // gives 3 s.
    return std::max(LevelBonusSeconds(firstWordLength), LEAST_OPENING_LEVEL_BONUS);
}

float IceFreezeSeconds() {
    return ICE_FREEZE_SECONDS;
}

}  // namespace Velunor::countdown
