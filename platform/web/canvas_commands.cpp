/*
 * Records drawing calls as a stream of words for the page to replay, turning layout units into
 * output pixels on the way. SetOutputSize has to come first, since its letterbox scales the boxes,
 * font sizes and clips. BeginFrame empties the word and text buffers but leaves the clip stack and
 * the id maps alone: Clear resets the clips, while ids carry over to later frames. A recorded
 * frame must therefore be replayed, because later ones rely on its definitions.
 */
#include "platform/web/canvas_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/image/picture.h"

namespace platform {
namespace {

// The page keeps a text or a picture for each id: past these many the ids start over, so a long
// run through many words does not keep every word it ever showed.
constexpr std::size_t MAX_TEXTS = 4096;
constexpr std::size_t MAX_PICTURES = 256;

// Clamping comes first so an out-of-range channel cannot spill into its neighbours when Rgba packs
// them; 0.5 gives 127.5, which rounds to 128.
std::uint32_t Byte(float v) {
    return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255));
}

}  // namespace

void CommandCanvas::SetOutputSize(int width, int height) {
    box_ = Letterbox::Fit(width, height);
}

void CommandCanvas::BeginFrame() {
    words_.clear();
    textBlock_.clear();
}

void CommandCanvas::Float(float v) {
    std::uint32_t bits = 0;
    // Copies the bit pattern rather than converting the value: 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &v, sizeof bits);
    words_.push_back(bits);
}

void CommandCanvas::Rgba(Color c) {
    // Opaque red (1, 0, 0, 1) packs to 0xFF0000FF.
    words_.push_back(Byte(c.r) | Byte(c.g) << 8 | Byte(c.b) << 16 | Byte(c.a) << 24);
}

void CommandCanvas::Box(const DrawBox& box) {
    Vec2 c = box_.ToPixels(box.center);
    Float(c.x);
    Float(c.y);
    // Sizes take the letterbox's scale but not its offset, which only the centre needs.
    Float(box.size.x * box_.scale);
    Float(box.size.y * box_.scale);
    Float(box.scale);
    Float(box.rotation);
}

// Runs before a new definition is written, so ForgetAll cannot wipe the id about to be handed out.
// One full map empties both, as the command drops texts and pictures together. nextId_ keeps
// counting, so new definitions take fresh numbers.
void CommandCanvas::ForgetIfFull() {
    if (texts_.size() < MAX_TEXTS && pictures_.size() < MAX_PICTURES) return;
    texts_.clear();
    pictures_.clear();
    Op(CanvasOp::ForgetAll);
}

std::uint32_t CommandCanvas::TextId(std::string_view utf8) {
    if (auto it = texts_.find(utf8); it != texts_.end()) return it->second;
    ForgetIfFull();
    std::uint32_t id = nextId_++;
    texts_.emplace(std::string(utf8), id);
    Op(CanvasOp::DefineText);
    Int(id);
    // The offset is read before the append: with "abc" already in the block, "hi" gets offset 3
    // and length 2.
    Int(static_cast<std::uint32_t>(textBlock_.size()));
    Int(static_cast<std::uint32_t>(utf8.size()));
    textBlock_.append(utf8);
    return id;
}

std::uint32_t CommandCanvas::PictureId(const Picture& picture) {
    // Real ids begin at 1, which leaves 0 free to tell DrawPicture to skip the picture.
    if (!IsWellFormed(picture)) return 0;
    auto key = std::make_pair(&picture, PixelSample(picture));
    if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
    ForgetIfFull();
    std::uint32_t id = nextId_++;
    pictures_[key] = id;
    // The pixels are read during the frame's call, while the picture is still alive.
    Op(CanvasOp::DefinePicture);
    Int(id);
    Int(static_cast<std::uint32_t>(picture.width));
    Int(static_cast<std::uint32_t>(picture.height));
    Int(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(picture.rgba.data())));
    return id;
}

void CommandCanvas::Clear(Color color, Color outside) {
    // Drops clips left over from the previous frame, so the canvas's own rectangle is again the
    // bottom of the stack.
    clips_.clear();
    clips_.push_back({static_cast<int>(box_.left), static_cast<int>(box_.top),
                      static_cast<int>(std::lround(box_.width)),
                      static_cast<int>(std::lround(box_.height))});
    Op(CanvasOp::Clear);
    // Both colours are forced opaque, whatever alpha the caller passed.
    Rgba({outside.r, outside.g, outside.b, 1});
    Rgba({color.r, color.g, color.b, 1});
    const PixelRect& r = clips_.back();
    Float(static_cast<float>(r.x));
    Float(static_cast<float>(r.y));
    Float(static_cast<float>(r.w));
    Float(static_cast<float>(r.h));
}

