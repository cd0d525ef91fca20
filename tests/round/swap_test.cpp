// Laying out and mixing a word's tiles, taps, swaps and the keyboard cursor.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/animation.h"
#include "platform/ui/event_system.h"
#include "round_fixture.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

class SwapTest : public RoundTest {
  protected:
    // Gives the newest clip in the tile's play history. An empty string comes back both for a tile
    // with no Animation component and for one that has played nothing, so a test comparing against
    // a clip name fails in either case.
    std::string LastClip(GameObject* tile) {
        auto* animation = tile->GetComponent<Animation>();
        return animation && !animation->history().empty() ? animation->history().back() : "";
    }
};

TEST_F(SwapTest, OneTilePerPieceInTheGridAndBonusFromTheLength) {
    Open({.khmer = false, .words = {"CAT"}});
    std::vector<std::string> board = Board();
    // The tiles were mixed on layout, so the pieces are compared sorted, not in board order.
    std::sort(board.begin(), board.end());
    EXPECT_EQ(board, (std::vector<std::string>{"A", "C", "T"}));
    // Three counting letters at 3 seconds each give 9.
    EXPECT_FLOAT_EQ(round->timeBonusPerLevel, 9);
    EXPECT_EQ(round->currentWord, "CAT");
    // The template left the grid and is never a tile.
    EXPECT_NE(round->letterDefault->parent(), round->lettersGrid);
    EXPECT_FALSE(round->letterDefault->activeSelf());

    // The Khmer word cuts into "eso", "v" and "ePA". Sorting is by byte, so "ePA" comes before
    // "eso" because "P" sorts below "s".
    Open({.khmer = true, .words = {"esovePA"}});
    board = Board();
    std::sort(board.begin(), board.end());
    EXPECT_EQ(board, (std::vector<std::string>{"ePA", "eso", "v"}));
}

TEST_F(SwapTest, MixingNeverLeavesTheWordSpelled) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // Odd seeds use "AB", where "BA" is the only order allowed and a plain shuffle would fail
        // about half the time. Even seeds use "ABC", which leaves five of its six orders.
        Open({.khmer = false, .words = {seed % 2 ? "AB" : "ABC"}, .seed = seed});
        EXPECT_NE(Joined(), round->currentWord) << "seed " << seed;
    }
}

TEST_F(SwapTest, TilesAreUntappableWhileTheySpawn) {
    Open({.khmer = false, .words = {"CAT", "DOG"}});
    ASSERT_TRUE(player->TapStart());
    // The tap's own result is not asserted; what matters is that no tile becomes selected.
    TapTile(0);  // the spawn clip has not played yet
    EXPECT_EQ(round->letterCurrent, nullptr);
    ASSERT_TRUE(player->WaitForWord(2));
    EXPECT_TRUE(TapTile(0));
    EXPECT_EQ(round->letterCurrent, Tiles()[0]);
}

TEST_F(SwapTest, ASwapExchangesTheTwoTilesOnly) {
    // A B C D: B with D gives A D C B, whichever is tapped first.
    for (std::uint64_t seed = 1;; ++seed) {
        // The loop has no end condition of its own, so this bound makes the test fail instead of
        // spinning if no seed gives a usable board.
        ASSERT_LT(seed, 50u);
        Open({.khmer = false, .words = {"WXYZ", "CAT"}, .seed = seed});
        std::vector<std::string> before = Board();
        std::vector<std::string> after = {before[0], before[3], before[2], before[1]};
        std::string afterJoined = after[0] + after[1] + after[2] + after[3];
        // Only the mixed board W Z Y X is skipped, since exchanging positions 1 and 3 there spells
        // W X Y Z.
        if (afterJoined == "WXYZ") continue;  // that swap would solve the word
        StartPlaying();
        std::vector<GameObject*> tiles = Tiles();
        SwapTiles(1, 3);
        EXPECT_EQ(Board(), after);
        // Comparing pointers as well as texts shows that the tile objects themselves change
        // places, not just their letters.
        EXPECT_EQ(Tiles(), (std::vector<GameObject*>{tiles[0], tiles[3], tiles[2], tiles[1]}));
        SwapTiles(3, 1);  // D-place first this time
        EXPECT_EQ(Board(), before);
        // Each swap takes two taps, so two swaps make four "Select" sounds and two "Swap" sounds.
        EXPECT_EQ(CountSound("Select"), 4);
        EXPECT_EQ(CountSound("Swap"), 2);
        EXPECT_EQ(round->letterCurrent, nullptr);
        EXPECT_FALSE(round->isSwapping);
        break;
    }
}

