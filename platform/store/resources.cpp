/*
 * Maps a resource name to text: the name is vetted, joined to the data folder, then tried bare and
 * with each extension until one file can be read.
 */
#include "platform/store/resources.h"

#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"

namespace platform {
namespace {

bool IsPlainRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes the end, so "a/" gets a second pass with start 2 and its empty last piece
    // is refused.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::string_view piece =
            name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> Resources::LoadText(std::string_view name) {
    if (!IsPlainRelativeName(name)) return std::nullopt;
    std::string base = JoinPath(DataPath(), name);
    for (const char* ext : {"", ".txt", ".json"}) {
        std::string path = base + ext;
        if (!FileExists(path)) continue;
        // An unreadable file doesn't end the search.
        if (auto text = ReadFileText(path)) return text;
    }
    return std::nullopt;
}

}  // namespace platform
