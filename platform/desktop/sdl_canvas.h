#pragma once
// The drawing calls on an SDL renderer. The canvas (platform/ui/canvas.h) is scaled uniformly
// into the output and centred (bars where the shapes differ). Shapes are rasterised once per
// pixel size and look with anti-aliased edges and kept as textures, as are pictures and text; a
// frame then only copies textures. It decides nothing of the look: every size, ratio and colour
// comes in the call.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/desktop/text_cache.h"
#include "platform/image/picture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/painter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class SdlCanvas : public DrawTarget {
  public:
    // A shape's look as the call gave it, in pixels where it is a length (the parts that do not
    // apply to a shape's kind stay 0, so they do not split its cache entry).
    struct ShapeParams {
        float cornerFraction = 0, maxCornerPixels = 0;
        float ringThickness = 0;
        float starInnerRatio = 0;
    };

    SdlCanvas(SDL_Renderer* renderer, FontFiles fonts);
    ~SdlCanvas() override;

    // Called when the output size changes (and before the first frame).
    void SetOutputSize(int width, int height);
    const Letterbox& letterbox() const { return box_; }
    TextCache& text() { return text_; }

    std::uint64_t texturesCreated() const { return texturesCreated_ + text_.texturesCreated(); }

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
    enum class ShapeKind { Rect, RoundedRect, Circle, Ring, Star };
    SDL_Texture* ShapeTexture(ShapeKind kind, int w, int h, Color color, const ShapeParams& params);
    SDL_Texture* PictureTexture(const Picture& picture);
    void DrawShape(ShapeKind kind, const DrawBox& box, Color color, float sweep,
                   const ShapeParams& params);
    // Copies `texture` (w × h pixels) over the box, tinted; `sweep` < 1 keeps a clockwise sector.
    void Blit(SDL_Texture* texture, int w, int h, const DrawBox& box, Color color, float sweep,
              float fillX = 1);
    void ApplyClip();
    // Whether the box (unrotated) covers the whole canvas area.
    bool Covers(const DrawBox& box) const;

    SDL_Renderer* renderer_;
    TextCache text_;
    Letterbox box_;
    std::map<std::tuple<int, int, int, std::uint32_t, float, float, float, float>, SDL_Texture*>
        shapes_;
    // By address and a sample of the pixels, so a new picture at a freed one's address is not
    // mistaken for it.
    std::map<std::pair<const Picture*, std::uint64_t>, SDL_Texture*> pictures_;
    std::vector<PixelRect> clips_;
    std::uint64_t texturesCreated_ = 0;
    // The canvas is all this opaque colour (as OpaqueBytes) and nothing else yet; 0: not known.
    std::uint32_t plainCanvas_ = 0;
};

}  // namespace platform