TEST_F(SwapTest, SwapMovesTilesOverTwentyTicksAndLandsThemInPlace) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    GameObject* first = Tiles()[0];
    GameObject* second = Tiles()[2];
    Vec3 from = first->position(), to = second->position();
    // Read before the taps, so the difference below covers the whole swap and can exceed 20; that
    // is why the check is a lower bound.
    std::uint64_t ticks = host->engine().fixedTickCount();
    ASSERT_TRUE(TapTile(0));
    ASSERT_TRUE(TapTile(2));
    ASSERT_TRUE(round->isSwapping);
    // Stops at the first movement. The position must then lie strictly between both ends, which
    // rules out a jump straight to the target. If nothing moves within the second, the next check
    // fails.
    host->RunUntil([&] { return first->position().x != from.x; }, 1);
    EXPECT_GT(first->position().x, from.x);  // on its way
    EXPECT_LT(first->position().x, to.x);
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 2));
    EXPECT_GE(host->engine().fixedTickCount() - ticks, 20u);
    // Exact equality: each tile must end on the other's starting position, with no drift left
    // over.
    EXPECT_EQ(first->position(), to);
    EXPECT_EQ(second->position(), from);
}

TEST_F(SwapTest, SameTileTwiceSelectsAndPutsItDown) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    GameObject* tile = Tiles()[1];
    ASSERT_TRUE(TapTile(1));
    EXPECT_EQ(round->letterCurrent, tile);
    EXPECT_EQ(LastClip(tile), "LetterSelect");
    ASSERT_TRUE(TapTile(1));
    EXPECT_EQ(round->letterCurrent, nullptr);
    EXPECT_EQ(LastClip(tile), "LetterIdle");
    // Putting a tile down plays "Select" too, so two taps count two and no swap starts.
    EXPECT_EQ(CountSound("Select"), 2);
    EXPECT_EQ(CountSound("Swap"), 0);
}

TEST_F(SwapTest, TapsDuringASwapOrAfterTheEndAreIgnored) {
    // A 3-second clock lets the round run out within the test; the English game takes the scene's
    // time as it is.
    Open({.khmer = false, .words = {"WXYZ"}}, [](VLNGameController& c) { c.time = 3; });
    StartPlaying();
    std::vector<std::string> before = Board();
    ASSERT_TRUE(TapTile(0));
    ASSERT_TRUE(TapTile(1));
    ASSERT_TRUE(round->isSwapping);
    GameObject* selected = round->letterCurrent;
    // Tile 3 is not part of the running swap, so accepting this tap would replace the selection.
    TapTile(3);
    EXPECT_EQ(round->letterCurrent, selected);
    EXPECT_EQ(CountSound("Select"), 2);
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 2));
    EXPECT_EQ(round->letterCurrent, nullptr);  // the tap during the swap left nothing behind

    ASSERT_TRUE(host->RunUntil([this] { return round->isGameOver; }, 5));
    std::vector<std::string> ended = Board();
    TapTile(0);
    TapTile(1);
    host->RunSeconds(1);
    EXPECT_EQ(round->letterCurrent, nullptr);
    EXPECT_EQ(Board(), ended);
    // Still the two from the swap: taps after the end make no sound either.
    EXPECT_EQ(CountSound("Select"), 2);
}

TEST_F(SwapTest, KeyboardCursorFollowsKeysAndHidesForThePointer) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    EXPECT_FALSE(Shown("Cursor"));
    host->PressKey(Key::Right);
    GameObject* cursor = GameObject::Find("Cursor");
    ASSERT_NE(cursor, nullptr);
    // The cursor must sit exactly on the tile the event system has selected, so the two cannot
    // drift apart.
    GameObject* selected = round->eventSystem->currentSelectedGameObject();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(cursor->position(), selected->position());
    host->engine().input().QueuePointerMove({10, 10});
    // The pointer move is only queued above; a frame has to run before it can hide the cursor.
    host->RunFrames(1);
    EXPECT_FALSE(Shown("Cursor"));
    host->PressKey(Key::Left);
    EXPECT_TRUE(Shown("Cursor"));
}

TEST_F(SwapTest, OnePieceWordCountsAsSolvedOnceItHasAppeared) {
    // No swap can change a word of one tile; it must not leave the player stuck until time runs
    // out.
    Open({.khmer = true, .words = {"kaH", "kmn"}});
    StartPlaying();
    // "kaH" is a single tile because "a" and "H" attach to "k". By the time a word is playable,
    // the round has already moved on to the second one, with the first one's 100 points scored and
    // no tap made.
    EXPECT_EQ(round->currentWord, "kmn");
    EXPECT_FLOAT_EQ(round->score, 100);
}

}  // namespace
