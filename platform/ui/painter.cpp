/*
 * Walks the object tree from each root, parents before children, and turns every active object
 * into calls on a DrawTarget. On the way down, Paint carries the combined tween of the parents as
 * a Similarity, so a playing animation moves the whole subtree while the objects' own transforms
 * stay untouched. Each object draws its focus ring, image and label in that order, then its
 * children. RecordingTarget is a target that stores those calls in a list, which Find searches.
 */
#include "platform/ui/painter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/image/picture.h"
#include "platform/text/legacy_khmer.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"

namespace platform {

PixelRect ClipPixels(const Letterbox& letterbox, const DrawBox& clip, const PixelRect* inside) {
    Vec2 c = letterbox.ToPixels(clip.center);
    // The box's scale and the letterbox's both count: 200 units at box scale 1.5 and letterbox
    // scale 0.5 make 150 pixels, a half width of 75.
    float hw = clip.size.x * clip.scale * letterbox.scale / 2,
          hh = clip.size.y * clip.scale * letterbox.scale / 2;
    PixelRect r{static_cast<int>(std::floor(c.x - hw)), static_cast<int>(std::floor(c.y - hh)),
                static_cast<int>(std::ceil(2 * hw)), static_cast<int>(std::ceil(2 * hh))};
    if (inside) {
        const PixelRect& o = *inside;
        int x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        int x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
        // Rectangles that do not meet would give a negative size: spans 0 to 100 and 150 to 200
        // give 100 - 150, which becomes 0.
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    return r;
}
namespace {

constexpr float PI = 3.14159265358979f;

// p' = scale · R(rotation) · p + offset: the tweens of an object and its parents, applied to
// everything below them.
struct Similarity {
    float scale = 1;
    float rotation = 0;  // degrees, counter-clockwise
    Vec2 offset;

    Vec2 Apply(Vec2 p) const {
        float r = rotation * PI / 180;
        float c = std::cos(r), s = std::sin(r);
        return {scale * (c * p.x - s * p.y) + offset.x, scale * (s * p.x + c * p.y) + offset.y};
    }
    // this ∘ inner
    Similarity Then(const Similarity& inner) const {
        Similarity out;
        out.scale = scale * inner.scale;
        out.rotation = rotation + inner.rotation;
        // The inner offset is scaled and turned by the outer tween too: under an outer scale of 2,
        // an inner shift of 10 moves things by 20.
        Vec2 t = Apply(inner.offset);
        out.offset = t;
        return out;
    }
};

// The clip's tween about the object's centre `c`.
Similarity Tween(const Animation& a, Vec2 c) {
    Similarity t;
    t.scale = a.visualScale();
    t.rotation = a.visualRotation();
    // Scale and rotation act about the canvas origin, so the offset must bring the centre back.
    // With c at (100, 0) and scale 2, rc is (200, 0) and the offset -100, which leaves c in place;
    // the animation's own x shift is added to that.
    Similarity rotateScale{t.scale, t.rotation, {}};
    Vec2 rc = rotateScale.Apply(c);
    t.offset = {c.x - rc.x + a.visualOffsetX(), c.y - rc.y};
    return t;
}

// Sums the layout rotation of the object and all its parents. Tween rotation is separate and comes
// from the Similarity.
float RotationOf(const GameObject& o) {
    float r = 0;
    for (const GameObject* p = &o; p; p = p->parent()) r += p->transform().rotationZ;
    return r;
}

const std::string& Converted(const std::string& legacy) {
    // Labels keep their text for many frames: convert each text once.
    static std::unordered_map<std::string, std::string> cache;
    // Emptying the whole cache bounds its memory when texts keep changing. It also ends the life
    // of references returned earlier, so use the result before converting another text.
    if (cache.size() > 4096) cache.clear();
    auto it = cache.find(legacy);
    if (it == cache.end()) it = cache.emplace(legacy, text::LegacyKhmerToUnicode(legacy)).first;
    return it->second;
}

std::optional<Color> UniformColor(const Picture& p) {
    constexpr int MAX_PIXELS = 256;  // only small swatches are looked at
    if (!IsWellFormed(p) || p.width * p.height > MAX_PIXELS) return std::nullopt;
    // Compares each byte with the same channel of the first pixel, so a difference in alpha alone
    // also makes the picture not uniform.
    for (std::size_t i = 4; i < p.rgba.size(); ++i)
        if (p.rgba[i] != p.rgba[i % 4]) return std::nullopt;
    return Color::FromBytes(p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]);
}

class Painter {
  public:
    Painter(const Engine& engine, DrawTarget& target, const PaintStyle& style)
        : target_(target), style_(style) {
        // The ring shows what Enter presses: nothing while the selection cannot be pressed.
        if (EventSystem* es = EventSystem::current(); es && style.showFocus)
            if (GameObject* selected = es->currentSelectedGameObject();
                selected && ui::CanBePressed(engine, *selected))
                focused_ = selected;
    }

    // An inactive or destroyed object returns before its children are visited, which hides
    // everything below it.
    void Paint(const GameObject& o, const Similarity& parent) {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        Vec3 p = o.position();
        Vec2 center{p.x, p.y};
        Similarity m = parent;
        if (auto* a = o.GetComponent<Animation>(); a && a->isPlaying())
            m = parent.Then(Tween(*a, center));

        Vec3 s = o.lossyScale();
        DrawBox box;
        box.center = m.Apply(center);
        // The size leaves out the tween's scale, which travels in box.scale; multiplying it in
        // here as well would apply it twice.
        box.size = {std::fabs(o.transform().size.x * s.x), std::fabs(o.transform().size.y * s.y)};
        box.scale = m.scale;
        box.rotation = m.rotation + RotationOf(o);

        // Must come before the object's drawing calls, since a target may file them under the
        // object named last, as RecordingTarget does.
        target_.BeginObject(o);
        // The ring is a larger filled shape drawn first, so the image on top leaves only its
        // margin showing.
        if (&o == focused_ && o.GetComponent<Button>()) {
            DrawBox ring = box;
            ring.size = {box.size.x + 2 * style_.focusMargin, box.size.y + 2 * style_.focusMargin};
            target_.FillRoundedRect(ring, style_.focus, style_.shapes.corners);
        }
        if (auto* image = o.GetComponent<Image>(); image && image->enabled())
            DrawImage(*image, box);
        if (auto* label = o.GetComponent<Label>(); label && label->enabled())
            DrawLabel(*label, box);

        auto* scroll = o.GetComponent<ScrollRect>();
        bool clip = scroll && scroll->enabled();
        // Pushed after the object's own image and label, so only the children are clipped to its
        // box. Each push needs its pop, or later siblings would be clipped as well.
        if (clip) target_.PushClip(box);
        for (GameObject* child : o.Children()) Paint(*child, m);
        if (clip) target_.PopClip();
    }

  private:
    void DrawImage(const Image& image, DrawBox box) {
        // A fully transparent image draws nothing, yet it can still be a raycast target, because
        // Raycast does not look at colour.
        if (image.color.a <= 0) return;
        float fill = image.fillAmount();
        if (fill <= 0) return;
        Color color = image.color;
        if (image.sprite) {
            // A picture of one colour over a shape is that shape in that colour (menus tint
            // such pictures); any other picture is drawn as it is.
            std::optional<Color> solid = UniformColor(*image.sprite);
            if (!solid || image.shape == Image::Shape::Rect) {
                target_.DrawPicture(*image.sprite, box, image.color, fill);
                return;
            }
            // The tint multiplies the swatch channel by channel: 0.5 over 0.8 gives 0.4.
            color = {color.r * solid->r, color.g * solid->g, color.b * solid->b,
                     color.a * solid->a};
        }
        auto keepLeft = [&] {
            // The horizontal fill keeps the left part, measured along the box's own x axis.
            if (fill >= 1) return;
            // The centre moves left by half of what is cut off. A box 200 wide at fill 0.25 and
            // scale 1 shifts by 75 and becomes 50 wide, so its left edge stays at -100 from the
            // old centre.
            float cut = box.size.x * (1 - fill) / 2 * box.scale;
            float r = box.rotation * PI / 180;
            box.center.x -= cut * std::cos(r);
            box.center.y -= cut * std::sin(r);
            box.size.x *= fill;
        };
        switch (image.shape) {
            case Image::Shape::Rect:
                keepLeft();
                target_.FillRect(box, color);
                break;
            case Image::Shape::RoundedRect:
                keepLeft();
                target_.FillRoundedRect(box, color, style_.shapes.corners);
                break;
            case Image::Shape::Circle:
                // Circles and rings pass the fill on as a sweep instead of narrowing the box.
                target_.FillCircle(box, color, fill);
                break;
            case Image::Shape::Ring:
                target_.FillRing(box, color, style_.shapes.ringThickness, fill);
                break;
            case Image::Shape::Star:
                target_.FillStar(box, color, style_.shapes.starInnerRatio);
                break;
        }
    }

    void DrawLabel(const Label& label, const DrawBox& box) {
        if (label.color.a <= 0) return;
        const std::string& text = LabelDisplayText(label);
        if (text.empty()) return;
        // The font follows the object's layout scale, so 48 at scale 0.5 becomes 24. The tween's
        // scale is left to box.scale.
        TextStyle style{label.font, label.fontSize * std::fabs(label.gameObject()->lossyScale().y),
                        label.align, label.wrap, label.shrinkToFit};
        target_.DrawText(text, style, box, label.color);
    }

    DrawTarget& target_;
    const PaintStyle& style_;
    const GameObject* focused_ = nullptr;
};

}  // namespace

// The reference points into the label or the conversion cache, so copy the text to keep it longer.
const std::string& LabelDisplayText(const Label& label) {
    if (!label.displayText.empty()) return label.displayText;
    if (label.font == FontRole::LegacyKhmer) return Converted(label.text());
    return label.text();
}

void PaintUi(const Engine& engine, DrawTarget& target, const PaintStyle& style) {
    target.Clear(style.clear, style.letterbox);
    // The focused object is settled once here, before any drawing, and holds for the whole paint.
    Painter painter(engine, target, style);
    for (GameObject* root : engine.Roots()) painter.Paint(*root, {});
}

// ---- the recording target -----------------------------------------------------------------------

const RecordingTarget::Call* RecordingTarget::Find(std::string_view path) const {
    // Searches backwards, so an object with both an image and a label yields its label, the call
    // made last.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->object == path) return &*it;
    return nullptr;
}

const RecordingTarget::Call* RecordingTarget::Find(const GameObject* object) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->source == object) return &*it;
    return nullptr;
}

