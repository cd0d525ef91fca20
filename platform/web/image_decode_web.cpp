// The web build has neither libpng nor libjpeg-turbo: the browser's own decoders (hardened and
// fuzzed far beyond anything shipped here) make the pixels. Only the header is read here, with
// every length checked, so a picture too large is refused before the browser is asked.

#include "platform/web/image_decode_web.h"

#include <algorithm>

namespace platform {
namespace web {

PreDecoded gPreDecoded;
DecodeLimits* gLimitsProbe = nullptr;

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// High byte first: 0x12, 0x34 gives 0x1234. Callers check beforehand that the bytes are there.
std::uint32_t Big16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t Big32(const std::uint8_t* p) {
    return (Big16(p) << 16) | Big16(p + 2);
}

struct FullSize {
    std::size_t width = 0;
    std::size_t height = 0;
    bool jpeg = false;
};

// The 8-byte signature and the 4-byte chunk length put the type at 12, the width at 16 and the
// height at 20, so 24 bytes are enough. The signature itself was matched by ReadPictureSize.
std::optional<FullSize> ReadPng(std::span<const std::uint8_t> b, std::string* error) {
    // Signature, then IHDR: length, type, width, height.
    if (b.size() < 24 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') {
        SetError(error, "PNG without its header");
        return std::nullopt;
    }
    return FullSize{Big32(&b[16]), Big32(&b[20]), false};
}

// Walks from marker to marker by the segment lengths, starting after the FF D8 already matched,
// until a frame header gives the size. Running out of data or meeting a bad length breaks out to
// the one error at the end.
std::optional<FullSize> ReadJpeg(std::span<const std::uint8_t> b, std::string* error) {
    std::size_t at = 2;
    while (at < b.size()) {
        if (b[at] != 0xFF) {
            SetError(error, "JPEG with bytes between its markers");
            return std::nullopt;
        }
        while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) break;
        const std::uint8_t marker = b[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) break;  // the end, or pixels before any frame
        if (b.size() - at < 2) break;
        const std::size_t length = Big16(&b[at]);
        // The length counts its own two bytes, so less than 2 is malformed and would stall the
        // walk; the upper bound keeps the step inside the data.
        if (length < 2 || length > b.size() - at) break;
        // C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding) share the range but carry
        // no picture size.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Two bytes of length, one of precision, two of height, two of width: seven, with the
            // height ahead of the width.
            if (length < 7) break;
            return FullSize{Big16(&b[at + 5]), Big16(&b[at + 3]), true};
        }
        at += length;
    }
    SetError(error, "JPEG without a frame header");
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes,
                                           const DecodeLimits& limits, std::string* error) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::optional<FullSize> full;
    if (bytes.empty()) {
        SetError(error, "no picture data");
        return std::nullopt;
    } else if (bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin())) {
        full = ReadPng(bytes, error);
    } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        full = ReadJpeg(bytes, error);
    } else {
        SetError(error, "not a PNG or JPEG picture");
        return std::nullopt;
    }
    if (!full) return std::nullopt;
    // As the desktop's decoder does: the smallest of 1/1, 1/2, 1/4, 1/8 that still covers what
    // is shown.
    std::size_t denom = 1;
    if (full->jpeg && limits.fitSide > 0) {
        const std::size_t smaller = std::min(full->width, full->height);
        // For a 4000x3000 JPEG and a fitSide of 700, 3000/2 and 3000/4 still cover it but 3000/8 =
        // 375 does not: denom ends at 4 and the size is 1000x750.
        while (denom < 8 && smaller / (denom * 2) >= static_cast<std::size_t>(limits.fitSide))
            denom *= 2;
    }
    // Rounds up: 1001 at a denom of 4 gives 251, and a side above zero never becomes zero.
    const std::size_t width = (full->width + denom - 1) / denom;
    const std::size_t height = (full->height + denom - 1) / denom;
    // The sides are tested first, so the product is only formed from sides within maxSide.
    if (width == 0 || height == 0 || width > static_cast<std::size_t>(limits.maxSide) ||
        height > static_cast<std::size_t>(limits.maxSide) || width * height > limits.maxPixels) {
        SetError(error, "picture of " + std::to_string(full->width) + "x" +
                            std::to_string(full->height) + " pixels is larger than accepted");
        return std::nullopt;
    }
    return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace web

std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error,
                                   DecodeLimits limits) {
    // A probing run records the limits and fails before the bytes are looked at.
    if (web::gLimitsProbe) {
        *web::gLimitsProbe = limits;
        web::SetError(error, "picture not decoded yet");
        return std::nullopt;
    }
    auto size = web::ReadPictureSize(bytes, limits, error);
    if (!size) return std::nullopt;
    const web::PreDecoded& pre = web::gPreDecoded;
    // Matched by address and length, not by content: a copy of the same bytes is refused.
    if (!pre.picture || pre.bytes.data() != bytes.data() || pre.bytes.size() != bytes.size()) {
        web::SetError(error, "pictures are decoded by the page");
        return std::nullopt;
    }
    // The size comes from this call's limits, so pixels made at a different reduction are turned
    // away.
    if (pre.picture->width != size->width || pre.picture->height != size->height) {
        web::SetError(error, "the page decoded the picture at another size");
        return std::nullopt;
    }
    return *pre.picture;
}

}  // namespace platform
