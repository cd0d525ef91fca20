#include "platform/desktop/sdl_canvas.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {
namespace {

constexpr float PI = 3.14159265358979f;
constexpr int MAX_SHAPE_PIXELS = 4096;
// A cache past this many shapes starts over: sizes only change with the window.
constexpr std::size_t MAX_SHAPES = 1024;
// Baked alpha of turning shapes: its steps, and the steps of their texture sizes in pixels.
constexpr float ALPHA_STEPS = 16;
constexpr int SIZE_STEP = 8;

Uint8 Byte(float v);

// An opaque colour as non-zero bytes (0: none), for "the canvas is plain this colour".
std::uint32_t OpaqueBytes(Color c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(Byte(c.r)) << 16) |
           (static_cast<std::uint32_t>(Byte(c.g)) << 8) | Byte(c.b);
}

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255));
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Projects the point on the line through a and b and clamps the position t to the segment, so
// beyond an end the distance is to that end point. The points a and b must differ, or the division
// is by zero.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0f, 1.0f);
    return Length(px - (ax + t * dx), py - (ay + t * dy));
}

// Signed distance in pixels from the shape's edge (negative inside) of the pixel centre x, y.
struct ShapeField {
    int kind;  // SdlCanvas::ShapeKind as int
    float w, h;
    // Ten corners as x, y pairs: corner i is at 2 * i and 2 * i + 1.
    std::array<float, 20> star{};

    float radius;     // of a rounded rectangle's corners
    float thickness;  // of a ring's band, as a part of its radius

    ShapeField(int k, int width, int height, const SdlCanvas::ShapeParams& p)
        : kind(k),
          w(static_cast<float>(width)),
          h(static_cast<float>(height)),
          radius(std::min(std::min(w, h) * p.cornerFraction, p.maxCornerPixels)),
          thickness(p.ringThickness) {
        float r = std::min(w, h) / 2, inner = r * p.starInnerRatio;
        for (int i = 0; i < 10; ++i) {
            float a = PI / 2 + i * PI / 5;
            float rr = i % 2 ? inner : r;
            star[2 * i] = w / 2 + rr * std::cos(a);
            star[2 * i + 1] = h / 2 - rr * std::sin(a);
        }
    }

    float Distance(float x, float y) const {
        float cx = x - w / 2, cy = y - h / 2;
        switch (kind) {
            case 1: {  // rounded rectangle
                float qx = std::fabs(cx) - (w / 2 - radius), qy = std::fabs(cy) - (h / 2 - radius);
                return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                       std::min(std::max(qx, qy), 0.0f) - radius;
            }
            case 2: {  // circle (an ellipse in a box that is not square)
                float a = w / 2, b = h / 2;
                return (Length(cx / a, cy / b) - 1) * std::min(a, b);
            }
            case 3: {  // ring
                float r = std::min(w, h) / 2, band = r * thickness;
                return std::fabs(Length(cx, cy) - (r - band / 2)) - band / 2;
            }
            case 4: {  // five-pointed star
                float d = 1e9f;
                for (int i = 0, j = 9; i < 10; j = i++)
                    d = std::min(d, SegmentDistance(x, y, star[2 * i], star[2 * i + 1], star[2 * j],
                                                    star[2 * j + 1]));
                return InsideStar(x, y) ? -d : d;
            }
            default:
                return -1;
        }
    }

    // Where the star's edges cross the row at height y (the even-odd rule: a point is inside
    // when an odd number of them lie to its right).
    int RowCrossings(float y, std::array<float, 10>& xs) const {
        int n = 0;
        for (int i = 0, j = 9; i < 10; j = i++) {
            float xi = star[2 * i], yi = star[2 * i + 1], xj = star[2 * j], yj = star[2 * j + 1];
            // Comparing both ends with the same strict test counts a corner lying exactly on the
            // row once, not twice. It also skips horizontal edges, which would divide by zero.
            if ((yi > y) != (yj > y)) xs[n++] = (xj - xi) * (y - yi) / (yj - yi) + xi;
        }
        return n;
    }
    // Only the first n entries of xs are read, and they need not be sorted, since each crossing to
    // the right just flips the answer.
    static bool Inside(float x, const std::array<float, 10>& xs, int n) {
        bool inside = false;
        for (int k = 0; k < n; ++k)
            if (x < xs[k]) inside = !inside;
        return inside;
    }
    bool InsideStar(float x, float y) const {
        std::array<float, 10> xs;
        int n = RowCrossings(y, xs);
        return Inside(x, xs, n);
    }

