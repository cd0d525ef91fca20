#pragma once
// The web build's pictures are decoded by the browser (platform/web/picture_decode.js), which
// is asynchronous; DecodeImage stays synchronous. The two meet here: DecodeInBackground reads the
// header, has the page decode the pixels, then runs the job's work with them registered, and
// DecodeImage hands them back for exactly those bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image/image_codec.h"

namespace platform::web {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size a PNG or JPEG is decoded at under the limits (a JPEG's reduced as fitSide allows),
// read from its header alone; nullopt (and `error`) for anything else or too large.
std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes,
                                           const DecodeLimits& limits, std::string* error);

// Pixels the page decoded, lent to DecodeImage while a job's work runs on `bytes`.
struct PreDecoded {
    std::span<const std::uint8_t> bytes;
    const Picture* picture = nullptr;
};
extern PreDecoded gPreDecoded;
// Set while a job's work is run only to learn the limits its DecodeImage call asks for.
extern DecodeLimits* gLimitsProbe;

}  // namespace platform::web
