#include "round/tile_cutting.h"

#include <algorithm>
#include <array>

#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"

namespace Velunor {
namespace {

constexpr std::array<char32_t, 3> LEAD_VOWELS = {U'e', U'\u00E9', U'E'};
// With the short right parts of ឿ and ៀ that the font draws after a letter with a subscript.
constexpr std::array<char32_t, 8> VOWEL_ENDINGS = {U'o', U'O', U'a',      U'A',
                                                   U'H', U'I', U'\u00D3', U'\u00F3'};
constexpr std::array<char32_t, 2> ENDING_SIGNS = {U'H', U':'};
// COENG RO is drawn before its letter: "R", or the tall "®" when the letter has a second
// subscript. ")" is the short BA, always followed by its AA or AU tail.
constexpr std::array<char32_t, 3> LEAD_SIGNS = {U'R', U'\u00AE', U')'};

// The marks the font draws on, under or after the letter before them.
constexpr std::array<char32_t, 53> ATTACHED_MARKS = {
    U'+',      U',',      U':',      U';',      U'<',      U'H',      U'I',      U'J',
    U'M',      U'S',      U'U',      U'V',      U'W',      U'Y',      U'_',      U'a',
    U'i',      U'u',      U'w',      U'\u00A2', U'\u00A3', U'\u00A4', U'\u00A5', U'\u00A7',
    U'\u00A9', U'\u00B3', U'\u00B5', U'\u00B6', U'\u00BD', U'\u00BE', U'\u00C1', U'\u00C4',
    U'\u00C6', U'\u00C7', U'\u00D0', U'\u00D1', U'\u00D6', U'\u00DA', U'\u00DC', U'\u00DE',
    U'\u00DF', U'\u00E1', U'\u00E4', U'\u00E6', U'\u00E7', U'\u00F0', U'\u00F1', U'\u00F6',
    U'\u00F8', U'\u00FA', U'\u00FC', U'\u00FE', U'\u2018'};
// The font's variant glyphs of those marks, attached like the glyph they are a form of: ROBAT
// "’", the raised NIKAHIT "¿", the raised I II Y YY "í Í å Å", I + TOANDAKHIAT as one glyph "×",
// the large COENG NYO "Ø", and the short right parts of ឿ and ៀ "Ó ó".
constexpr std::array<char32_t, 10> VARIANT_MARKS = {U'\u2019', U'\u00BF', U'\u00ED', U'\u00CD',
                                                    U'\u00E5', U'\u00C5', U'\u00D7', U'\u00D8',
                                                    U'\u00D3', U'\u00F3'};

// NYO with a subscript is drawn as PO, the subscript and an AA-shaped tail, typed "Ba" and the
// subscript: that "a" is part of the letter, not a vowel's ending. These are the subscripts
// that make "Ba" the split NYO; before the others (ត ន ភ យ រ ល វ, which PO takes itself) "Ba"
// stays PO with AA.
constexpr std::array<char32_t, 27> NYO_SUBSCRIPTS = {
    U',',      U'<',      U'J',      U'S',      U'\u00A2', U'\u00A3', U'\u00A4',
    U'\u00A5', U'\u00A7', U'\u00A9', U'\u00B5', U'\u00B6', U'\u00C1', U'\u00C4',
    U'\u00C6', U'\u00C7', U'\u00D0', U'\u00D1', U'\u00D8', U'\u00DE', U'\u00DF',
    U'\u00E1', U'\u00E4', U'\u00E6', U'\u00E7', U'\u00F0', U'\u00F6'};

// A lead vowel's ending is looked for this many characters ahead at most.
constexpr int LEAD_VOWEL_SCAN = 6;
// ... and not past the second base letter, which belongs to the next syllable.
constexpr int LEAD_VOWEL_MAX_LETTERS = 2;

template <std::size_t N>
bool IsIn(const std::array<char32_t, N>& set, char32_t c) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// True when w[q] is the "a" of a split NYO ("B", "a", subscript).
bool IsSplitNyoTail(const std::u32string& w, std::size_t q) {
    return w[q] == U'a' && q > 0 && w[q - 1] == U'B' && q + 1 < w.size() &&
           IsIn(NYO_SUBSCRIPTS, w[q + 1]);
}

bool IsAttachedMark(char32_t c) {
    return IsIn(ATTACHED_MARKS, c) || IsIn(VARIANT_MARKS, c);
}

bool IsCoengRo(char32_t c) {
    return c == U'R' || c == U'\u00AE';
}

}  // namespace

PieceCutter::PieceCutter(const std::vector<std::string>& baseLetters) {
    for (const std::string& entry : baseLetters) {
        std::u32string decoded = platform::text::DecodeUtf8(entry);
        if (decoded.size() == 1) baseLetters_.push_back(decoded[0]);
    }
    std::sort(baseLetters_.begin(), baseLetters_.end());
    baseLetters_.erase(std::unique(baseLetters_.begin(), baseLetters_.end()), baseLetters_.end());
}

bool PieceCutter::IsBaseLetter(char32_t c) const {
    return std::binary_search(baseLetters_.begin(), baseLetters_.end(), c);
}

std::vector<std::string> PieceCutter::Cut(std::string_view word, bool khmer) const {
    const std::u32string w = platform::text::DecodeUtf8(word);
    const std::size_t n = w.size();
    std::vector<std::string> pieces;
    pieces.reserve(n);
    if (!khmer) {
        for (char32_t c : w) {
            std::string piece;
            platform::text::AppendUtf8(piece, c);
            pieces.push_back(std::move(piece));
        }
        return pieces;
    }

    std::size_t i = 0;
    while (i < n) {
        std::size_t first = i;  // the piece is w[first .. i] once i is settled
        bool takeMarks = true;
        if (i + 1 < n) {
            const char32_t p = w[i];
            if (IsIn(LEAD_VOWELS, p)) {
                // The vowel is written before its letter; its ending (if any) comes after it.
                bool ended = false;
                int letters = 0;
                int scanned = 0;
                for (std::size_t q = i + 1;
                     q < n && letters < LEAD_VOWEL_MAX_LETTERS && scanned < LEAD_VOWEL_SCAN; ++q) {
                    ++scanned;
                    const char32_t c = w[q];
                    if (IsIn(VOWEL_ENDINGS, c) && !IsSplitNyoTail(w, q)) {
                        i = (q + 1 < n && IsIn(ENDING_SIGNS, w[q + 1])) ? q + 1 : q;
                        ended = true;
                        takeMarks = false;
                        break;
                    }
                    if (IsBaseLetter(c)) ++letters;
                }
                if (!ended) {
                    // No ending: the vowel goes with the letter after it (and a subscript RO
                    // written in front of that letter takes the letter too).
                    i = IsCoengRo(w[i + 1]) ? std::min(i + 2, n - 1) : i + 1;
                }
            } else if (IsIn(LEAD_SIGNS, p)) {
                i += 1;
            }
        } else {
            takeMarks = false;
        }
        if (takeMarks)
            while (i + 1 < n && IsAttachedMark(w[i + 1])) ++i;
        pieces.push_back(
            platform::text::EncodeUtf8(std::u32string_view(w).substr(first, i - first + 1)));
        ++i;
    }
    return pieces;
}

std::vector<std::string> CutWord(std::string_view word, bool khmer,
                                 const std::vector<std::string>& baseLetters) {
    return PieceCutter(baseLetters).Cut(word, khmer);
}

std::optional<std::vector<std::string>> PiecesUnicode(std::string_view word,
                                                      const std::vector<std::string>& pieces,
                                                      std::string* why) {
    namespace text = platform::text;
    auto refuse = [why](std::string reason) -> std::optional<std::vector<std::string>> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const std::u32string legacy = text::DecodeUtf8(word);
    auto characters = [&legacy](std::size_t first, std::size_t count) {
        return text::EncodeUtf8(std::u32string_view(legacy).substr(first, count));
    };
    const std::vector<text::LegacyKhmerPart> parts = text::LegacyKhmerToUnicodeParts(word);
    std::vector<std::string> slices;
    slices.reserve(pieces.size());
    std::size_t first = 0;  // the piece's characters: first .. end - 1
    std::size_t part = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t end = first + text::DecodeUtf8(pieces[k]).size();
        if (end > legacy.size() || characters(first, end - first) != pieces[k])
            return refuse("the pieces are not the word's");
        std::string slice;
        for (; part < parts.size() && parts[part].legacyFirst < end; ++part) {
            const text::LegacyKhmerPart& p = parts[part];
            if (p.legacyFirst + p.legacyCount > end)
                return refuse("the boundary between the tiles \"" + pieces[k] + "\" and \"" +
                              (k + 1 < pieces.size() ? pieces[k + 1] : std::string()) +
                              "\" falls inside the syllable " + p.unicode + " (\"" +
                              characters(p.legacyFirst, p.legacyCount) + "\")");
            slice += p.unicode;
        }
        if (slice.empty()) return refuse("the tile \"" + pieces[k] + "\" shows nothing");
        slices.push_back(std::move(slice));
        first = end;
    }
    if (first != legacy.size()) return refuse("the pieces are not the word's");
    return slices;
}

int CharacterCount(std::string_view text) {
    return static_cast<int>(platform::text::DecodeUtf8(text).size());
}

}  // namespace Velunor
