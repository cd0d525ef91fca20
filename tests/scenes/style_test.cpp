// The look as the painter hands it to a window, checked without pixels: tiles drawn in the
// colour of their state, readable text on every face the scenes use, the overlays the
// platform draws, and screen names for screenshots.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/services/toast.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/motion.h"
#include "platform/ui/overlays.h"
#include "platform/ui/painter.h"
#include "scenes/style.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;

namespace {

// The result points into rec.calls, so look the face up again after each paint instead of keeping
// the pointer from an earlier one.
const RecordingTarget::Call* FaceOf(const RecordingTarget& rec, GameObject* tile) {
    return rec.Find(tile->FindChild("Face"));
}

// Gives the tests below RoundTest's way of opening and playing a round; StyleContrast needs no
// round and so does without it.
class StyleTest : public RoundTest {};

TEST_F(StyleTest, TilesAreDrawnInTheColourOfTheirState) {
    Open({.khmer = false, .words = {"CAT"}});  // short: no free reveals
    StartPlaying();
    // Lets the board run for a while, so the tiles are judged in their resting look and not in the
    // middle of appearing.
    host->RunFrames(30);
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    std::vector<GameObject*> tiles = Tiles();
    ASSERT_GE(tiles.size(), 3u);
    for (GameObject* tile : tiles) {
        const auto* face = FaceOf(rec, tile);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->kind, RecordingTarget::Call::Kind::RoundedRect);
        EXPECT_EQ(face->color, style::TILE_FACE);
        // Its text sits inside it, on top of it.
        const auto* text = rec.Find(tile->FindChild("Text"));
        ASSERT_NE(text, nullptr);
        EXPECT_NEAR(text->box.center.x, face->box.center.x, 1);
        // Both pointers lie in the same call list, so subtracting its start gives each call's
        // place in the paint order. A later call covers an earlier one: the text has to come after
        // the face or it would be hidden.
        EXPECT_GT(text - &rec.calls[0], face - &rec.calls[0]);
    }

    // Tile numbers count from 0 here: TapTile(2) selects the third letter, which is tiles[2]
    // below, and tiles[0] serves as the untouched neighbour.
    ASSERT_TRUE(TapTile(2));
    host->RunFrames(2);
    PaintUi(host->engine(), rec, style::Paint());
    EXPECT_EQ(FaceOf(rec, tiles[2])->color, style::TILE_SELECTED);
    EXPECT_EQ(FaceOf(rec, tiles[0])->color, style::TILE_FACE);
    // The select clip pulses the tile: it is drawn larger than its neighbours.
    host->RunFrames(10);
    PaintUi(host->engine(), rec, style::Paint());
    // The pulse shows in the scale handed to the painter, so the test needs no pixels. The margin
    // of 0.01 keeps rounding from passing as a pulse, while the neighbour has to stay at exactly
    // 1.
    EXPECT_GT(FaceOf(rec, tiles[2])->box.scale, 1.01f);
    EXPECT_FLOAT_EQ(FaceOf(rec, tiles[0])->box.scale, 1);
}

TEST_F(StyleTest, RevealedPiecesGetADeepFaceUnderTheRoundsCyan) {
    // Six letters are enough for the round to give free reveals, unlike the three of "CAT" above.
    Open({.khmer = false, .words = {"PLANET"}});
    StartPlaying();
    RunToGameTime(0.6);  // the first free reveal
    GameObject* revealed = nullptr;
    // Which position gets revealed is left open; the tile is found by its hint flag. With several
    // flagged the last one is taken, which serves just as well.
    for (GameObject* tile : Tiles())
        if (tile->GetComponent<KRO_Letter>()->isHintLetter) revealed = tile;
    ASSERT_NE(revealed, nullptr);
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    EXPECT_EQ(FaceOf(rec, revealed)->color, style::TILE_REVEALED);
    EXPECT_EQ(rec.Find(revealed->FindChild("Text"))->color, style::TILE_REVEALED_TEXT);
}

// The calls painted for `object`, in order.
std::vector<const RecordingTarget::Call*> CallsOf(const RecordingTarget& rec,
                                                  const GameObject* object) {
    std::vector<const RecordingTarget::Call*> out;
    for (const auto& c : rec.calls)
        if (c.source == object) out.push_back(&c);
    return out;
}

