#pragma once
// PNG files in and out of a Picture (stb_image / stb_image_write underneath).

#include <optional>
#include <string>
#include <vector>

#include "platform/image/picture.h"

namespace platform {

// Decodes PNG or JPEG bytes; nothing for data that is not a picture (with the reason in `error`).
std::optional<Picture> DecodePicture(const std::vector<unsigned char>& bytes, std::string* error = nullptr);
std::vector<unsigned char> EncodePng(const Picture& picture);

// Whole files; false (or nothing) with a log line when the file cannot be read or written.
std::optional<Picture> ReadPictureFile(const std::string& path);
bool WritePngFile(const Picture& picture, const std::string& path);

}  // namespace platform
