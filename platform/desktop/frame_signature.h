#pragma once
// The drawing calls of one frame reduced to a run of numbers, so a window can tell a frame that
// looks as the last from one that changed without drawing either: the host paints into this
// first and draws on the screen only when the signature differs (an idle menu then costs a walk
// over the UI tree, not a raster of the whole canvas).
//
//     FrameSignature now;
//     PaintUi(engine, now, style);
//     if (now.words() != last.words()) { PaintUi(engine, screen, style); last = now; }
//
// Every argument of every call goes in (colours, boxes, corner parts, text and its style); a
// picture goes in by its address and size, as the screen's texture cache keys it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/painter.h"

namespace platform {

class FrameSignature : public DrawTarget {
  public:
    const std::vector<std::uint32_t>& words() const { return words_; }
    void Reset() { words_.clear(); }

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
    void Op(std::uint32_t op) { words_.push_back(op); }
    void Add(float value);
    void Add(const DrawBox& box);
    void Add(Color color);

    std::vector<std::uint32_t> words_;
};

}  // namespace platform