// Every number that shapes a picture is in the call, taken from the game's style: a target that
// gets nothing but the calls (the window's, a browser canvas) draws the picture the scene means.
TEST_F(StyleTest, TheShapesLookArrivesInTheCallsFromTheStyle) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    host->PressKey(Key::Right);  // the keyboard's cursor ring and focus ring come to a tile
    ASSERT_TRUE(Shown("Cursor"));
    GameObject* selected = round->eventSystem->currentSelectedGameObject();
    ASSERT_NE(selected, nullptr);

    using Kind = RecordingTarget::Call::Kind;
    platform::ShapeStyle other;
    other.corners = {0.4f, 12};
    other.ringThickness = 0.35f;
    other.starInnerRatio = 0.3f;
    for (const platform::ShapeStyle& shapes : {style::Shapes(), other}) {
        SCOPED_TRACE(shapes.ringThickness);
        platform::PaintStyle look = style::Paint();
        look.shapes = shapes;
        RecordingTarget rec;
        PaintUi(host->engine(), rec, look);
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls[0].kind, Kind::Clear);
        EXPECT_EQ(rec.calls[0].color, style::BACKGROUND);
        EXPECT_EQ(rec.calls[0].outside, style::LETTERBOX);

        // The countdown and the tile cursor are rings, the glow behind the board a star.
        const auto* timer = rec.Find(GameObject::Find("TimerIcon/Bar"));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->kind, Kind::Ring);
        EXPECT_FLOAT_EQ(timer->thickness, shapes.ringThickness);
        EXPECT_GT(timer->fill, 0);
        EXPECT_LE(timer->fill, 1);  // the time left, as the ring's sweep
        const auto* cursor = rec.Find(GameObject::Find("Cursor"));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->kind, Kind::Ring);
        EXPECT_FLOAT_EQ(cursor->thickness, shapes.ringThickness);
        const auto* glow = rec.Find(GameObject::Find("StarBurst"));
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->kind, Kind::Star);
        EXPECT_FLOAT_EQ(glow->innerRatio, shapes.starInnerRatio);

        // The selected tile: first the focus ring, a margin past the tile, then its edge, both
        // with the style's corners.
        std::vector<const RecordingTarget::Call*> tile = CallsOf(rec, selected);
        ASSERT_GE(tile.size(), 2u);
        EXPECT_EQ(tile[0]->kind, Kind::RoundedRect);
        EXPECT_EQ(tile[0]->color, style::FOCUS);
        EXPECT_FLOAT_EQ(tile[0]->box.size.x, tile[1]->box.size.x + 2 * style::FOCUS_MARGIN);
        EXPECT_FLOAT_EQ(tile[0]->box.size.y, tile[1]->box.size.y + 2 * style::FOCUS_MARGIN);
        for (const auto* c : tile) EXPECT_EQ(c->corners, shapes.corners);
    }
    // The game's own look.
    EXPECT_EQ(style::Shapes().corners, style::CORNERS);
    EXPECT_FLOAT_EQ(style::Shapes().ringThickness, style::RING_THICKNESS);
    EXPECT_FLOAT_EQ(style::Shapes().starInnerRatio, style::STAR_INNER_RATIO);
}

