/*
 * Clamps what callers pass: 1.3 is stored as 1, -0.2 as 0.
 */
#include "platform/ui/graphic.h"

namespace platform {

void Image::SetFillAmount(float fraction) {
    fillAmount_ = Clamp01(fraction);
}

}  // namespace platform
