#include "platform/image/image_codec.h"

#include <climits>
#include <cstring>

#include "platform/engine/debug.h"
#include "platform/store/file_io.h"

// The stb codecs are compiled into this file only, with internal linkage.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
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
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error,
                                   DecodeLimits limits) {
    if (bytes.empty()) {
        SetError(error, "no picture data");
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetError(error, "picture data too large");
        return std::nullopt;
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        SetError(error, std::string("not a PNG or JPEG picture (") + stbi_failure_reason() + ")");
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > limits.maxPixels) {
        SetError(error, "picture of " + std::to_string(width) + "x" + std::to_string(height) +
                            " pixels is larger than accepted");
        return std::nullopt;
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!pixels) {
        SetError(error, std::string("picture cannot be decoded (") + stbi_failure_reason() + ")");
        return std::nullopt;
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(
        pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return picture;
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    std::vector<std::uint8_t> out;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return out;
    stbi_write_png_to_func(&AppendBytes, &out, picture.width, picture.height, 4,
                           picture.rgba.data(), picture.width * 4);
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality) {
    std::vector<std::uint8_t> out;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return out;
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
    auto picture = DecodeImage(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &error);
    if (!picture) Debug::Log("picture " + path + ": " + error);
    return picture;
}

bool WritePngFile(const Picture& picture, const std::string& path) {
    std::vector<std::uint8_t> png = EncodePng(picture);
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