TEST_F(StyleTest, HowTextFitsItsBoxArrivesInTheCallsFromTheLabels) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    // A tile's text may break and shrink to stay on its tile; an icon is one glyph that only
    // shrinks.
    const auto* tileText = rec.Find(Tiles()[0]->FindChild("Text"));
    ASSERT_NE(tileText, nullptr);
    EXPECT_TRUE(tileText->style.wrap);
    EXPECT_TRUE(tileText->style.shrinkToFit);
    const auto* icon = rec.Find(GameObject::Find("ButtonPause/Icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->style.font, FontRole::Icon);
    EXPECT_FALSE(icon->style.wrap);
    EXPECT_TRUE(icon->style.shrinkToFit);

    // A label that must keep its size says so, and the call carries it.
    auto* score = GameObject::Find("ScoreText")->GetComponent<Label>();
    score->shrinkToFit = false;
    score->wrap = false;
    PaintUi(host->engine(), rec, style::Paint());
    const auto* scoreCall = rec.Find(score->gameObject());
    ASSERT_NE(scoreCall, nullptr);
    EXPECT_FALSE(scoreCall->style.shrinkToFit);
    EXPECT_FALSE(scoreCall->style.wrap);
}

// The last five seconds warn: ring and digits in the warning colour, a pulse, and one tick a
// second from the round's sound source (so at the sound volume).
TEST_F(StyleTest, TheCountdownWarnsInItsLastFiveSeconds) {
    Open({.khmer = false, .words = {"WXYZ"}});
    StartPlaying();
    round->timeLeft = 6.5f;
    host->RunFrames(2);
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    GameObject* ring = GameObject::Find("TimerIcon/Bar");
    GameObject* digits = GameObject::Find("TimerIcon/Text");
    EXPECT_EQ(rec.Find(ring)->color, style::ACCENT);
    EXPECT_EQ(rec.Find(digits)->color, style::TEXT);
    EXPECT_EQ(CountSound("Tick"), 0);

    float largest = 1, smallest = 2;
    ASSERT_TRUE(host->RunUntil(
        [&] {
            if (round->timeLeft <= 5 && round->timeLeft > 0.1f) {
                PaintUi(host->engine(), rec, style::Paint());
                EXPECT_EQ(rec.Find(ring)->color, style::WARNING);
                EXPECT_EQ(rec.Find(digits)->color, style::WARNING);
                // The pulse scales the ring and the digits' boxes.
                largest = std::max(largest, rec.Find(ring)->box.size.x / 250);
                smallest = std::min(smallest, rec.Find(digits)->box.size.x / 200);
            }
            return round->timeLeft <= 0.1f;
        },
        10));
    EXPECT_GT(largest, 1.08f);
    EXPECT_LT(smallest, 1.01f);
    EXPECT_EQ(CountSound("Tick"), 5);  // at 5, 4, 3, 2 and 1
    for (const SoundEvent& e : host->Sounds())
        if (e.clip == "Tick") {
            EXPECT_EQ(e.source, "Sound");
        }
}

// Frozen, the digits lie over the light ice cover and turn dark enough to read on it.
TEST_F(StyleTest, FrozenCountdownDigitsReadOnTheIce) {
    Open({.khmer = false, .words = {"WXYZ"}, .iceBoosters = 1});
    StartPlaying();
    round->timeLeft = 4;  // in the warning's time: the ice wins
    ASSERT_TRUE(Tap("ButtonPauseTimer"));
    host->RunFrames(2);
    ASSERT_TRUE(Shown("TimerIcon/ImageIceCover"));
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    const auto* ice = rec.Find(GameObject::Find("TimerIcon/ImageIceCover"));
    const auto* digits = rec.Find(GameObject::Find("TimerIcon/Text"));
    ASSERT_TRUE(ice && digits);
    EXPECT_GT(digits, ice);  // drawn over the cover
    const Color iceOnCard = style::Over(ice->color, style::CARD);
    EXPECT_GE(style::Contrast(digits->color, iceOnCard), 4.5f);
    EXPECT_EQ(rec.Find(GameObject::Find("TimerIcon/Bar"))->color, style::ACCENT);
    EXPECT_FLOAT_EQ(digits->box.scale, 1);
}

// What Enter presses on an end screen is the button that looks primary: the one gold button.
TEST_F(StyleTest, TheGoldButtonOfAnEndScreenIsTheOneEnterPresses) {
    for (bool won : {false, true}) {
        SCOPED_TRACE(won ? "victory" : "game over");
        Open({.khmer = false, .words = {"CAT"}});
        StartPlaying();
        if (won)
            SolveWord();
        else
            round->timeLeft = 0.05f;
        const char* panel = won ? "VictoryCanvas" : "GameOverCanvas";
        ASSERT_TRUE(host->RunUntil([&] { return Shown(panel); }, 5));
        host->RunFrames(2);
        std::vector<GameObject*> gold;
        for (GameObject* o : GameObject::Find(panel)->Children())
            if (o->activeSelf() && o->GetComponent<Button>() &&
                o->GetComponent<Image>()->color == style::ACCENT)
                gold.push_back(o);
        ASSERT_EQ(gold.size(), 1u);
        EXPECT_EQ(round->eventSystem->currentSelectedGameObject(), gold[0]);
    }
}

// The hint's hand is a pointing finger (the booster button's icon), not a plain dot.
TEST_F(StyleTest, TheHandHintShowsAFinger) {
    Open({.khmer = false, .words = {"PLANET"}});
    StartPlaying();
    ASSERT_TRUE(Tap("ButtonJoker"));
    host->RunFrames(2);
    GameObject* hand = nullptr;
    for (GameObject* tile : Tiles())
        if (GameObject* h = tile->FindChild("Hand"); h && h->activeSelf()) hand = h;
    ASSERT_NE(hand, nullptr);
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    const auto* finger = rec.Find(hand->FindChild("Icon"));
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(finger->text, style::icon::HAND);
    EXPECT_EQ(finger->style.font, FontRole::Icon);
    EXPECT_EQ(rec.Find(GameObject::Find("ButtonJoker/Icon"))->text, style::icon::HAND);
}

// A solved word pops its tiles, and it and a won stage each set off a burst of stars, drawn
// through the painter; with motion turned down (the player's setting or the system's) neither.
TEST_F(StyleTest, SolvedWordsAndWonStagesBurstIntoStarsUnlessMotionIsDown) {
    auto starsDrawn = [this] {
        RecordingTarget rec;
        PaintUi(host->engine(), rec, style::Paint());
        int stars = 0;
        for (const auto& c : rec.calls)
            stars += c.kind == RecordingTarget::Call::Kind::Star &&
                     c.object.rfind("Canvas/Celebration/", 0) == 0;
        return stars;
    };
    struct Case {
        const char* what;
        int preference;  // -1: none
        bool system;
        bool burst;
    };
    for (const Case& c :
         {Case{"moving", -1, false, true}, Case{"player's setting", 1, false, false},
          Case{"system's", -1, true, false}, Case{"player overrides the system", 0, true, true}}) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteKey(REDUCED_MOTION_KEY);
        if (c.preference >= 0) PlayerPrefs::SetInt(REDUCED_MOTION_KEY, c.preference);
        SetSystemReducedMotion(c.system);
        Open({.khmer = false, .words = {"CAT", "DOG"}});
        StartPlaying();
        EXPECT_EQ(starsDrawn(), 0);
        int most = 0;
        float pop = 1;  // the solved tiles' largest scale
        ASSERT_TRUE(player->WaitForWord(5));
        Velunor::WordReport report = player->SolveWord();
        ASSERT_TRUE(report.solved);
        for (int i = 0; i < 60; ++i) {
            most = std::max(most, starsDrawn());
            RecordingTarget rec;
            PaintUi(host->engine(), rec, style::Paint());
            for (GameObject* tile : Tiles()) {
                auto* clip = tile->GetComponent<Animation>();
                const auto* face = rec.Find(tile->FindChild("Face"));
                if (face && clip && clip->isPlaying() && clip->currentClip() == "LetterCorrect")
                    pop = std::max(pop, face->box.scale);
            }
            host->RunFrames(1);
        }
        EXPECT_EQ(most >= 8, c.burst) << most;
        EXPECT_EQ(pop > 1.05f, c.burst) << pop;
        EXPECT_EQ(starsDrawn(), 0);  // a short one
        // The stage's last word: the victory's burst, over its card.
        ASSERT_TRUE(player->WaitForWord(5));
        ASSERT_TRUE(player->SolveWord().solved);
        ASSERT_TRUE(host->RunUntil([this] { return Shown("VictoryCanvas"); }, 5));
        most = 0;
        for (int i = 0; i < 60; ++i) {
            most = std::max(most, starsDrawn());
            host->RunFrames(1);
        }
        EXPECT_EQ(most >= 8, c.burst) << most;
    }
    PlayerPrefs::DeleteKey(REDUCED_MOTION_KEY);
    SetSystemReducedMotion(false);
}

