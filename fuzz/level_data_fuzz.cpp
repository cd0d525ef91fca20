// The Khmer levels resource "level-data": parsed, then each level's words prepared as the
// level loader prepares them (white space removed) and measured and cut as the round does.

#include "core/game_system.h"
#include "core/words.h"
#include "fuzz/word_checks.h"

VELUNOR_FUZZ_TARGET(json) {
    static const KRO_StringService measure = [] {
        KRO_StringService s;
        s.SetReferences(fuzz::ShippedLines("special_char"));
        return s;
    }();
    static const Velunor::PieceCutter cutter(fuzz::ShippedLines("characters"));

    std::string error;
    std::vector<std::string> warnings;
    auto parsed = KRO_LevelDataRef::Parse(json, &error, &warnings);
    if (!parsed) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    for (const KRO_LevelData& level : parsed->levels)
        for (const std::string& word : level.words)
            fuzz::CheckWord(GameSystem::RemoveWhitespace(word), measure, cutter);
}
