#pragma once
// Where the font files of font families are: fontconfig's answer when it has that family itself
// (not a stand-in for it), else the fallback given with it (where Debian's package puts it).
//
//   auto files = platform::FontFilesFor({{"Khmer OS", "/usr/share/fonts/…/KhmerOS.ttf"}});

#include <string>
#include <utility>
#include <vector>

namespace platform {

// One file per family, in the order given.
std::vector<std::string> FontFilesFor(
    const std::vector<std::pair<const char*, std::string>>& families);

}  // namespace platform
