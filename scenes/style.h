#pragma once
// The game's look in one place: the palette every scene builder uses, the icons (Font Awesome
// 4.7 code points, drawn by the icon font), the tiles' states, and what the platform draws on
// top (toasts, the simulated ads, the busy spinner).
//
// Text colours are chosen against the face they sit on with a contrast of at least 4.5:1
// (tests/scenes check the pairs).

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/ui/overlays.h"
#include "platform/ui/painter.h"

namespace platform {
class Engine;
class Image;
class Label;
class GameObject;
}  // namespace platform

namespace style {

using platform::Color;

// Backgrounds and cards: a deep night blue with lighter cards.
inline constexpr Color BACKGROUND{0.075f, 0.105f, 0.215f, 1};
inline constexpr Color BACKGROUND_GLOW{0.16f, 0.22f, 0.42f, 1};
inline constexpr Color CARD{0.145f, 0.200f, 0.380f, 1};
inline constexpr Color PANEL_SHADE{0.02f, 0.03f, 0.08f, 0.90f};
// Buttons: white text on the blue and the slate, dark text on the gold.
inline constexpr Color BUTTON{0.10f, 0.40f, 0.78f, 1};
inline constexpr Color BUTTON_QUIET{0.27f, 0.31f, 0.45f, 1};
inline constexpr Color ACCENT{1.0f, 0.72f, 0.22f, 1};
inline constexpr Color TEXT{1, 1, 1, 1};
inline constexpr Color TEXT_DARK{0.12f, 0.08f, 0.03f, 1};
inline constexpr Color ICE{0.62f, 0.88f, 1.0f, 0.85f};
// The countdown's last seconds: ring and digits in a warm red that still reads on the card.
inline constexpr Color WARNING{1.0f, 0.47f, 0.36f, 1};
// The countdown's digits under the ice cover (light blue over the card).
inline constexpr Color FROZEN_TEXT = TEXT_DARK;
// Tiles: a cream face on a darker edge; selected turns sky blue, correct green. A revealed
// (joker) piece is written in cyan by the round, so its face turns a deep teal.
inline constexpr Color TILE_FACE{1.0f, 0.93f, 0.74f, 1};
inline constexpr Color TILE_EDGE{0.78f, 0.58f, 0.30f, 1};
inline constexpr Color TILE_SELECTED{0.55f, 0.85f, 1.0f, 1};
inline constexpr Color TILE_SELECTED_EDGE{0.13f, 0.45f, 0.75f, 1};
inline constexpr Color TILE_REVEALED{0.04f, 0.22f, 0.30f, 1};
inline constexpr Color TILE_REVEALED_EDGE{0.02f, 0.12f, 0.17f, 1};
inline constexpr Color TILE_REVEALED_TEXT{0, 234.0f / 255.0f, 1, 1};  // the round's cyan
inline constexpr Color TILE_CORRECT{0.45f, 0.88f, 0.45f, 1};
inline constexpr Color TILE_CORRECT_EDGE{0.18f, 0.52f, 0.22f, 1};
inline constexpr Color TILE_TEXT{0.14f, 0.09f, 0.04f, 1};
inline constexpr Color FOCUS{1, 1, 1, 0.85f};
inline constexpr float FOCUS_MARGIN = 16;  // how far the focus ring reaches past its button
// Around the canvas where the window's shape differs from it.
inline constexpr Color LETTERBOX{0, 0, 0, 1};

// Shapes: corners round by a little over a fifth of the short side, but big cards keep a modest
// corner; rings (the countdown, the tile cursor) are a fifth of their radius thick; stars have
// deep points.
inline constexpr platform::Corners CORNERS{0.22f, 48};
inline constexpr float RING_THICKNESS = 0.2f;
inline constexpr float STAR_INNER_RATIO = 0.48f;

// The line box (ascent + descent) of the faces the window draws with, per unit of font size
// (Khmer OS 5.0: KhmerOS.ttf for Khmer, KhmerOSsys.ttf for the interface). Khmer ink reaches
// far above and below a plain letter, so boxes that hold Khmer are sized from these, not from
// the letters' height.
inline constexpr float KHMER_LINE_BOX = 2.01f;
inline constexpr float UI_LINE_BOX = 1.76f;
// The largest font size whose line box fits `boxHeight`, at most `preferred`.
float FontSizeForLine(float boxHeight, platform::FontRole role, float preferred);

// Relative-luminance contrast of two opaque colours (1…21).
float Contrast(Color a, Color b);
// `top` drawn with its alpha over the opaque `under`.
Color Over(Color top, Color under);
// White or dark text, whichever reads better on `face`.
Color TextOn(Color face);

// Icons of the icon font, as UTF-8.
namespace icon {
inline constexpr const char* PAUSE = "\uf04c";
inline constexpr const char* PLAY = "\uf04b";
inline constexpr const char* SOUND = "\uf028";
inline constexpr const char* SOUND_OFF = "\uf026";
inline constexpr const char* MUSIC = "\uf001";
inline constexpr const char* HAND = "\uf0a6";
inline constexpr const char* ICE = "\uf2dc";
inline constexpr const char* HINT = "\uf0eb";
inline constexpr const char* ANSWER = "\uf128";
inline constexpr const char* VIDEO = "\uf008";
inline constexpr const char* GIFT = "\uf06b";
inline constexpr const char* MEDAL = "\uf005";
inline constexpr const char* TROPHY = "\uf091";
inline constexpr const char* HOME = "\uf015";
inline constexpr const char* REPLAY = "\uf021";
inline constexpr const char* NEXT = "\uf051";
inline constexpr const char* BACK = "\uf053";
inline constexpr const char* CLOSE = "\uf00d";
inline constexpr const char* CLOCK = "\uf017";
}  // namespace icon

// An icon label as a child "Icon" of `parent`, `size` canvas units high.
platform::GameObject* IconNode(platform::GameObject* parent, const char* glyph, platform::Vec3 at,
                               float size, Color color = TEXT);

// Keeps a tile's look in step with its state: the select clip, the correct clip, a revealed
// (joker) piece. The tile's own image is its edge; `face` sits on it, a little raised.
class TileLook : public platform::Component {
  public:
    VELUNOR_CLONEABLE(TileLook)
    platform::Image* face = nullptr;
    void RemapReferences(const platform::CloneMap& map) override;
    void Update() override;
    void OnEnable() override { Update(); }
};

// Shows a label's numbers in Khmer digits on a Khmer screen. The label keeps its text as the
// game wrote it (a level button's number is its label's text); what the player reads is its
// display text, the same text with every ASCII digit turned into its Khmer digit.
class KhmerDigits : public platform::Component {
  public:
    VELUNOR_CLONEABLE(KhmerDigits)
    void LateUpdate() override;
    void OnEnable() override { LateUpdate(); }
    // Adds the component to the label on `o` and gives the label the Khmer face.
    static void On(platform::GameObject* o);

  private:
    std::string writtenText_;
};
// `text` with every ASCII digit written as a Khmer digit (U+17E0…U+17E9), the rest kept.
std::string WithKhmerDigits(const std::string& text);

// The shapes' look, the focus ring and the canvas's ground for the painter; the look of what
// the platform draws on top.
platform::ShapeStyle Shapes();
platform::PaintStyle Paint();
platform::OverlayStyle Overlay();

// The screen on show, for screenshot names: the scene and its topmost open panel
// ("CS_Game-PauseCanvas"), with the simulated ad when one covers it.
std::string ScreenName(const platform::Engine& engine);

}  // namespace style
