// The countdown's budgets, as a table: what the clock opens with, what each later word brings
// and what a finished round level adds, per language and word length.

#include <gtest/gtest.h>

#include "round/countdown.h"

namespace {

namespace countdown = Velunor::countdown;

TEST(CountdownTest, BudgetsByLanguageSlotAndLength) {
    constexpr float SCENE_SECONDS = 150;
    struct Case {
        bool khmer;
        int slot;
        int length;
        float opening;       // when the word of this length opens the round
        float arrival;       // what the word adds as it is laid out in `slot`
        float levelBonus;    // a round level that ends on this word
        float openingBonus;  // the bonus before the first word of this length is laid out
    };
    const Case cases[] = {
        // Khmer: 5 s a unit to open, 2 s and 1 s a unit for every later word.
        {true, 0, 4, 20, 0, 12, 12},
        {true, 1, 4, 20, 6, 12, 12},
        {true, 9, 9, 45, 11, 27, 27},
        {true, 0, 1, 5, 0, 3, 3},
        // A word that measures nothing still brings the board's own time, and the opening
        // bonus stays at one second.
        {true, 3, 0, 0, 2, 0, 1},
        // English: the scene's countdown whatever the words, no time per word.
        {false, 0, 3, SCENE_SECONDS, 0, 9, 9},
        {false, 5, 8, SCENE_SECONDS, 0, 24, 24},
        {false, 0, 0, SCENE_SECONDS, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.khmer ? "Khmer" : "English") << ", slot " << c.slot
                                        << ", length " << c.length);
        EXPECT_FLOAT_EQ(countdown::OpeningSeconds(c.khmer, c.length, SCENE_SECONDS), c.opening);
        EXPECT_FLOAT_EQ(countdown::WordArrivalSeconds(c.khmer, c.slot, c.length), c.arrival);
        EXPECT_FLOAT_EQ(countdown::LevelBonusSeconds(c.length), c.levelBonus);
        EXPECT_FLOAT_EQ(countdown::OpeningLevelBonusSeconds(c.length), c.openingBonus);
    }
}

TEST(CountdownTest, EnglishStagesAndTheIceFreezeHaveFixedTimes) {
    EXPECT_FLOAT_EQ(countdown::EnglishRoundSeconds(), 150);
    EXPECT_FLOAT_EQ(countdown::IceFreezeSeconds(), 15);
    // A scene that sets another countdown keeps it: the English round never works one out.
    EXPECT_FLOAT_EQ(countdown::OpeningSeconds(false, 7, 10), 10);
}

}  // namespace
