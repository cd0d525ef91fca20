#pragma once
// Cutting a word into the pieces its tiles carry.
//
// English: one piece per character. Khmer words are text in the legacy display font's code, where
// one glyph part is one character: a tile must carry a base letter together with everything the
// font draws with it (the marks after it, a vowel written in front of it and that vowel's ending),
// or the tiles would show broken glyphs. A "character" is one Unicode code point of the UTF-8 text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velunor {

// The pieces of `word`, in word order; joined they give the word back. `baseLetters` is the
// "characters" table: a character is a base letter when its one-character string is listed.
std::vector<std::string> CutWord(std::string_view word, bool khmer,
                                 const std::vector<std::string>& baseLetters);

// The same cutting with the base-letter table prepared once, for callers that cut many words.
class PieceCutter {
  public:
    explicit PieceCutter(const std::vector<std::string>& baseLetters);
    std::vector<std::string> Cut(std::string_view word, bool khmer) const;

  private:
    bool IsBaseLetter(char32_t c) const;
    std::vector<char32_t> baseLetters_;  // sorted
};

// The Unicode each Khmer piece shows: its slice of the whole word's Unicode reading. A piece read
// on its own can read differently (a lone "B§" is ឰ where the word has ព្ធ; a split NYO or a lead
// vowel loses its letter), so the word is read once and cut where the pieces are cut. nullopt,
// with the reason in `why`, when a boundary between two pieces falls inside a syllable of the
// reading (or a piece would show nothing): such a word cannot be shown as tiles.
std::optional<std::vector<std::string>> PiecesUnicode(std::string_view word,
                                                      const std::vector<std::string>& pieces,
                                                      std::string* why = nullptr);

// Number of characters (code points) of a UTF-8 text.
int CharacterCount(std::string_view text);

}  // namespace Velunor
