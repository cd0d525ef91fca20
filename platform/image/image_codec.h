#pragma once
// Decoding pictures (PNG, JPEG) and encoding them as PNG (or JPEG).
//
//   std::string error;
//   auto picture = platform::DecodeImage(bytes, &error);   // nullopt: error says why
//
// Decoding is bounded: the size in the file's header is checked before any pixel is unpacked,
// so a small file that claims a huge picture (a decompression bomb) is refused cheaply, and a
// JPEG's scans and working memory are capped. DecodeImage runs wherever it is called: pictures
// from the network go through DecodeInBackground (decode_worker.h) so the frame never waits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/picture.h"

namespace platform {

struct DecodeLimits {
    int maxSide = 4096;                     // width and height each, of the decoded picture
    std::size_t maxPixels = 4096u * 4096u;  // width × height, of the decoded picture
    // > 0: a JPEG is decoded at the smallest of 1/2, 1/4 and 1/8 of its size whose smaller side
    // keeps at least this many pixels (the limits above then apply to that size).
    int fitSide = 0;
    // A progressive JPEG has about ten scans; thousands of empty ones only cost time.
    int maxScans = 100;
    // The JPEG decoder's own working memory (a progressive file keeps every coefficient).
    std::size_t maxDecoderBytes = 256u << 20;
};

// RGBA8 pixels, row 0 at the top; nullopt (and `error`) for anything that is not a picture of
// an accepted size.
std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes,
                                   std::string* error = nullptr, DecodeLimits limits = {});
// The picture scaled down (each output pixel the mean of the source pixels it covers) so that
// its smaller side is `smallerSide`; a picture already that small comes back as it is.
Picture ShrinkPicture(const Picture& source, int smallerSide);

// PNG bytes of the picture (empty for an empty or inconsistent picture).
std::vector<std::uint8_t> EncodePng(const Picture& picture);
// JPEG bytes (quality 1…100; alpha is dropped).
std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality = 90);

// Whole files (screenshots, reference pictures); nothing, or false, with a log line when the
// file cannot be read, decoded or written. Writes are atomic.
std::optional<Picture> ReadPictureFile(const std::string& path);
bool WritePngFile(const Picture& picture, const std::string& path);

}  // namespace platform
