// The web build has neither libpng nor libjpeg-turbo: it refuses every picture. (The browser's
// own decoders would be the way in, through an image element, once pictures are drawn there.)

#include "platform/image/image_codec.h"

namespace platform {

std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error,
                                   DecodeLimits) {
    if (error)
        *error = bytes.empty() ? "no picture data" : "pictures cannot be decoded in this build";
    return std::nullopt;
}

}  // namespace platform