void RecordingTarget::BeginObject(const GameObject& object) {
    object_ = object.Path();
    // The pointer serves only for comparing identity in Find; the path is kept as text beside it.
    source_ = &object;
}

void RecordingTarget::Add(Call::Kind kind, const DrawBox& box, Color color, float fill) {
    Call c;
    c.kind = kind;
    c.box = box;
    c.color = color;
    c.fill = fill;
    c.object = object_;
    c.source = source_;
    calls.push_back(std::move(c));
}

void RecordingTarget::Clear(Color color, Color outside) {
    calls.clear();
    Add(Call::Kind::Clear, {}, color);
    // Add stores the fields the calls share; extras go on the entry just appended, so this must
    // follow Add directly.
    calls.back().outside = outside;
}
void RecordingTarget::FillRect(const DrawBox& box, Color color) {
    Add(Call::Kind::Rect, box, color);
}
void RecordingTarget::FillRoundedRect(const DrawBox& box, Color color, const Corners& corners) {
    Add(Call::Kind::RoundedRect, box, color);
    calls.back().corners = corners;
}
void RecordingTarget::FillCircle(const DrawBox& box, Color color, float sweep) {
    Add(Call::Kind::Circle, box, color, sweep);
}
void RecordingTarget::FillRing(const DrawBox& box, Color color, float thickness, float sweep) {
    Add(Call::Kind::Ring, box, color, sweep);
    calls.back().thickness = thickness;
}
void RecordingTarget::FillStar(const DrawBox& box, Color color, float innerRatio) {
    Add(Call::Kind::Star, box, color);
    calls.back().innerRatio = innerRatio;
}
void RecordingTarget::DrawPicture(const Picture&, const DrawBox& box, Color tint, float fillX) {
    Add(Call::Kind::Picture, box, tint, fillX);
}
void RecordingTarget::DrawText(std::string_view utf8, const TextStyle& style, const DrawBox& box,
                               Color color) {
    Add(Call::Kind::Text, box, color);
    // Copied into a string of its own, because the view may not outlive the call.
    calls.back().text = std::string(utf8);
    calls.back().style = style;
}
void RecordingTarget::PushClip(const DrawBox& box) {
    Add(Call::Kind::PushClip, box, {});
}
void RecordingTarget::PopClip() {
    Add(Call::Kind::PopClip, {}, {});
}

}  // namespace platform
