#pragma once
// Level word sets: the puzzle word record, the Khmer level data and the English dictionary.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/image/picture.h"

namespace Velunor::Types {

// One puzzle word.
struct WordWithHints {
    std::string word;
    std::string textHint;  // shown by the hint button; empty when the level has none
    std::shared_ptr<const platform::Picture> imageHint;
};

}  // namespace Velunor::Types

// One entry of "DataEn/WordList".
struct Word {
    std::string def;
    std::string word;
};

// One level of "level-data".
struct KRO_LevelData {
    std::int32_t level = 0;
    std::vector<std::string> words;
};

// The whole "level-data" document.
struct KRO_LevelDataRef {
    std::vector<KRO_LevelData> levels;

    // Parses the document by exact member names. A document that is not JSON gives nullopt and
    // `error` the parser's message; a level entry of the wrong shape is skipped and named in
    // `warnings`.
    static std::optional<KRO_LevelDataRef> Parse(std::string_view json, std::string* error,
                                                 std::vector<std::string>* warnings = nullptr);
};

// Parses "DataEn/WordList": one member per entry, each {"def": ..., "word": ...}. Not JSON, or
// not an object at the top: nullopt with the reason in `error`. Entries of the wrong shape are
// skipped and named in `warnings`.
std::optional<std::map<std::string, Word>> ParseWordDictionary(
    std::string_view json, std::string* error, std::vector<std::string>* warnings = nullptr);

// Holds the parsed "level-data" levels for the run.
class KRO_LevelDataShared : public platform::Component {
  public:
    static KRO_LevelDataShared* Ins;
    std::vector<KRO_LevelData> levels;

    // The number of the last Khmer stage: the highest level number in the data (0 when it
    // holds no level). The level map offers a button for every stage up to it.
    std::int32_t LastLevel() const;

    void Awake() override;
    void OnDestroy() override;

  private:
    void LoadData();
};
