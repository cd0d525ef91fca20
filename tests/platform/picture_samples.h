#pragma once
// Pictures made for the decoder's tests and benchmarks: a progressive JPEG written with
// libjpeg-turbo's own compressor, and the same file with thousands of empty scans before its end
// (each one a 10-byte SOS header and no data), which a decoder without a scan limit spends
// seconds on.

// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace picture_samples {

// A width × height progressive JPEG of a smooth gradient.
inline std::string ProgressiveJpeg(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            row[x * 3 + 1] = static_cast<unsigned char>(info.next_scanline * 255 / height);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// `jpeg` with `scans` empty AC scans of the first component inserted before its end marker.
inline std::string WithEmptyScans(std::string jpeg, int scans) {
    static const char SCAN[] = {'\xFF', '\xDA', 0, 8, 1, 1, 0, 1, 63, 0};
    std::string extra;
    extra.reserve(static_cast<std::size_t>(scans) * sizeof SCAN);
    for (int i = 0; i < scans; ++i) extra.append(SCAN, sizeof SCAN);
    jpeg.insert(jpeg.size() - 2, extra);  // before FF D9
    return jpeg;
}

}  // namespace picture_samples