    // For the star: a lower bound of the distance from the edge (the distance to the nearest
    // of the lines its edges lie on), in double so that it is well inside its error margin.
    void PrepareBound() {
        for (int i = 0, j = 9; i < 10; j = i++) {
            double xi = star[2 * i], yi = star[2 * i + 1], xj = star[2 * j], yj = star[2 * j + 1];
            double nx = yj - yi, ny = xi - xj, len = std::sqrt(nx * nx + ny * ny);
            // A unit normal and the line's offset along it, so that l[0] * x + l[1] * y - l[2] is
            // the signed distance to the line.
            line[i] = {nx / len, ny / len, (nx * xi + ny * yi) / len};
        }
    }
    // Needs PrepareBound first. With the zeroes that `line` starts with, it returns 0 and rules
    // nothing out.
    double Bound(double x, double y) const {
        double d = 1e300;
        for (const auto& l : line) d = std::min(d, std::fabs(l[0] * x + l[1] * y - l[2]));
        return d;
    }
    std::array<std::array<double, 3>, 10> line{};
};

// The alpha byte of a pixel at signed distance `d` from the edge: the same as
// Byte(Clamp01(0.5f - d)), without the call to lround (exact: a float below 256 plus a half is
// exact in double).
Uint32 EdgeAlpha(float d) {
    // The edge is blended over one pixel: d = -0.5 gives 255, d = 0 gives 128 and d = 0.5 gives 0.
    float a = Clamp01(0.5f - d) * 255;
    return static_cast<Uint32>(std::floor(static_cast<double>(a) + 0.5));
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, FontFiles fonts)
    : renderer_(renderer), text_(renderer, std::move(fonts)) {
    int w = static_cast<int>(CANVAS_WIDTH / 2), h = static_cast<int>(CANVAS_HEIGHT / 2);
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SetOutputSize(w, h);
}

// The renderer must still exist here: SDL_DestroyRenderer frees its textures itself, which would
// leave these pointers dangling.
SdlCanvas::~SdlCanvas() {
    for (auto& [key, t] : shapes_) SDL_DestroyTexture(t);
    for (auto& [key, t] : pictures_) SDL_DestroyTexture(t);
}

void SdlCanvas::SetOutputSize(int width, int height) {
    Letterbox fitted = Letterbox::Fit(width, height);
    // A resize that only widens the bars keeps the scale and therefore the caches. Pictures are
    // kept in either case, since their textures have the picture's own size.
    if (fitted.scale != box_.scale) {
        // Text and shapes are made at pixel size.
        text_.Clear();
        for (auto& [key, t] : shapes_) SDL_DestroyTexture(t);
        shapes_.clear();
    }
    box_ = fitted;
}

void SdlCanvas::Clear(Color color, Color outside) {
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    const PixelRect canvas{static_cast<int>(box_.left), static_cast<int>(box_.top),
                           static_cast<int>(std::lround(box_.width)),
                           static_cast<int>(std::lround(box_.height))};
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Without bars (the output has the canvas's shape) one fill makes the whole picture.
    const bool bars = canvas.x > 0 || canvas.y > 0 || canvas.w < ow || canvas.h < oh;
    const Color first = bars ? outside : color;
    SDL_SetRenderDrawColor(renderer_, Byte(first.r), Byte(first.g), Byte(first.b), 255);
    SDL_RenderClear(renderer_);
    clips_.push_back(canvas);
    ApplyClip();
    if (bars) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), 255);
        SDL_RenderFillRect(renderer_, nullptr);
    }
    plainCanvas_ = OpaqueBytes(color);
}

void SdlCanvas::ApplyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const PixelRect& c = clips_.back();
    SDL_Rect r{c.x, c.y, std::max(c.w, 0), std::max(c.h, 0)};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlCanvas::PushClip(const DrawBox& box) {
    PixelRect r = ClipPixels(box_, box, clips_.empty() ? nullptr : &clips_.back());
    clips_.push_back(r);
    ApplyClip();
}

