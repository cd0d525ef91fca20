/*
 * Scales pictures down, encodes them with stb's writer and moves them to and from files. Malformed
 * pictures are stopped by IsWellFormed before their pixels are touched, and the encoders report
 * them as empty output. WritePngFile builds on that: it encodes in memory first and goes to the
 * disk only with a complete PNG, while ReadPictureFile hands the bytes it loads to DecodeImage.
 */
#include "platform/image/image_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/engine/debug.h"
#include "platform/store/file_io.h"

// stb's writer is compiled into this file only, with internal linkage. Decoding is elsewhere
// (image_decode.cpp): the writer only ever sees our own pixels.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {
namespace {

// The writer's output callback; `context` is the vector to fill. It appends because a JPEG arrives
// in many small pieces.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Picture ShrinkPicture(const Picture& source, int smallerSide) {
    const int smaller = std::min(source.width, source.height);
    // Never enlarges: a picture that is small enough, a target of zero or less and a malformed
    // picture all yield an unchanged copy.
    if (smallerSide <= 0 || smaller <= smallerSide || !IsWellFormed(source)) return source;
    Picture out;
    // Both sides scale by smallerSide / smaller: 300x200 with smallerSide 100 gives 300*100/200 =
    // 150 by 200*100/200 = 100. The product is taken in 64 bits as it can exceed an int.
    out.width = static_cast<int>(static_cast<long long>(source.width) * smallerSide / smaller);
    out.height = static_cast<int>(static_cast<long long>(source.height) * smallerSide / smaller);
    out.width = std::max(out.width, 1);
    out.height = std::max(out.height, 1);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // Box filter: output pixel (x, y) averages source columns [x*w/W, (x+1)*w/W) and the same
    // for rows. Sums are kept per output row, so each source pixel is read once.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(out.width) * 4);
    for (int oy = 0; oy < out.height; ++oy) {
        // Each band ends where the next begins, so no source row is skipped or counted twice. Five
        // rows shrunk to two give rows 0-1 and 2-4; bands may thus differ in height by one.
        const int y0 = static_cast<int>(static_cast<long long>(oy) * source.height / out.height);
        int y1 = static_cast<int>(static_cast<long long>(oy + 1) * source.height / out.height);
        y1 = std::max(y1, y0 + 1);
        std::fill(sums.begin(), sums.end(), 0);
        std::vector<std::uint32_t> counts(out.width, 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = &source.rgba[static_cast<std::size_t>(y) * source.width * 4];
            for (int ox = 0; ox < out.width; ++ox) {
                const int x0 =
                    static_cast<int>(static_cast<long long>(ox) * source.width / out.width);
                int x1 =
                    static_cast<int>(static_cast<long long>(ox + 1) * source.width / out.width);
                x1 = std::max(x1, x0 + 1);
                // Each channel is summed on its own, without weighting colour by alpha, so the
                // colour of transparent pixels counts too. A 32-bit sum holds about 16.8 million
                // pixels of value 255, which bounds the size of one box.
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 4; ++c) sums[ox * 4 + c] += row[x * 4 + c];
                // Counted per column because box sizes vary: shrinking 5x5 to 2x2 averages 4
                // pixels in the first box and 9 in the last.
                counts[ox] += static_cast<std::uint32_t>(x1 - x0);
            }
        }
        std::uint8_t* outRow = &out.rgba[static_cast<std::size_t>(oy) * out.width * 4];
        // Adding half the count rounds to nearest instead of down: a sum of 11 over 4 pixels gives
        // (11 + 2) / 4 = 3, not 2.
        for (int ox = 0; ox < out.width; ++ox)
            for (int c = 0; c < 4; ++c)
                outRow[ox * 4 + c] =
                    static_cast<std::uint8_t>((sums[ox * 4 + c] + counts[ox] / 2) / counts[ox]);
    }
    return out;
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    std::vector<std::uint8_t> out;
    if (!IsWellFormed(picture)) return out;
    // The result is not checked: when stb fails it never calls AppendBytes, so `out` stays empty,
    // just as for a malformed picture. The last argument is the row stride in bytes, with no
    // padding between rows.
    stbi_write_png_to_func(&AppendBytes, &out, picture.width, picture.height, 4,
                           picture.rgba.data(), picture.width * 4);
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality) {
    std::vector<std::uint8_t> out;
    if (!IsWellFormed(picture)) return out;
    // Quality is clamped, so 250 becomes 100 and 0 becomes 1; stb would take a 0 as a request for
    // its default quality.
    stbi_write_jpg_to_func(&AppendBytes, &out, picture.width, picture.height, 4,
                           picture.rgba.data(), quality < 1 ? 1 : (quality > 100 ? 100 : quality));
    return out;
}

std::optional<Picture> ReadPictureFile(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        Debug::Log("cannot read picture " + path);
        return std::nullopt;
    }
    std::string error;
    // Uses the default DecodeLimits, so a file with a side over 4096 pixels is refused and logged
    // like a damaged one.
    auto picture = DecodeImage(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &error);
    if (!picture) Debug::Log("picture " + path + ": " + error);
    return picture;
}

bool WritePngFile(const Picture& picture, const std::string& path) {
    std::vector<std::uint8_t> png = EncodePng(picture);
    // Returns before the file is touched, so a failed encode leaves an existing file at `path` as
    // it was.
    if (png.empty()) {
        Debug::Log("no picture to write to " + path);
        return false;
    }
    std::string error;
    if (!WriteFileAtomic(path,
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                         &error)) {
        Debug::Log("cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

}  // namespace platform
