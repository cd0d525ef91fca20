// The look as the painter hands it to a window, checked without pixels: tiles drawn in the
// colour of their state, readable text on every face the scenes use, the overlays the
// platform draws, and screen names for screenshots.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/services/toast.h"
#include "platform/ui/event_system.h"
#include "platform/ui/overlays.h"
#include "platform/ui/painter.h"
#include "scenes/style.h"

using namespace platform;
using round_testing::RoundSetup;
using round_testing::RoundTest;

namespace {

const RecordingTarget::Call* FaceOf(const RecordingTarget& rec, GameObject* tile) {
    return rec.Find(tile->FindChild("Face"));
}

class StyleTest : public RoundTest {};

TEST_F(StyleTest, TilesAreDrawnInTheColourOfTheirState) {
    Open({.khmer = false, .words = {"CAT"}});  // short: no free reveals
    StartPlaying();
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
        EXPECT_GT(text - &rec.calls[0], face - &rec.calls[0]);
    }

    ASSERT_TRUE(TapTile(2));
    host->RunFrames(2);
    PaintUi(host->engine(), rec, style::Paint());
    EXPECT_EQ(FaceOf(rec, tiles[2])->color, style::TILE_SELECTED);
    EXPECT_EQ(FaceOf(rec, tiles[0])->color, style::TILE_FACE);
    // The select clip pulses the tile: it is drawn larger than its neighbours.
    host->RunFrames(10);
    PaintUi(host->engine(), rec, style::Paint());
    EXPECT_GT(FaceOf(rec, tiles[2])->box.scale, 1.01f);
    EXPECT_FLOAT_EQ(FaceOf(rec, tiles[0])->box.scale, 1);
}

TEST_F(StyleTest, RevealedPiecesGetADeepFaceUnderTheRoundsCyan) {
    Open({.khmer = false, .words = {"PLANET"}});
    StartPlaying();
    RunToGameTime(0.6);  // the first free reveal
    GameObject* revealed = nullptr;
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

TEST_F(StyleTest, ScreenNamesFollowTheOpenPanel) {
    Open({.khmer = false, .words = {"PLANET"}});
    EXPECT_EQ(style::ScreenName(host->engine()), "CS_Game_En-StartCanvas");
    StartPlaying();
    EXPECT_EQ(style::ScreenName(host->engine()), "CS_Game_En");
    ASSERT_TRUE(Tap("ButtonPause"));
    EXPECT_EQ(style::ScreenName(host->engine()), "CS_Game_En-PauseCanvas");
}

}  // namespace
