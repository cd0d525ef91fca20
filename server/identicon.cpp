/*
 * Draws a picture from the hash of the id alone, so an id keeps its colour and pattern bits at
 * every size.
 */
#include "server/identicon.h"

#include <cstdint>

platform::Picture Identicon(std::string_view id, int size) {
    // FNV-1a, 64 bits: plenty of bits for 15 cells and a hue.
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : id) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Each channel lies between 60 and 187, darker than the 240 background. These bits sit above
    // the 15 that the pattern uses.
    const std::uint8_t red = static_cast<std::uint8_t>(60 + (hash >> 40 & 0x7F));
    const std::uint8_t green = static_cast<std::uint8_t>(60 + (hash >> 48 & 0x7F));
    const std::uint8_t blue = static_cast<std::uint8_t>(60 + (hash >> 56 & 0x7F));

    platform::Picture picture;
    picture.width = size;
    picture.height = size;
    picture.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const int margin = size / 10;
    // Size 100 gives margin 10 and cell 16; the minimum of 1 keeps tiny sizes from dividing by
    // zero.
    const int cell = (size - 2 * margin) / 5 > 0 ? (size - 2 * margin) / 5 : 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = (x - margin) / cell, cy = (y - margin) / cell;
            bool on = false;
            // The margin test is needed because division truncates toward zero: a pixel just left
            // of the margin would land in column 0.
            if (x >= margin && y >= margin && cx < 5 && cy < 5) {
                const int column = cx < 3 ? cx : 4 - cx;  // mirrored around the middle column
                on = (hash >> (cy * 3 + column)) & 1;
            }
            std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = on ? red : 240;
            p[1] = on ? green : 240;
            p[2] = on ? blue : 240;
            p[3] = 255;
        }
    return picture;
}