void SdlCanvas::PopClip() {
    // The last entry stays, so one pop too many cannot remove the canvas clip.
    if (clips_.size() > 1) clips_.pop_back();
    ApplyClip();
}

SDL_Texture* SdlCanvas::ShapeTexture(ShapeKind kind, int w, int h, Color color,
                                     const ShapeParams& params) {
    w = std::clamp(w, 1, MAX_SHAPE_PIXELS);
    h = std::clamp(h, 1, MAX_SHAPE_PIXELS);
    const Uint32 rgb = (static_cast<Uint32>(Byte(color.r)) << 16) |
                       (static_cast<Uint32>(Byte(color.g)) << 8) | Byte(color.b);
    // The colour's alpha is in the pixels (255: the shape's edges only).
    const Uint32 opacity = Byte(color.a);
    auto key =
        std::make_tuple(static_cast<int>(kind), w, h, rgb | (opacity << 24), params.cornerFraction,
                        params.maxCornerPixels, params.ringThickness, params.starInnerRatio);
    if (auto it = shapes_.find(key); it != shapes_.end()) return it->second;
    if (shapes_.size() >= MAX_SHAPES) {
        for (auto& [k, t] : shapes_) SDL_DestroyTexture(t);
        shapes_.clear();
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    ShapeField field(static_cast<int>(kind), w, h, params);
    auto rowAt = [&](int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    };
    if (kind == ShapeKind::Star) {
        // Away from every edge line the pixel is wholly in or out: only the inside test is
        // needed there. The margin is far above the float distance's rounding error.
        field.PrepareBound();
        constexpr double MARGIN = 0.05;
        std::array<float, 10> xs;
        for (int y = 0; y < h; ++y) {
            Uint32* row = rowAt(y);
            const float py = y + 0.5f;
            const int crossings = field.RowCrossings(py, xs);
            for (int x = 0; x < w; ++x) {
                const float px = x + 0.5f;
                float d = field.Bound(px, py) > 0.5 + MARGIN
                              ? (ShapeField::Inside(px, xs, crossings) ? -1.0f : 1.0f)
                              : field.Distance(px, py);
                row[x] = (EdgeAlpha(d) * opacity / 255 << 24) | rgb;
            }
        }
    } else {
        // The other shapes are symmetric about both centre lines, exactly so in float (pixel
        // centres are halves, their offsets from the centre exact): one quarter is computed
        // and mirrored.
        for (int y = 0; y < (h + 1) / 2; ++y) {
            Uint32 *top = rowAt(y), *bottom = rowAt(h - 1 - y);
            for (int x = 0; x < (w + 1) / 2; ++x) {
                Uint32 p =
                    (EdgeAlpha(field.Distance(x + 0.5f, y + 0.5f)) * opacity / 255 << 24) | rgb;
                top[x] = top[w - 1 - x] = bottom[x] = bottom[w - 1 - x] = p;
            }
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        ++texturesCreated_;
    }
    shapes_[key] = t;
    return t;
}

SDL_Texture* SdlCanvas::PictureTexture(const Picture& picture) {
    if (!IsWellFormed(picture)) return nullptr;
    auto key = std::make_pair(&picture, PixelSample(picture));
    if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
    if (pictures_.size() >= 256) {
        for (auto& [k, t] : pictures_) SDL_DestroyTexture(t);
        pictures_.clear();
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888,
                                       SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    if (t) {
        SDL_UpdateTexture(t, nullptr, picture.rgba.data(), picture.width * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        ++texturesCreated_;
    }
    pictures_[key] = t;
    return t;
}

void SdlCanvas::Blit(SDL_Texture* texture, int w, int h, const DrawBox& box, Color color,
                     float sweep, float fillX) {
    if (!texture || color.a <= 0 || sweep <= 0 || fillX <= 0) return;
    plainCanvas_ = 0;
    Vec2 c = box_.ToPixels(box.center);
    float dw = box.size.x * box.scale * box_.scale, dh = box.size.y * box.scale * box_.scale;
    if (sweep < 1) {
        // A clockwise sector from the top: a fan of triangles through the texture, its rim on
        // the square's edge so that every texture coordinate stays inside the picture.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_Color vc{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
        float rot = -box.rotation * PI / 180;  // on screen, clockwise
        auto vertex = [&](float u, float v) {
            float lx = (u - 0.5f) * dw, ly = (v - 0.5f) * dh;
            SDL_Vertex out;
            out.position = {c.x + lx * std::cos(rot) - ly * std::sin(rot),
                            c.y + lx * std::sin(rot) + ly * std::cos(rot)};
            out.color = vc;
            out.tex_coord = {u, v};
            return out;
        };
        auto rim = [&](float angle) {  // angle clockwise from the top, radians
            float dx = std::sin(angle), dy = -std::cos(angle);
            float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
            return vertex(0.5f + dx * k, 0.5f + dy * k);
        };
        std::vector<SDL_Vertex> v;
        v.push_back(vertex(0.5f, 0.5f));
        float end = Clamp01(sweep) * 2 * PI;
        int steps = std::max(1, static_cast<int>(std::ceil(end / (PI / 16))));
        for (int i = 0; i <= steps; ++i) v.push_back(rim(end * i / steps));
        std::vector<int> idx;
        for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i)
            idx.insert(idx.end(), {0, i, i + 1});
        SDL_RenderGeometry(renderer_, texture, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        return;
    }
    SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(texture, Byte(color.a));
    SDL_Rect src{0, 0, w, h};
    SDL_FRect dst{c.x - dw / 2, c.y - dh / 2, dw, dh};
    if (fillX < 1) {
        src.w = std::max(1, static_cast<int>(std::lround(w * fillX)));
        dst.w = dw * fillX;
    }
    if (box.rotation == 0)
        SDL_RenderCopyF(renderer_, texture, &src, &dst);
    else
        SDL_RenderCopyExF(renderer_, texture, &src, &dst, -box.rotation, nullptr, SDL_FLIP_NONE);
}

bool SdlCanvas::Covers(const DrawBox& box) const {
    Vec2 c = box_.ToPixels(box.center);
    float hw = box.size.x * box.scale * box_.scale / 2,
          hh = box.size.y * box.scale * box_.scale / 2;
    const PixelRect& canvas = clips_.front();
    return c.x - hw <= static_cast<float>(canvas.x) && c.y - hh <= static_cast<float>(canvas.y) &&
           c.x + hw >= static_cast<float>(canvas.x + canvas.w) &&
           c.y + hh >= static_cast<float>(canvas.y + canvas.h);
}

void SdlCanvas::DrawShape(ShapeKind kind, const DrawBox& box, Color color, float sweep,
                          const ShapeParams& params) {
    int w = static_cast<int>(std::lround(box.size.x * box_.scale));
    int h = static_cast<int>(std::lround(box.size.y * box_.scale));
    if (w <= 0 || h <= 0) return;
    // The colour is in the texture: the software renderer blends an unmodulated texture on
    // its fast path (only the alpha of a fading shape is modulated).
    if (box.rotation == 0 || color.a >= 1) {
        Blit(ShapeTexture(kind, w, h, {color.r, color.g, color.b, 1}, params), w, h, box,
             {1, 1, 1, color.a}, sweep);
        return;
    }
    // A turning shape is resampled anyway, and its rotated copy with a modulated alpha is the
    // software renderer's slowest path: its alpha goes into the texture too, in steps of 1/16,
    // and its size in steps of 8 pixels, so a shape that turns, pulses and breathes (the round's
    // star) keeps to a handful of textures.
    const float alpha = std::round(color.a * ALPHA_STEPS) / ALPHA_STEPS;
    if (alpha <= 0) return;
    const int tw = (w + SIZE_STEP - 1) / SIZE_STEP * SIZE_STEP;
    const int th = (h + SIZE_STEP - 1) / SIZE_STEP * SIZE_STEP;
    Blit(ShapeTexture(kind, tw, th, {color.r, color.g, color.b, alpha}, params), tw, th, box,
         {1, 1, 1, 1}, sweep);
}

void SdlCanvas::FillRect(const DrawBox& box, Color color) {
    if (color.a <= 0) return;
    // A backdrop over the whole canvas in the colour it already has all over (the clear's, a
    // scene's background under a panel's) changes no pixel: a fill of the whole output saved.
    const bool whole = box.rotation == 0 && color.a >= 1 && clips_.size() == 1 && Covers(box);
    if (whole && plainCanvas_ == OpaqueBytes(color)) return;
    plainCanvas_ = whole ? OpaqueBytes(color) : 0;
    if (box.rotation != 0) {
        DrawShape(ShapeKind::Rect, box, color, 1, ShapeParams{});
        return;
    }
    Vec2 c = box_.ToPixels(box.center);
    float dw = box.size.x * box.scale * box_.scale, dh = box.size.y * box.scale * box_.scale;
    SDL_FRect r{c.x - dw / 2, c.y - dh / 2, dw, dh};
    SDL_SetRenderDrawBlendMode(renderer_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_RenderFillRectF(renderer_, &r);
}

void SdlCanvas::FillRoundedRect(const DrawBox& box, Color color, const Corners& corners) {
    ShapeParams p;
    p.cornerFraction = corners.fraction;
    p.maxCornerPixels = corners.maxRadius * box_.scale;
    DrawShape(ShapeKind::RoundedRect, box, color, 1, p);
}
void SdlCanvas::FillCircle(const DrawBox& box, Color color, float sweep) {
    DrawShape(ShapeKind::Circle, box, color, sweep, ShapeParams{});
}
void SdlCanvas::FillRing(const DrawBox& box, Color color, float thickness, float sweep) {
    ShapeParams p;
    p.ringThickness = thickness;
    DrawShape(ShapeKind::Ring, box, color, sweep, p);
}
void SdlCanvas::FillStar(const DrawBox& box, Color color, float innerRatio) {
    ShapeParams p;
    p.starInnerRatio = innerRatio;
    DrawShape(ShapeKind::Star, box, color, 1, p);
}

void SdlCanvas::DrawPicture(const Picture& picture, const DrawBox& box, Color tint, float fillX) {
    SDL_Texture* t = PictureTexture(picture);
    if (!t) return;
    Blit(t, picture.width, picture.height, box, tint, 1, fillX);  // a fill keeps the left edge
}

void SdlCanvas::DrawText(std::string_view utf8, const TextStyle& style, const DrawBox& box,
                         Color color) {
    if (color.a <= 0) return;
    int px = static_cast<int>(std::lround(style.size * box_.scale));
    int maxWidth = static_cast<int>(box.size.x * box_.scale);
    const TextBlock* block = text_.Get(utf8, style.font, px, style.wrap ? maxWidth : 0);
    if (!block || block->lines.empty()) return;
    plainCanvas_ = 0;
    float fit = style.shrinkToFit && block->width > maxWidth && maxWidth > 0
                    ? static_cast<float>(maxWidth) / block->width
                    : 1;
    float k = fit * box.scale;
    Vec2 c = box_.ToPixels(box.center);
    float rot = -box.rotation * PI / 180;
    float total = static_cast<float>(block->lineHeight * block->lines.size());
    float boxW = box.size.x * box_.scale;
    for (std::size_t i = 0; i < block->lines.size(); ++i) {
        const TextBlock::Line& line = block->lines[i];
        if (!line.texture) continue;
        float lw = static_cast<float>(line.width);
        float lx = style.align == TextAlign::Left    ? -boxW / 2 + lw * fit / 2
                   : style.align == TextAlign::Right ? boxW / 2 - lw * fit / 2
                                                     : 0;
        float ly = (-total / 2 + block->lineHeight * (i + 0.5f)) * fit;
        lx *= box.scale;
        ly *= box.scale;
        Vec2 at{c.x + lx * std::cos(rot) - ly * std::sin(rot),
                c.y + lx * std::sin(rot) + ly * std::cos(rot)};
        float dw = lw * k, dh = block->lineHeight * k;
        SDL_SetTextureColorMod(line.texture, Byte(color.r), Byte(color.g), Byte(color.b));
        SDL_SetTextureAlphaMod(line.texture, Byte(color.a));
        SDL_FRect dst{at.x - dw / 2, at.y - dh / 2, dw, dh};
        if (box.rotation == 0)
            SDL_RenderCopyF(renderer_, line.texture, nullptr, &dst);
        else
            SDL_RenderCopyExF(renderer_, line.texture, nullptr, &dst, -box.rotation, nullptr,
                              SDL_FLIP_NONE);
    }
}

}  // namespace platform
