// PNG and JPEG decoding with the system's libpng and libjpeg-turbo: the decoders distributions
// and browsers fuzz. Pictures come from the network, so both are read header first and refused
// before any pixel is unpacked when the size is out of bounds; a JPEG can also be decoded at a
// fraction of its size, and its scan count and working memory are capped (a progressive file of
// thousands of empty scans otherwise costs seconds).
//
// Native builds only: the web build has neither library and links a decoder that refuses.

// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/image/image_codec.h"

namespace platform {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

bool WithinLimits(std::size_t width, std::size_t height, const DecodeLimits& limits) {
    return width > 0 && height > 0 && width <= static_cast<std::size_t>(limits.maxSide) &&
           height <= static_cast<std::size_t>(limits.maxSide) && width * height <= limits.maxPixels;
}

std::string TooLarge(std::size_t width, std::size_t height) {
    return "picture of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels is larger than accepted";
}

// ---- PNG ----------------------------------------------------------------------------------

std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes, std::string* error,
                                 const DecodeLimits& limits) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // The simplified reader keeps libpng's own checks (CRCs, chunk sizes, its width and height
    // limits) and stops after the header, so the size is known before anything is inflated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        SetError(error, std::string("not a readable PNG picture (") + image.message + ")");
        png_image_free(&image);
        return std::nullopt;
    }
    if (!WithinLimits(image.width, image.height, limits)) {
        SetError(error, TooLarge(image.width, image.height));
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        SetError(error, std::string("PNG picture cannot be decoded (") + image.message + ")");
        png_image_free(&image);
        return std::nullopt;
    }
    png_image_free(&image);
    return picture;
}

// ---- JPEG ---------------------------------------------------------------------------------

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// decode with the message kept here.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The progress hook runs before each step of input; a progressive file past the scan limit ends.
struct JpegScanLimit {
    jpeg_progress_mgr manager;
    int maxScans;
    bool exceeded;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {
    // Warnings (a truncated file, stray bytes) would go to standard error: the result tells.
}

void OnJpegProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    auto* limit = reinterpret_cast<JpegScanLimit*>(info->progress);
    if (decompress->input_scan_number > limit->maxScans) {
        limit->exceeded = true;
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans",
                      limit->maxScans);
        std::longjmp(errors->jump, 1);
    }
}

// Everything the jump may cross lives here, outside the function that calls setjmp, so no
// object with a destructor is skipped and no local changes value behind the jump's back.
struct JpegDecode {
    jpeg_decompress_struct info;
    JpegErrors errors;
    JpegScanLimit scans;
    Picture picture;
    std::string failure;
};

bool RunJpegDecode(JpegDecode& d, std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    d.info.err = jpeg_std_error(&d.errors.manager);
    d.errors.manager.error_exit = &OnJpegError;
    d.errors.manager.emit_message = &OnJpegMessage;
    if (setjmp(d.errors.jump)) {
        d.failure = d.errors.message;
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    jpeg_create_decompress(&d.info);
    // Working memory past this needs a backing store, which this build has not: a clean error.
    d.info.mem->max_memory_to_use = static_cast<long>(limits.maxDecoderBytes);
    d.scans.manager.progress_monitor = &OnJpegProgress;
    d.scans.maxScans = limits.maxScans;
    d.info.progress = &d.scans.manager;
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        d.failure = "no JPEG picture";
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    if (d.info.num_components != 1 && d.info.num_components != 3) {
        d.failure = "JPEG colour space with " + std::to_string(d.info.num_components) +
                    " components is not supported";
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    const std::size_t fullWidth = d.info.image_width, fullHeight = d.info.image_height;
    // The smallest of 1/1, 1/2, 1/4, 1/8 that still covers what is shown.
    unsigned denom = 1;
    if (limits.fitSide > 0) {
        const std::size_t smaller = std::min(fullWidth, fullHeight);
        while (denom < 8 && smaller / (denom * 2) >= static_cast<std::size_t>(limits.fitSide))
            denom *= 2;
    }
    const std::size_t width = (fullWidth + denom - 1) / denom;
    const std::size_t height = (fullHeight + denom - 1) / denom;
    if (!WithinLimits(width, height, limits)) {
        d.failure = TooLarge(fullWidth, fullHeight);
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    d.info.scale_num = 1;
    d.info.scale_denom = denom;
    d.info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d.info);
    d.picture.width = static_cast<int>(d.info.output_width);
    d.picture.height = static_cast<int>(d.info.output_height);
    const std::size_t stride = static_cast<std::size_t>(d.picture.width) * 4;
    d.picture.rgba.resize(stride * static_cast<std::size_t>(d.picture.height));
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.picture.rgba.data() + stride * d.info.output_scanline;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    jpeg_destroy_decompress(&d.info);
    return true;
}

std::optional<Picture> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error,
                                  const DecodeLimits& limits) {
    auto d = std::make_unique<JpegDecode>();
    std::memset(&d->info, 0, sizeof d->info);
    if (!RunJpegDecode(*d, bytes, limits)) {
        SetError(error, "JPEG picture cannot be decoded (" + d->failure + ")");
        return std::nullopt;
    }
    return std::move(d->picture);
}

}  // namespace

std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error,
                                   DecodeLimits limits) {
    static const std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.empty()) {
        SetError(error, "no picture data");
        return std::nullopt;
    }
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), PNG_SIGNATURE, 8) == 0)
        return DecodePng(bytes, error, limits);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return DecodeJpeg(bytes, error, limits);
    SetError(error, "not a PNG or JPEG picture");
    return std::nullopt;
}

}  // namespace platform
