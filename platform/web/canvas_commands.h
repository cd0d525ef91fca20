#pragma once
// The drawing calls of one frame as a command buffer for the page's <canvas>: the calls are
// turned into pixel boxes here (the same letterbox and the same roundings as the window's SDL
// canvas), and canvas_draw.js executes the buffer with Canvas 2D in one call per frame.
//
//     CommandCanvas canvas;
//     canvas.SetOutputSize(1082, 2402);
//     canvas.BeginFrame();
//     PaintUi(engine, canvas, style);
//     DrawOnPage(canvas.words(), canvas.text());   // one crossing into JavaScript
//
// The buffer is a run of 32-bit words: each command is its opcode and a fixed number of words
// (floats as their bits, colours as RGBA bytes, R in the low byte). A box is six words: centre x
// and y and width and height in output pixels (the size before the box's scale), the box's
// scale and its rotation in degrees counter-clockwise. Texts and pictures cross once: a text is
// defined by an id and its UTF-8 bytes (in the frame's text block) the first time it is drawn,
// a picture by an id and its pixels' address; later frames name the id only.
//
//   Clear        outside colour, canvas colour, the canvas's rectangle in pixels (4 floats)
//   Rect         box, colour
//   RoundedRect  box, colour, corner radius in pixels at the box's size
//   Circle       box, colour, sweep
//   Ring         box, colour, thickness (of the outer radius), sweep
//   Star         box, colour, inner ratio
//   Picture      box, tint, picture id, fillX
//   Text         box, colour, font role, pixel size, wrap width in pixels (0: no wrapping),
//                flags (align 0 left / 1 centre / 2 right | 4 wrap | 8 shrink to fit), text id
//   PushClip     x, y, width, height in whole pixels (already cut to the enclosing clip)
//   PopClip
//   DefineText   text id, byte offset in the frame's text block, byte length
//   DefinePicture picture id, width, height, address of its RGBA bytes
//   ForgetAll    (texts and pictures defined so far are dropped: the ids start over)

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/painter.h"

namespace platform {

enum class CanvasOp : std::uint32_t {
    Clear = 1,
    Rect,
    RoundedRect,
    Circle,
    Ring,
    Star,
    Picture,
    Text,
    PushClip,
    PopClip,
    DefineText,
    DefinePicture,
    ForgetAll,
};

class CommandCanvas : public DrawTarget {
  public:
    // Called when the output size changes (and before the first frame).
    void SetOutputSize(int width, int height);
    const Letterbox& letterbox() const { return box_; }

    // Starts a new buffer (a Clear call starts a frame too, on the window's canvas as here).
    void BeginFrame();
    const std::vector<std::uint32_t>& words() const { return words_; }
    const std::string& text() const { return textBlock_; }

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
    void Op(CanvasOp op) { words_.push_back(static_cast<std::uint32_t>(op)); }
    void Float(float v);
    void Int(std::uint32_t v) { words_.push_back(v); }
    void Rgba(Color c);
    void Box(const DrawBox& box);
    std::uint32_t TextId(std::string_view utf8);
    std::uint32_t PictureId(const Picture& picture);
    void ForgetIfFull();

    Letterbox box_;
    std::vector<std::uint32_t> words_;
    std::string textBlock_;
    std::vector<PixelRect> clips_;
    std::map<std::string, std::uint32_t, std::less<>> texts_;
    // By address and a sample of the pixels, so a new picture at a freed one's address is not
    // mistaken for it (as the window's canvas keeps them).
    std::map<std::pair<const Picture*, std::uint64_t>, std::uint32_t> pictures_;
    std::uint32_t nextId_ = 1;
};

}  // namespace platform