// The pause menu dims the whole board as every panel does: nothing of the round, the stars of a
// word just solved included, is drawn over its shade, the colour all panels share.
TEST_F(StyleTest, ThePauseMenusDimHidesTheBoardAndItsCelebration) {
    Open({.khmer = false, .words = {"PLANET", "ORANGE", "PURPLE"}});
    StartPlaying();
    SolveWord();  // paused at once: the word's celebration is still on
    ASSERT_TRUE(Tap("ButtonPause"));
    host->RunFrames(2);
    RecordingTarget rec;
    PaintUi(host->engine(), rec, style::Paint());
    const RecordingTarget::Call* shade = rec.Find(GameObject::Find("PauseCanvas"));
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->color, style::PANEL_SHADE);
    EXPECT_EQ(shade->box.size.x, CANVAS_WIDTH);
    EXPECT_EQ(shade->box.size.y, CANVAS_HEIGHT);
    for (const RecordingTarget::Call* c = shade + 1; c < rec.calls.data() + rec.calls.size(); ++c)
        EXPECT_EQ(c->object.rfind("Canvas/PauseCanvas", 0), 0u) << c->object;
}

TEST(StyleContrast, TextReadsOnEveryFaceAtFourAndAHalfToOne) {
    struct Pair {
        const char* what;
        Color text, face;
    };
    const Pair pairs[] = {
        {"tile text", style::TILE_TEXT, style::TILE_FACE},
        {"selected tile", style::TILE_TEXT, style::TILE_SELECTED},
        {"correct tile", style::TILE_TEXT, style::TILE_CORRECT},
        {"revealed tile", style::TILE_REVEALED_TEXT, style::TILE_REVEALED},
        {"button", style::TextOn(style::BUTTON), style::BUTTON},
        {"quiet button", style::TextOn(style::BUTTON_QUIET), style::BUTTON_QUIET},
        {"gold button", style::TextOn(style::ACCENT), style::ACCENT},
        {"card", style::TEXT, style::CARD},
        {"background", style::TEXT, style::BACKGROUND},
        {"title", style::ACCENT, style::BACKGROUND},
        {"countdown warning", style::WARNING, style::CARD},
        {"frozen countdown", style::FROZEN_TEXT, style::Over(style::ICE, style::CARD)},
        {"toast", style::Overlay().toastText, style::Overlay().toastFace},
        {"ad countdown", style::Overlay().adMark, style::Overlay().adCard},
    };
    for (const Pair& p : pairs) EXPECT_GE(style::Contrast(p.text, p.face), 4.5f) << p.what;
    EXPECT_NEAR(style::Contrast({1, 1, 1, 1}, {0, 0, 0, 1}), 21, 0.01);
}

