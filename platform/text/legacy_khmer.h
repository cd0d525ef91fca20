#pragma once
// Khmer text in the "Limon" legacy font code and in Unicode, both ways.
//
// The game's Khmer words and texts are stored as Limon text: each Windows-1252 character stands
// for a Khmer letter or letter part, in the order the font draws them (a pre-base vowel before
// its letter, COENG RO before its letter, split vowels in two pieces, display variants of marks
// as separate characters). In memory such a string is the UTF-8 of those characters ("é" is
// U+00E9, "‘" is U+2018). No machine we run on has the font, so display goes through Unicode,
// and word lists players know are Unicode, so content goes the other way.
//
// Both directions accept any input: characters with no meaning are passed through unchanged,
// bytes that are not UTF-8 come out as U+FFFD, and nothing ever throws.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Limon text to Unicode Khmer in logical order. Accepts the plain and the variant glyphs alike
// (hand-typed text often uses "U" where the font has a deep "Ú", or "‘" under an above vowel),
// reads ASCII digits as Khmer digits, and takes U+0091/U+0092 (Windows-1252 read as Latin-1) as
// "‘"/"’".
std::string LegacyKhmerToUnicode(std::string_view legacy);

// One part of that Unicode, with the Limon characters it came from: a syllable (the font draws
// its pieces in visual order, Unicode stores them in logical order, so only the syllable as a
// whole maps back), or a character outside any syllable. Positions count characters (code
// points) of the Limon text from 0.
struct LegacyKhmerPart {
    std::size_t legacyFirst = 0;
    std::size_t legacyCount = 0;
    std::string unicode;
};

// The same conversion in parts: in order, their Limon ranges follow each other and cover the
// whole text, and their Unicode joined is LegacyKhmerToUnicode(legacy).
std::vector<LegacyKhmerPart> LegacyKhmerToUnicodeParts(std::string_view legacy);

// Unicode Khmer to Limon text, choosing the glyph variants the font needs to draw the word
// correctly. The input is normalised first (NormalizeKhmerSpelling).
std::string UnicodeToLegacyKhmer(std::string_view unicode);

// Folds the Unicode spellings that Limon cannot tell apart or that are misordered into one
// form, so a word survives the trip to Limon and back unchanged: zero-width characters go,
// COENG DA becomes COENG TA, ឲ្យ becomes ឱ្យ, COENG RO moves behind another subscript, a
// subscript typed after its syllable's vowel or sign moves in front of it, and ុ before ័ is
// the shifter ៉.
std::string NormalizeKhmerSpelling(std::string_view unicode);

// True when every character of `text` has a meaning in the Limon font, so the font can draw it:
// nothing was passed through for want of a glyph.
bool IsLegacyKhmerText(std::string_view text);

// Windows-1252 bytes (a Limon text file as saved by a word processor) to UTF-8. The five byte
// values Windows-1252 leaves unassigned come out as the C1 control characters of the same value.
std::string Windows1252ToUtf8(std::string_view bytes);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace platform::text
