#pragma once
// Small file helpers shared by every store: whole-file reads and crash-safe whole-file writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads a whole file; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// Writes a whole file so that a crash at any moment leaves either the old or the new content:
// a temporary file in the same folder is written, flushed to disk and renamed over the target.
// The parent folder is created when missing. Returns false (and fills `error`) on failure; the
// old file is then untouched.
bool WriteFileAtomic(const std::string& path, std::string_view content, std::string* error = nullptr);

bool FileExists(const std::string& path);
bool CreateDirectories(const std::string& path, std::string* error = nullptr);

// Joins two path pieces with exactly one "/" between them.
std::string JoinPath(std::string_view a, std::string_view b);

}  // namespace platform
