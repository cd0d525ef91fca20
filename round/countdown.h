#pragma once
// The round's countdown budgets: what the clock opens a round with, what each word brings when
// it appears, what a finished round level adds and how long an ice booster holds the clock. The
// round, the game scene and the difficulty table all depend on these numbers, so they live here
// and nowhere else:
//
//   time = countdown::OpeningSeconds(khmer, firstLength, time);
//   timeLeft += countdown::WordArrivalSeconds(khmer, slot, length);
//
// A length is the round's measure of a word: the Khmer text measure's length, or the number of
// characters of an English word. The Khmer numbers were measured with the bot
// (scripts/difficulty.sh): a player who takes a second per tap wins every stage, one who takes
// three loses most of the long ones.

namespace Velunor::countdown {

// An English stage's whole countdown for its ten words; the game scene sets it, and the round
// keeps whatever its scene set.
float EnglishRoundSeconds();

// The countdown a round opens with. Khmer: 5 s per unit of the first word's length (the stage
// is shuffled, so that word may be any of the stage's). English: the scene's own `sceneSeconds`.
float OpeningSeconds(bool khmer, int firstWordLength, float sceneSeconds);

// What the word of `slot` adds to the clock as it is laid out. The first word's time is the
// opening countdown; every later Khmer word brings 2 s (the board's own time: tiles appearing,
// free reveals, clearing) and 1 s per unit of its length. English words bring nothing.
float WordArrivalSeconds(bool khmer, int slot, int length);

// The time bonus of a finished round level: 3 s per unit of the length of the word laid out
// last.
float LevelBonusSeconds(int length);

// The bonus a round starts with, before its first word is laid out: the first word's level
// bonus, but at least 1 s.
float OpeningLevelBonusSeconds(int firstWordLength);

// Seconds of running countdown an ice booster holds the clock for.
float IceFreezeSeconds();

}  // namespace Velunor::countdown
