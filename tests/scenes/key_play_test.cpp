// A whole stage played by keys alone, one key per move: the arrows walk from tile to tile, Enter
// picks up and swaps, and after every solved word, closed panel and swap the selection is still
// on the board, so no key goes to finding it again.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/ui/event_system.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/painter.h"
#include "round/tile_cutting.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;

namespace {

class KeyPlayTest : public RoundTest {
  protected:
    GameObject* Selected() const { return round->eventSystem->currentSelectedGameObject(); }
    bool OnBoard(const GameObject* object) const {
        for (GameObject* tile : Tiles())
            if (tile == object) return true;
        return false;
    }
    void Press(Key key) { host->PressKey(key); }
    // The arrows a player needs from one tile to another: one per row and one per column.
    int GridSteps(const GameObject* from, const GameObject* to) const {
        auto* grid = round->lettersGrid->GetComponent<GridLayout>();
        Vec2 pitch{grid->cellSize.x + grid->spacing.x, grid->cellSize.y + grid->spacing.y};
        Vec3 a = from->position(), b = to->position();
        return static_cast<int>(std::lround(std::fabs(b.x - a.x) / pitch.x) +
                                std::lround(std::fabs(b.y - a.y) / pitch.y));
    }
    // Walks the selection to `target` by arrows: at most one per row and column between them,
    // each a step nearer (from a shorter, centred row one arrow may cover a row and half a column).
    void WalkTo(GameObject* target) {
        ASSERT_TRUE(OnBoard(Selected())) << "the selection left the board";
        const int steps = GridSteps(Selected(), target);
        for (int i = 0; i < steps && Selected() != target; ++i) {
            Vec3 at = Selected()->position(), to = target->position();
            float dx = to.x - at.x, dy = to.y - at.y;
            Key key = std::fabs(dy) > 1 ? (dy > 0 ? Key::Up : Key::Down)
                                        : (dx > 0 ? Key::Right : Key::Left);
            int before = GridSteps(Selected(), target);
            Press(key);
            ASSERT_TRUE(OnBoard(Selected())) << "an arrow left the board";
            ASSERT_LT(GridSteps(Selected(), target), before) << "an arrow went astray";
        }
        ASSERT_EQ(Selected(), target);
    }
    // Presses Enter on what the selection shows; the cursor ring must be there.
    void Enter() {
        GameObject* cursor = GameObject::Find("Cursor");
        ASSERT_NE(cursor, nullptr) << "no ring on the selection";
        ASSERT_EQ(cursor->position(), Selected()->position());
        Press(Key::Return);
    }

    // Solves the word on the board with swaps chosen as a player would: the first place with
    // the wrong piece, and the tile that holds the right one.
    void SolveByKeys() {
        std::vector<std::string> pieces =
            Velunor::CutWord(round->currentWord, KRO_Locale::IsKm(), round->khmer_characters);
        const std::int32_t word = round->indexRunner;
        for (int swap = 0; swap < 20 && round->indexRunner == word && !round->isGameOver; ++swap) {
            std::vector<GameObject*> tiles = Tiles();
            std::size_t p = 0;
            while (p < tiles.size() && Velunor::TileText(tiles[p]) == pieces[p]) ++p;
            if (p == tiles.size()) break;  // the free reveals finished it
            std::size_t q = p + 1;
            while (q < tiles.size() && Velunor::TileText(tiles[q]) != pieces[p]) ++q;
            ASSERT_LT(q, tiles.size());
            WalkTo(tiles[p]);
            Enter();
            ASSERT_EQ(round->letterCurrent, tiles[p]);
            WalkTo(tiles[q]);
            Enter();
            ASSERT_TRUE(round->isSwapping);
            ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 2));
            if (swap == 0 && round->indexRunner == word) {
                ASSERT_TRUE(OnBoard(Selected())) << "the selection left the board in a swap";
            }
        }
        ASSERT_TRUE(
            host->RunUntil([&] { return round->indexRunner != word || round->isGameOver; }, 3));
    }

    void PlayStageByKeys(const RoundSetup& setup) {
        Open(setup);
        // The start panel's button has the keys at once.
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->name(), "ButtonStart");
        Press(Key::Return);
        ASSERT_FALSE(Shown("StartCanvas"));
        for (std::size_t w = 0; w < setup.words.size(); ++w) {
            SCOPED_TRACE("word " + std::to_string(w + 1));
            ASSERT_TRUE(player->WaitForWord(10));
            ASSERT_FALSE(round->isGameOver);
            // The new word's board has the selection, with nothing pressed yet.
            ASSERT_TRUE(OnBoard(Selected())) << (Selected() ? Selected()->Path() : "nothing");
            // Long words reveal pieces by themselves first; the player waits for them.
            if (Tiles().size() >= 6) host->RunSeconds(3.5f);
            if (w == 1) {
                // Pause and resume by keys: the selection comes back to the board.
                Press(Key::Escape);
                ASSERT_TRUE(Shown("PauseCanvas"));
                Press(Key::Return);
                ASSERT_FALSE(Shown("PauseCanvas"));
                ASSERT_TRUE(OnBoard(Selected()));
            }
            SolveByKeys();
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(host->RunUntil([] { return GameObject::Find("VictoryCanvas") != nullptr; }, 5));
    }
};

TEST_F(KeyPlayTest, AKhmerStageByKeysTakesOneKeyPerMove) {
    PlayStageByKeys({.khmer = true, .words = {"kmnbcd", "fghjl", "pqrstvx", "bcdfg"}});
}

TEST_F(KeyPlayTest, AnEnglishStageByKeysTakesOneKeyPerMove) {
    PlayStageByKeys({.khmer = false, .words = {"GARDEN", "PLANETS", "WINDOW", "CLIMB"}});
}

// The focus ring is drawn only where Enter would press: not on a tile of a solved word, which
// takes no more presses.
TEST_F(KeyPlayTest, NoRingWhereEnterPressesNothing) {
    Open({.khmer = false, .words = {"AB", "CD"}});
    StartPlaying();
    host->PressKey(Key::Right);
    ASSERT_TRUE(OnBoard(Selected()));
    Velunor::WordReport report = player->SolveWord();
    ASSERT_TRUE(report.solved);
    ASSERT_TRUE(OnBoard(Selected()));  // the solved word's tiles flash, not pressable
    PaintStyle style;
    RecordingTarget calls;
    PaintUi(host->engine(), calls, style);
    const RecordingTarget::Call* ring = nullptr;
    for (const RecordingTarget::Call& c : calls.calls)
        if (c.source == Selected() && c.color == style.focus) ring = &c;
    EXPECT_EQ(ring, nullptr);
    EXPECT_FALSE(Shown("Cursor"));
}

}  // namespace
