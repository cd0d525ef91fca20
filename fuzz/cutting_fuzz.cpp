// The cutting of a word into tiles and the Khmer text measure, with the shipped tables: the
// input is one word as it would stand in "level-data".

#include "core/game_system.h"
#include "fuzz/word_checks.h"

VELUNOR_FUZZ_TARGET(word) {
    static const KRO_StringService measure = [] {
        KRO_StringService s;
        s.SetReferences(fuzz::ShippedLines("special_char"));
        return s;
    }();
    static const std::vector<std::string> baseLetters = fuzz::ShippedLines("characters");
    static const Velunor::PieceCutter cutter(baseLetters);

    fuzz::CheckWord(word, measure, cutter);
    // As the level loader hands it to the round.
    fuzz::CheckWord(GameSystem::RemoveWhitespace(word), measure, cutter);
    // The one-off form the tools use cuts the same way.
    FUZZ_CHECK(Velunor::CutWord(word, true, baseLetters) == cutter.Cut(word, true));
}
