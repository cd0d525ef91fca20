#pragma once
// The word-list filter: keeps the lines of a list whose measured length is 2 to 9 (the lengths a
// level can use) and writes them to a backup copy of the list. A development component: it does
// its work when a scene carrying it starts.

#include <optional>
#include <string>
#include <vector>

#include "core/string_service.h"
#include "platform/engine/component.h"

class TestController : public platform::Component {
  public:
    KRO_StringService stringService;
    std::vector<std::string> goodList;
    std::string stringResult;
    // The list's text to use instead of the resource "8" (the tool's FILE argument).
    std::optional<std::string> sourceText;
    // Where the result goes instead of OutputPath() (the tool's --out FILE).
    std::optional<std::string> outputPath;

    // Runs the filter.
    void Start() override;

    // The app's data folder + "/VLNAssets/sandbox/Resources_backup/8_new.txt".
    static std::string OutputPath();

  private:
    static std::vector<std::string> LoadKhmerSpecialChar();
};
