/*
 * Filters a word list by measured length. Start loads the reference characters into the string
 * service, takes the list from sourceText or the resource, collects the accepted lines and writes
 * them out in one go. Failures are only logged.
 */
#include "tools/test_controller.h"

#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"

namespace {

constexpr int SHORTEST_KEPT = 2;
constexpr int LONGEST_KEPT = 9;

}  // namespace

std::string TestController::OutputPath() {
    return platform::DataPath() + "/VLNAssets/sandbox/Resources_backup/8_new.txt";
}

void TestController::Start() {
    stringService.SetReferences(LoadKhmerSpecialChar());
    // An empty sourceText still counts as given and keeps the resource from being used.
    std::optional<std::string> text = sourceText ? sourceText : platform::Resources::LoadText("8");
    if (!text) {
        platform::Debug::Log("MyData is null");
        return;
    }
    for (std::string& line : platform::text::SplitLines(*text)) {
        const int length = stringService.GetLength(line);
        // Both bounds are inclusive: lengths 2 and 9 stay, 1 and 10 go.
        if (length < SHORTEST_KEPT || length > LONGEST_KEPT) continue;
        stringResult += line;
        stringResult += '\n';
        // The move comes last because it leaves the line's content unspecified, and stringResult
        // needs the text first.
        goodList.push_back(std::move(line));
    }
    const std::string path = outputPath ? *outputPath : OutputPath();
    std::string error;
    if (!platform::WriteFileAtomic(path, stringResult, &error)) {
        platform::Debug::Log("TestController: cannot write " + path + ": " + error);
        return;
    }
    platform::Debug::Log("Done");
}

std::vector<std::string> TestController::LoadKhmerSpecialChar() {
    auto text = platform::Resources::LoadText("special_char");
    if (!text) {
        platform::Debug::Log(
            "Resource \"special_char\" is missing; every character counts as a letter");
        return {};
    }
    return platform::text::SplitLines(*text);
}
