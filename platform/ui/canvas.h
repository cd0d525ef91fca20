#pragma once
// The reference canvas every scene is laid out on and every host scales to its output: portrait,
// in canvas units, origin at the centre, y up. A point is on screen when |x| <= CANVAS_WIDTH / 2
// and |y| <= CANVAS_HEIGHT / 2.

#include "platform/engine/math.h"

namespace platform {

inline constexpr float CANVAS_WIDTH = 1080;
inline constexpr float CANVAS_HEIGHT = 1920;
inline constexpr Vec2 CANVAS_SIZE{CANVAS_WIDTH, CANVAS_HEIGHT};

}  // namespace platform
