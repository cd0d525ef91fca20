#pragma once
// The round's work on one word, shared by the targets whose input ends up as level words: the
// text measure and the cutting into tiles, with what both promise.

#include <string>
#include <string_view>
#include <vector>

#include "core/string_service.h"
#include "fuzz/fuzz_support.h"
#include "platform/store/resources.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"

namespace fuzz {

// The lines of a shipped resource ("characters", "special_char").
inline std::vector<std::string> ShippedLines(const char* name) {
    auto text = platform::Resources::LoadText(name);
    FUZZ_CHECK(text.has_value());
    return platform::text::SplitLines(*text);
}

// Measures and cuts `word` both ways. The pieces of a well-formed word join to the word again
// (else a tile would show a broken glyph or a letter would be lost), and the measure never
// counts more than the word's UTF-16 units.
inline void CheckWord(std::string_view word, const KRO_StringService& measure,
                      const Velunor::PieceCutter& cutter) {
    int length = measure.GetLength(word);
    FUZZ_CHECK(length >= 0 &&
               static_cast<std::size_t>(length) <= platform::text::Utf16Length(word));
    bool wellFormed = platform::text::IsValidUtf8(word);
    for (bool khmer : {true, false}) {
        std::vector<std::string> pieces = cutter.Cut(word, khmer);
        std::string joined;
        for (const std::string& piece : pieces) {
            FUZZ_CHECK(!piece.empty());
            joined += piece;
        }
        if (wellFormed) FUZZ_CHECK(joined == word);
    }
}

}  // namespace fuzz