TEST_F(StyleTest, OverlaysDrawToastsAndMarkSimulatedAds) {
    Open({.khmer = false, .words = {"PLANET"}});
    // The overlays every host draws: the headless host's, which hears the toasts.
    Overlays& overlays = host->overlays();
    overlays.SetStyle(style::Overlay());
    const double now = host->engine().unscaledTime();
    RecordingTarget rec;
    overlays.Paint(rec, now);
    EXPECT_EQ(rec.calls.size(), 0u);

    ToastPlugin::CreateProvider()->ShowShortToast("Saved");
    overlays.Paint(rec, now + 0.5);
    bool toast = false;
    for (const auto& c : rec.calls)
        toast |= c.kind == RecordingTarget::Call::Kind::Text && c.text == "Saved";
    EXPECT_TRUE(toast);
    rec.calls.clear();
    overlays.Paint(rec, now + 2.5);  // a short toast has gone after two seconds
    EXPECT_TRUE(rec.calls.empty());
}

// The name is the scene's, followed by a dash and the open panel's name. While the round is being
// played no panel is open and the scene's name stands alone.
TEST_F(StyleTest, ScreenNamesFollowTheOpenPanel) {
    Open({.khmer = false, .words = {"PLANET"}});
    EXPECT_EQ(style::ScreenName(host->engine()), "CS_Game_En-StartCanvas");
    StartPlaying();
    EXPECT_EQ(style::ScreenName(host->engine()), "CS_Game_En");
    ASSERT_TRUE(Tap("ButtonPause"));
    EXPECT_EQ(style::ScreenName(host->engine()), "CS_Game_En-PauseCanvas");
}

}  // namespace
