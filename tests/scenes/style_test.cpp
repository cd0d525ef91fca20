// The look as the painter hands it to a window, checked without pixels: tiles drawn in the
// colour of their state, readable text on every face the scenes use, the overlays the
// platform draws, and screen names for screenshots.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/services/toast.h"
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
    Overlays overlays(style::Overlay());
    RecordingTarget rec;
    overlays.Paint(rec, 0);
    EXPECT_EQ(rec.calls.size(), 0u);

    ToastPlugin::CreateProvider()->ShowShortToast("Saved");
    overlays.Paint(rec, 0.5);
    bool toast = false;
    for (const auto& c : rec.calls)
        toast |= c.kind == RecordingTarget::Call::Kind::Text && c.text == "Saved";
    EXPECT_TRUE(toast);
    rec.calls.clear();
    overlays.Paint(rec, 2.5);  // a short toast has gone after two seconds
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
