// The English dictionary resource "DataEn/WordList": parsed, then each entry's word prepared
// as the English level loader does (upper case, trimmed) and cut into letter tiles.

#include "core/words.h"
#include "fuzz/word_checks.h"

VELUNOR_FUZZ_TARGET(json) {
    static const KRO_StringService measure;
    static const Velunor::PieceCutter cutter({});

    std::string error;
    std::vector<std::string> warnings;
    auto parsed = ParseWordDictionary(json, &error, &warnings);
    if (!parsed) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    for (const auto& [key, entry] : *parsed) {
        std::string word = platform::text::Trim(platform::text::ToUpperInvariant(entry.word));
        fuzz::CheckWord(word, measure, cutter);
        (void)platform::text::Utf16Length(entry.def);
    }
}
