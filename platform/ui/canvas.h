#pragma once
// The reference canvas every scene is laid out on and every host scales to its output: portrait,
// in canvas units, origin at the centre, y up. A point is on screen when |x| <= CANVAS_WIDTH / 2
// and |y| <= CANVAS_HEIGHT / 2.
//
// Every host fits the canvas into its output the same way (Letterbox) and maps its pointer
// through the same rule (WindowToCanvas), so a tap lands where the picture shows the button.

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"

namespace platform {

inline constexpr float CANVAS_WIDTH = 1080;
inline constexpr float CANVAS_HEIGHT = 1920;
inline constexpr Vec2 CANVAS_SIZE{CANVAS_WIDTH, CANVAS_HEIGHT};

// Where the canvas sits in an output of `width` × `height` pixels: scaled uniformly to the
// largest size that fits and centred on whole pixels (bars where the shapes differ).
struct Letterbox {
    float scale = 0.5f;
    float left = 0, top = 0;
    float width = CANVAS_WIDTH / 2, height = CANVAS_HEIGHT / 2;  // the canvas area in pixels

    static Letterbox Fit(int outputWidth, int outputHeight) {
        Letterbox b;
        float w = static_cast<float>(std::max(outputWidth, 1));
        float h = static_cast<float>(std::max(outputHeight, 1));
        b.scale = std::min(w / CANVAS_WIDTH, h / CANVAS_HEIGHT);
        b.width = CANVAS_WIDTH * b.scale;
        b.height = CANVAS_HEIGHT * b.scale;
        b.left = std::floor((w - b.width) / 2);
        b.top = std::floor((h - b.height) / 2);
        return b;
    }
    // Output pixel → canvas point (origin at the centre, y up), and back.
    Vec2 ToCanvas(float px, float py) const {
        return {(px - left) / scale - CANVAS_WIDTH / 2, CANVAS_HEIGHT / 2 - (py - top) / scale};
    }
    Vec2 ToPixels(Vec2 c) const {
        return {left + (c.x + CANVAS_WIDTH / 2) * scale, top + (CANVAS_HEIGHT / 2 - c.y) * scale};
    }
    bool Contains(float px, float py) const {
        return px >= left && py >= top && px < left + width && py < top + height;
    }
};

// A pointer at `point` in a window `windowSize` units large (top-left origin, y down) whose
// drawing surface has `outputWidth` × `outputHeight` pixels (more than the window's units on a
// high-density screen): the canvas point under it.
inline Vec2 WindowToCanvas(Vec2 point, Vec2 windowSize, int outputWidth, int outputHeight) {
    float px = point.x * static_cast<float>(outputWidth) / std::max(windowSize.x, 1.0f);
    float py = point.y * static_cast<float>(outputHeight) / std::max(windowSize.y, 1.0f);
    return Letterbox::Fit(outputWidth, outputHeight).ToCanvas(px, py);
}

}  // namespace platform
