#pragma once
// A picture in memory: 8-bit RGBA pixels, row 0 at the top.

#include <cstdint>
#include <vector>

namespace platform {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace platform
