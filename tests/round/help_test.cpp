// Free reveals at the start of long words, the hand booster, hints and the answer button.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "round_fixture.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;
using Velunor::VLNGameController;

namespace {

// The tests open a round with chosen words, start it, and then move the clock or tap buttons and
// tiles. The helpers read the result from the tiles themselves, so a reveal counts when a tile
// carries it, not when some counter says so. Words of five pieces or fewer keep the timed free
// reveals out of the booster tests.
class HelpTest : public RoundTest {
  protected:
    // Adds one for each flagged tile, free reveals and booster reveals alike. Every tile must
    // carry a KRO_Letter.
    int HintLetters() const {
        int n = 0;
        for (GameObject* t : Tiles()) n += t->GetComponent<KRO_Letter>()->isHintLetter;
        return n;
    }
    // A tile without a hand image counts as not showing one.
    static bool HandShown(GameObject* tile) {
        KRO_Letter* letter = tile->GetComponent<KRO_Letter>();
        return letter->imageHand && letter->imageHand->gameObject()->activeSelf();
    }
    static Color TextColor(GameObject* tile) { return Velunor::TileLabel(tile)->color; }
    // Returns the first match in board order and passes over revealed tiles, so a tile must be
    // looked up before its reveal. Gives null when no free tile shows the piece.
    GameObject* TileShowing(const std::string& piece) const {
        for (GameObject* t : Tiles())
            if (Velunor::TileText(t) == piece && !t->GetComponent<KRO_Letter>()->isHintLetter)
                return t;
        return nullptr;
    }
};

TEST_F(HelpTest, SixPiecesGetTwoFreeRevealsInPlaceAndInCyan) {
    const Color revealed{0, 234.0f / 255.0f, 1, 1};
    Open({.khmer = false, .words = {"PLANET"}});
    // Both tiles are fetched now and followed by pointer, because their places on the board
    // change.
    GameObject* p = TileShowing("P");
    GameObject* l = TileShowing("L");
    // A copy of the colour, so it stays the plain one after the label turns cyan.
    Color plain = TextColor(p);
    StartPlaying();  // the word was laid out when the round's clock stood at 0

    // The reveals are due at 0.5 s and 1.5 s; the clock is stopped shortly before and after each.
    RunToGameTime(0.45);
    EXPECT_EQ(HintLetters(), 0);
    RunToGameTime(0.52);
    EXPECT_TRUE(p->GetComponent<KRO_Letter>()->isHintLetter);
    EXPECT_TRUE(HandShown(p));
    EXPECT_EQ(TextColor(p), revealed);
    EXPECT_EQ(TextColor(l), plain);
    // The flag, hand and colour come as soon as the reveal starts, while the tile reaches its
    // place only when the swap ends. The place is therefore checked after this wait.
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 1));
    EXPECT_EQ(Tiles()[0], p);
    EXPECT_FALSE(HandShown(p));

    RunToGameTime(1.45);
    EXPECT_EQ(HintLetters(), 1);
    RunToGameTime(1.52);
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 1));
    EXPECT_EQ(Tiles()[1], l);
    EXPECT_EQ(TextColor(l), revealed);
    RunToGameTime(4);
    // Still two at 4 s: the third reveal, which longer words get at 3 s, does not come for six
    // pieces.
    EXPECT_EQ(HintLetters(), 2);
    EXPECT_EQ(Progress().HandBooster(), 2) << "free reveals spend no hand booster";

    // Revealed tiles cannot be picked up, not even as the second tile of a swap.
    ASSERT_TRUE(TapTile(0));
    EXPECT_EQ(round->letterCurrent, nullptr);
    ASSERT_TRUE(TapTile(3));
    GameObject* selected = round->letterCurrent;
    // Taken after the legal pick of tile 3, so that any further "Select" must come from the tap on
    // the revealed tile.
    int selects = CountSound("Select");
    ASSERT_TRUE(TapTile(1));
    EXPECT_EQ(round->letterCurrent, selected);
    EXPECT_EQ(CountSound("Select"), selects);
    EXPECT_FALSE(round->isSwapping);
}

TEST_F(HelpTest, EightPiecesGetThreeRevealsAtHalfOneAndAHalfAndThreeSeconds) {
    Open({.khmer = false, .words = {"ABCDEFGH"}});
    StartPlaying();
    // Each pair is a point on the round's clock and the reveals expected by then. The times must
    // rise, as the clock only runs forward.
    for (auto [at, count] : std::vector<std::pair<double, int>>{
             {0.45, 0}, {0.55, 1}, {1.45, 1}, {1.55, 2}, {2.95, 2}, {3.05, 3}, {6, 3}}) {
        RunToGameTime(at);
        EXPECT_EQ(HintLetters(), count) << "at " << at << " s";
    }
    std::vector<std::string> board = Board();
    // The three revealed pieces hold the first places; the order of the other five is left open.
    board.resize(3);
    EXPECT_EQ(board, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Progress().HandBooster(), 2) << "free reveals spend no hand booster";
}

