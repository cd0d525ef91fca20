#pragma once
// Drawing the UI tree. A DrawTarget is a dozen flat calls in canvas units (origin at the centre,
// y up, CANVAS_WIDTH × CANVAS_HEIGHT); the desktop host implements it with SDL, tests record the
// calls.
//
//     RecordingTarget rec;
//     PaintUi(engine, rec, style);          // every active Image and Label, in hierarchy order
//     rec.Find("LettersGrid/Letter")->color // what the tile was drawn with
//
// The painter only turns components into calls: colours, shapes, fills, tweens and clipping as
// the scene set them, and the shape and text look of the game's PaintStyle. What things look like
// is decided by the scene builders and their style; every number that shapes a picture arrives in
// the call, so two targets given the same calls draw the same picture.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace platform {

class Engine;
class GameObject;
struct Picture;

// A rectangle centred on `center`, `size` wide and high, scaled by `scale` about its centre and
// turned by `rotation` degrees counter-clockwise. Targets that cache shapes draw them at `size`
// and stretch by `scale`, so a popping tile makes no new texture per frame.
struct DrawBox {
    Vec2 center;
    Vec2 size;
    float scale = 1;
    float rotation = 0;
};

// A clip in whole output pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// The output pixels a clip box covers in the letterbox (its scale applied, rounded outwards),
// cut to `inside` when there is an enclosing clip: what every target clips a PushClip to.
PixelRect ClipPixels(const Letterbox& letterbox, const DrawBox& clip, const PixelRect* inside);

struct TextStyle {
    FontRole font = FontRole::Ui;
    float size = 48;  // canvas units
    TextAlign align = TextAlign::Center;
    bool wrap = true;         // too wide for the box: broken into lines at word boundaries
    bool shrinkToFit = true;  // still too wide (a long word): scaled down to the box's width
};

// Rounded rectangles round their corners by `fraction` of the box's short side, but by no more
// than `maxRadius` canvas units (big cards keep a modest corner). Both parts are measured at the
// size the shape is drawn at, before any scale of the box.
struct Corners {
    float fraction = 0;
    float maxRadius = 0;  // canvas units
    friend bool operator==(const Corners&, const Corners&) = default;
};

// How the procedural shapes are drawn. The sizes are parts of the box, so a shape keeps its
// proportions at every output size. The game's style sets its own (scenes/style.cpp).
struct ShapeStyle {
    Corners corners{0.22f, 48};
    float ringThickness = 0.2f;    // of the ring's outer radius
    float starInnerRatio = 0.48f;  // the inner points' distance from the centre, of the outer
};

class DrawTarget {
  public:
    virtual ~DrawTarget() = default;
    // Told before the calls of each object (the recording target keeps its path).
    virtual void BeginObject(const GameObject& /*object*/) {}
    // The canvas in `color` (opaque: its alpha is not used), and the output around it, where its
    // shape differs from the canvas's, in `outside`. Starts a frame.
    virtual void Clear(Color color, Color outside) = 0;
    // Shapes, filled, their edges anti-aliased over one output pixel. `sweep` (0…1) keeps only
    // that part of a circle or ring, clockwise from the top: the radial fill of a countdown. A
    // circle in a box that is not square is an ellipse; a ring and a star take the largest
    // circle that fits the box. A star is five-pointed, a point straight up.
    virtual void FillRect(const DrawBox& box, Color color) = 0;
    virtual void FillRoundedRect(const DrawBox& box, Color color, const Corners& corners) = 0;
    virtual void FillCircle(const DrawBox& box, Color color, float sweep = 1) = 0;
    // `thickness`: the band's width as a part of the outer radius.
    virtual void FillRing(const DrawBox& box, Color color, float thickness, float sweep = 1) = 0;
    // `innerRatio`: the inner points' distance from the centre as a part of the outer points'.
    virtual void FillStar(const DrawBox& box, Color color, float innerRatio) = 0;
    // A picture stretched over the box, tinted; `fillX` keeps its left part only.
    virtual void DrawPicture(const Picture& picture, const DrawBox& box, Color tint,
                             float fillX = 1) = 0;
    // Unicode text in the box, `style.size` canvas units high: broken into lines at word
    // boundaries when too wide and `style.wrap` (a line break in the text always starts a new
    // line), then scaled down as a whole to the box's width when still too wide and
    // `style.shrinkToFit`. The lines are centred vertically on the font's line box (so every
    // label of one size shares its baseline) and aligned in the box's width.
    virtual void DrawText(std::string_view utf8, const TextStyle& style, const DrawBox& box,
                          Color color) = 0;
    // Drawing outside the box is dropped until the matching PopClip (boxes nest).
    virtual void PushClip(const DrawBox& box) = 0;
    virtual void PopClip() = 0;
};

// The look the painter needs beyond what the scene holds (set by the game's style).
struct PaintStyle {
    Color clear{0, 0, 0, 1};
    Color letterbox{0, 0, 0, 1};  // the bars beside or above the canvas
    Color focus{1, 1, 1, 0.9f};   // ring around the button the keyboard has selected
    float focusMargin = 16;       // canvas units the ring reaches past the button on every side
    bool showFocus = true;        // hosts hide it while the player uses the pointer
    ShapeStyle shapes;
};

// Draws every active object of the engine in hierarchy order.
void PaintUi(const Engine& engine, DrawTarget& target, const PaintStyle& style = {});

// The text a label shows: its display text, else its text (legacy Khmer converted to Unicode).
// The reference is good until the label changes or another legacy text is converted.
const std::string& LabelDisplayText(const Label& label);

// A target that keeps the calls, for tests.
class RecordingTarget : public DrawTarget {
  public:
    struct Call {
        enum class Kind {
            Clear,
            Rect,
            RoundedRect,
            Circle,
            Ring,
            Star,
            Picture,
            Text,
            PushClip,
            PopClip
        };
        Kind kind = Kind::Clear;
        DrawBox box;
        Color color;
        float fill = 1;
        Color outside;         // Clear
        Corners corners;       // RoundedRect
        float thickness = 0;   // Ring
        float innerRatio = 0;  // Star
        std::string text;
        TextStyle style;
        std::string object;  // path of the object being painted
        const GameObject* source = nullptr;
    };

    std::vector<Call> calls;
    // The last call made while painting the object at `path` (a path as GameObject::Path gives).
    const Call* Find(std::string_view path) const;
    const Call* Find(const GameObject* object) const;

    void BeginObject(const GameObject& object) override;
    void Clear(Color color, Color outside) override;
    void FillRect(const DrawBox& box, Color color) override;
    void FillRoundedRect(const DrawBox& box, Color color, const Corners& corners) override;
    void FillCircle(const DrawBox& box, Color color, float sweep) override;
    void FillRing(const DrawBox& box, Color color, float thickness, float sweep) override;
    void FillStar(const DrawBox& box, Color color, float innerRatio) override;
    void DrawPicture(const Picture& picture, const DrawBox& box, Color tint, float fillX) override;
    void DrawText(std::string_view utf8, const TextStyle& style, const DrawBox& box,
                  Color color) override;
    void PushClip(const DrawBox& box) override;
    void PopClip() override;

  private:
    void Add(Call::Kind kind, const DrawBox& box, Color color, float fill = 1);
    std::string object_;
    const GameObject* source_ = nullptr;
};

}  // namespace platform
