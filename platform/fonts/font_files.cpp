/*
 * Asks fontconfig for a TrueType file of each family and accepts the answer only when the matched
 * family is the one asked for. Every entry starts as the caller's fallback and is overwritten on
 * an accepted match, so the result keeps the input's length and order.
 */
#include "platform/fonts/font_files.h"

#include <fontconfig/fontconfig.h>

namespace platform {

std::vector<std::string> FontFilesFor(
    const std::vector<std::pair<const char*, std::string>>& families) {
    std::vector<std::string> files;
    FcConfig* config = FcInitLoadConfigAndFonts();
    for (const auto& [family, fallback] : families) {
        files.push_back(fallback);
        // If fontconfig could not load, every family keeps its fallback.
        if (!config) continue;
        const auto* name = reinterpret_cast<const FcChar8*>(family);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, name);
        // TrueType outlines, as the pictures in the tests were drawn with (Font Awesome also
        // comes as OpenType/CFF, whose pixels differ).
        FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* found = nullptr;
        FcChar8* path = nullptr;
        // FcFontMatch picks the nearest font even when the family is missing, so the name is
        // compared, ignoring case.
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
            FcStrCmpIgnoreCase(found, name) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            files.back() = reinterpret_cast<const char*>(path);
        // found and path point into match, so it may go only after the path has been copied.
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (config) FcConfigDestroy(config);
    return files;
}

}  // namespace platform