void CommandCanvas::FillRect(const DrawBox& box, Color color) {
    if (color.a <= 0) return;
    Op(CanvasOp::Rect);
    Box(box);
    Rgba(color);
}

void CommandCanvas::FillRoundedRect(const DrawBox& box, Color color, const Corners& corners) {
    if (color.a <= 0) return;
    // As the window's canvas: the corner is measured at the box's size in pixels.
    float w = box.size.x * box_.scale, h = box.size.y * box_.scale;
    Op(CanvasOp::RoundedRect);
    Box(box);
    Rgba(color);
    // The smaller of the two limits wins: for a 200 by 100 pixel box, fraction 0.5, maxRadius 20
    // and scale 2, that is min(50, 40) = 40.
    Float(std::max(0.0f,
                   std::min(std::min(w, h) * corners.fraction, corners.maxRadius * box_.scale)));
}

void CommandCanvas::FillCircle(const DrawBox& box, Color color, float sweep) {
    if (color.a <= 0 || sweep <= 0) return;
    Op(CanvasOp::Circle);
    Box(box);
    Rgba(color);
    Float(Clamp01(sweep));
}

void CommandCanvas::FillRing(const DrawBox& box, Color color, float thickness, float sweep) {
    if (color.a <= 0 || sweep <= 0) return;
    Op(CanvasOp::Ring);
    Box(box);
    Rgba(color);
    Float(thickness);
    Float(Clamp01(sweep));
}

void CommandCanvas::FillStar(const DrawBox& box, Color color, float innerRatio) {
    if (color.a <= 0) return;
    Op(CanvasOp::Star);
    Box(box);
    Rgba(color);
    Float(innerRatio);
}

void CommandCanvas::DrawPicture(const Picture& picture, const DrawBox& box, Color tint,
                                float fillX) {
    if (tint.a <= 0 || fillX <= 0) return;
    // The id is fetched before the opcode is written, because PictureId may emit ForgetAll and
    // DefinePicture, which would otherwise land in the middle of this command.
    std::uint32_t id = PictureId(picture);
    if (id == 0) return;
    Op(CanvasOp::Picture);
    Box(box);
    Rgba(tint);
    Int(id);
    Float(std::min(fillX, 1.0f));
}

void CommandCanvas::DrawText(std::string_view utf8, const TextStyle& style, const DrawBox& box,
                             Color color) {
    if (color.a <= 0 || utf8.empty()) return;
    // The same pixel size and wrap width as the window's text (whole pixels).
    int px = std::min(static_cast<int>(std::lround(style.size * box_.scale)), 1000);
    // The wrap width is cut to whole pixels while the font size above is rounded: 150.7 becomes
    // 150.
    int maxWidth = static_cast<int>(box.size.x * box_.scale);
    // Text that rounds to zero pixels leaves before TextId, so it takes up no id.
    if (px <= 0) return;
    std::uint32_t id = TextId(utf8);
    std::uint32_t align = style.align == TextAlign::Left    ? 0
                          : style.align == TextAlign::Right ? 2
                                                            : 1;
    // Centred text that wraps and shrinks to fit gives 1 | 4 | 8 = 13.
    std::uint32_t flags = align | (style.wrap ? 4u : 0u) | (style.shrinkToFit ? 8u : 0u);
    Op(CanvasOp::Text);
    Box(box);
    Rgba(color);
    Int(static_cast<std::uint32_t>(style.font));
    Int(static_cast<std::uint32_t>(px));
    Int(static_cast<std::uint32_t>(std::max(maxWidth, 0)));
    Int(flags);
    Int(id);
}

void CommandCanvas::PushClip(const DrawBox& box) {
    // Cutting against the innermost clip makes the top of the stack the whole effective clip, so a
    // nested push needs to look at that one entry only.
    PixelRect r = ClipPixels(box_, box, clips_.empty() ? nullptr : &clips_.back());
    clips_.push_back(r);
    Op(CanvasOp::PushClip);
    Float(static_cast<float>(r.x));
    Float(static_cast<float>(r.y));
    Float(static_cast<float>(r.w));
    Float(static_cast<float>(r.h));
}

void CommandCanvas::PopClip() {
    // The canvas's own clip (from Clear) is never popped, as on the window.
    if (clips_.size() <= 1) return;
    // Removed and recorded together, so a surplus PopClip emits nothing and the page's clip stack
    // stays in step.
    clips_.pop_back();
    Op(CanvasOp::PopClip);
}

}  // namespace platform
