// The Khmer character tables "characters" and "special_char": the input is a table's text,
// used as both (one character per line), and the shipped level words are measured and cut
// with it.

#include <nlohmann/json.hpp>

#include "core/words.h"
#include "fuzz/word_checks.h"

namespace {

const std::vector<std::string>& SampleWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out = {"ABC", "", "e", "eRbIR)as;", "PñMeBj"};
        auto text = platform::Resources::LoadText("level-data");
        FUZZ_CHECK(text.has_value());
        auto levels = KRO_LevelDataRef::Parse(*text, nullptr);
        FUZZ_CHECK(levels.has_value());
        for (const KRO_LevelData& level : levels->levels)
            if (level.level <= 3) out.insert(out.end(), level.words.begin(), level.words.end());
        return out;
    }();
    return words;
}

}  // namespace

VELUNOR_FUZZ_TARGET(table) {
    std::vector<std::string> lines = platform::text::SplitLines(table);
    KRO_StringService measure;
    measure.SetReferences(lines);
    Velunor::PieceCutter cutter(lines);
    for (const std::string& word : SampleWords()) fuzz::CheckWord(word, measure, cutter);
    // A table line can be a word too.
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i)
        fuzz::CheckWord(lines[i], measure, cutter);
}
