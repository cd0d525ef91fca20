#pragma once
// A picture in memory: 8-bit RGBA pixels, row 0 at the top.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// True when the picture has a size and exactly the pixels that size needs.
inline bool IsWellFormed(const Picture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4;
}

// A cheap fingerprint of a picture's size and every 61st byte of its pixels: the drawing
// backends cache a picture's upload under its address and this, so a picture redrawn in place
// (a profile picture that arrived) is uploaded again.
inline std::uint64_t PixelSample(const Picture& picture) {
    std::uint64_t sample =
        1469598103934665603ull ^ static_cast<std::uint64_t>(picture.width * 31 + picture.height);
    for (std::size_t i = 0; i < picture.rgba.size(); i += 61)
        sample = (sample ^ picture.rgba[i]) * 1099511628211ull;
    return sample;
}

}  // namespace platform
