// A downloaded profile picture, decoded the way the picture pipeline's worker does it: PNG or
// JPEG within the avatar limits, shrunk to the shown size, and cropped to the circle
// (DUXFacebookService::DecodeSquare, then the crop DecodeRound adds).

#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "online/facebook_service.h"

namespace {

void CheckPicture(const platform::Picture& picture) {
    FUZZ_CHECK(picture.width > 0 && picture.height > 0);
    FUZZ_CHECK(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
}

}  // namespace

VELUNOR_FUZZ_TARGET(data) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size());
    std::string error;
    auto square = DUXFacebookService::DecodeSquare(bytes, &error);
    if (!square) {
        FUZZ_CHECK(!error.empty());
    } else {
        CheckPicture(*square);
        // Never more than a row shows on its smaller side, and within the limits on the other.
        FUZZ_CHECK(std::min(square->width, square->height) <=
                   DUXFacebookService::PICTURE_SHOWN_SIDE);
        FUZZ_CHECK(std::max(square->width, square->height) <= DUXFacebookService::MAX_PICTURE_SIDE);
    }
    // DecodeRound is DecodeSquare and this crop: the crop is checked without decoding again.
    if (square) {
        const platform::Picture round = DUXFacebookService::CropImageInCircle(*square);
        CheckPicture(round);
        FUZZ_CHECK(round.width == round.height);
        FUZZ_CHECK(round.width == std::min(square->width, square->height));
    }
}
