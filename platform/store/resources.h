#pragma once
// Text resources shipped with the game, loaded by name ("level-data", "DataEn/WordList").
// A name maps to a file below the data folder (platform::DataPath()): the name itself, or the
// name with ".txt" or ".json" appended.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Resources {
  public:
    // The resource's whole text, or nullopt when there is none (or the name is not a plain
    // relative name: absolute paths and ".." never leave the data folder).
    static std::optional<std::string> LoadText(std::string_view name);
};

}  // namespace platform