TEST_F(HelpTest, FiveOrFewerPiecesGetNoFreeReveal) {
    Open({.khmer = false, .words = {"ABCDE"}});
    StartPlaying();
    // Long enough to pass all three reveal times, 0.5 s, 1.5 s and 3 s.
    RunToGameTime(4);
    EXPECT_EQ(HintLetters(), 0);
}

TEST_F(HelpTest, HandBoosterRevealsOnePieceAndTheRevealCanSolveTheWord) {
    Open({.khmer = false, .words = {"AB", "CDE"}, .handBoosters = 2});
    StartPlaying();
    // The result depends on this layout: moving "A" to the first place pushes "B" to the second,
    // which spells the word.
    ASSERT_EQ(Board(), (std::vector<std::string>{"B", "A"}));
    ASSERT_TRUE(Tap("ButtonJoker"));
    EXPECT_EQ(Progress().HandBooster(), 1);
    EXPECT_TRUE(round->isSwapping);
    ASSERT_TRUE(player->WaitForWord(3));
    EXPECT_EQ(round->currentWord, "CDE");  // the normal word check solved "AB"
    // The full 100 points: unlike a hint, the booster does not lower the score.
    EXPECT_FLOAT_EQ(round->score, 100);
}

TEST_F(HelpTest, HandBoosterIsSpentOnlyWhenARevealReallyStarts) {
    Open({.khmer = false, .words = {"WXYZ"}, .handBoosters = 2});
    StartPlaying();
    ASSERT_TRUE(TapTile(0));
    ASSERT_TRUE(TapTile(2));
    ASSERT_TRUE(round->isSwapping);
    // The tap itself succeeds, so the refusal has to come from the round and not from a disabled
    // button.
    ASSERT_TRUE(Tap("ButtonJoker"));  // during a swap: refused, and free
    EXPECT_EQ(Progress().HandBooster(), 2);
    EXPECT_EQ(HintLetters(), 0);

    Progress().SetHandBooster(0);
    // Waits the swap out, so that the empty booster count is the one reason left for not
    // revealing.
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 2));
    ASSERT_TRUE(Tap("ButtonJoker"));
    EXPECT_TRUE(Shown("CanvasVideoHandBooster"));
    EXPECT_EQ(HintLetters(), 0);
    EXPECT_EQ(Progress().HandBooster(), 0);
}

// "A" occurs twice and the first place needs an "A", so the tile nearest the start of the board
// must be taken.
TEST_F(HelpTest, RevealTakesTheFirstFreeTileShowingThePiece) {
    Open({.khmer = false, .words = {"ABAC"}, .handBoosters = 3});
    StartPlaying();
    GameObject* firstA = TileShowing("A");
    ASSERT_TRUE(Tap("ButtonJoker"));
    EXPECT_TRUE(firstA->GetComponent<KRO_Letter>()->isHintLetter);
    ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 1));
    EXPECT_EQ(Tiles()[0], firstA);
}

TEST_F(HelpTest, HintShowsThePictureAndHalvesThePoints) {
    Open({.khmer = true, .words = {"kmn", "ksv"}}, [](VLNGameController& c) {
        // Each word gets a picture of its own, so the pointer comparison below proves that the
        // first word's picture is shown.
        for (auto& w : *c.wordsWithHints) w.imageHint = std::make_shared<Picture>();
    });
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonHint"));
    EXPECT_TRUE(Shown("ImageHint"));
    EXPECT_EQ(round->imageHintObject->sprite, (*round->wordsWithHints)[0].imageHint);
    SolveWord();
    EXPECT_FLOAT_EQ(round->score, 50);
    // The factor is back at 1 once the word is solved, so the loss does not carry over to the next
    // word.
    EXPECT_FLOAT_EQ(round->hintBonusLossCount, 1);
}

TEST_F(HelpTest, EnglishShowsEachDefinitionAndTheAnswerButtonTheWord) {
    Open({.khmer = false, .words = {"CAT", "DOG"}});
    StartPlaying();
    EXPECT_TRUE(Shown("TextHint"));
    EXPECT_EQ(LabelText("TextHint"), "hint for CAT");
    ASSERT_TRUE(Tap("ButtonAnswer"));
    EXPECT_EQ(LabelText("TextHint"), "CAT");
    SolveWord();
    EXPECT_FLOAT_EQ(round->score, 100);  // the scene shows definitions from the start, at no cost
    ASSERT_TRUE(player->WaitForWord(3));
    // The next word brings its own definition and replaces the answer shown before.
    EXPECT_EQ(LabelText("TextHint"), "hint for DOG");
}

// No hint is tapped here, yet the word pays 0.5 × 100 = 50: with showHintAtStart off, the text
// hint alone brings in the factor.
TEST_F(HelpTest, TextHintLabelAlwaysCostsTheFactorWhenNotShownAtStart) {
    Open({.khmer = false, .words = {"CAT"}}, [](VLNGameController& c) {
        c.showHintAtStart = false;
        c.hintBonusLoss = 0.5f;
    });
    StartPlaying();
    SolveWord();
    EXPECT_FLOAT_EQ(round->score, 50);
}

}  // namespace
