/*
 * Decodes picture bytes to RGBA and encodes RGBA pictures as PNG through stb, with file versions
 * built on both. DecodePicture reports failure through its error string, EncodePng through an
 * empty vector; the file functions log either case and return nothing or false.
 */
#include "platform/image/png.h"


#include "platform/engine/debug.h"
#include "platform/store/file_io.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {

std::optional<Picture> DecodePicture(const std::vector<unsigned char>& bytes, std::string* error) {
    // The upper bound is the largest int, since stb takes the length as one.
    if (bytes.empty() || bytes.size() > 0x7fffffff) {
        if (error) *error = "no picture data";
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        // stb's reason can be null, and assigning a null pointer to a string is undefined, hence
        // the fallback text.
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not a picture";
        return std::nullopt;
    }
    Picture p;
    p.width = w;
    p.height = h;
    // Casting the first factor makes the whole product size_t. The factor is 4 whatever the file
    // held, because the load call asked for four channels.
    p.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return p;
}

std::vector<unsigned char> EncodePng(const Picture& picture) {
    std::vector<unsigned char> out;
    // Rejects a buffer that does not match the dimensions, as stb would read width * height * 4
    // bytes regardless.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return out;
    // Captures nothing, so it converts to the plain function pointer stb expects; the output
    // vector travels through context instead.
    auto append = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<unsigned char>*>(context);
        auto* d = static_cast<unsigned char*>(data);
        v->insert(v->end(), d, d + size);
    };
    stbi_write_png_to_func(append, &out, picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4);
    return out;
}

std::optional<Picture> ReadPictureFile(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        Debug::Log("cannot read picture " + path);
        return std::nullopt;
    }
    std::string error;
    // The bytes are copied because DecodePicture takes a vector of unsigned char.
    auto picture = DecodePicture(std::vector<unsigned char>(bytes->begin(), bytes->end()), &error);
    if (!picture) Debug::Log("picture " + path + ": " + error);
    return picture;
}

bool WritePngFile(const Picture& picture, const std::string& path) {
    std::vector<unsigned char> png = EncodePng(picture);
    // Returns before the write, so a failed encode leaves the file at path untouched.
    if (png.empty()) {
        Debug::Log("no picture to write to " + path);
        return false;
    }
    std::string error;
    if (!WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &error)) {
        Debug::Log("cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

}  // namespace platform
