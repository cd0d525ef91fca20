#pragma once
// What both directions of the Limon conversion know about the font: the character table, the
// Khmer code points the rules talk about, and small tests on them. Internal to platform/text.

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

namespace platform::text::legacy {

// ---------------------------------------------------------------------------------------------
// The character table (generated from the TSV, see tools/legacy_khmer_table_gen.h).

enum class LegacyRole : std::uint8_t {
    Punctuation,
    Digit,
    Ligature,
    Sign,
    Subscript,
    BaseConsonant,
    VowelPartEnding,
    VowelPartLead,
    DependentVowel,
    IndependentVowel,
};

struct LegacyGlyph {
    char32_t legacy;
    std::uint8_t unicodeCount;
    char32_t unicode[5];
    LegacyRole role;
    bool variant;
};

inline constexpr LegacyGlyph GLYPHS[] = {
#include "platform/text/legacy_khmer_table.inc"
};

inline constexpr char32_t KHMER_FIRST = 0x1780;
inline constexpr std::size_t KHMER_SIZE = 0x80;

// Index of the row for every Latin-1 character (-1: no Limon meaning).
inline constexpr std::array<std::int16_t, 256> LATIN_INDEX = [] {
    std::array<std::int16_t, 256> index{};
    for (auto& k : index) k = -1;
    for (std::size_t k = 0; k < std::size(GLYPHS); ++k)
        if (GLYPHS[k].legacy < 256) index[GLYPHS[k].legacy] = static_cast<std::int16_t>(k);
    return index;
}();

inline const LegacyGlyph* FindGlyph(char32_t legacy) {
    if (legacy < 256) {
        std::int16_t k = LATIN_INDEX[legacy];
        return k < 0 ? nullptr : &GLYPHS[k];
    }
    for (const LegacyGlyph& g : GLYPHS)
        if (g.legacy == legacy) return &g;
    return nullptr;
}

inline bool InKhmerBlock(char32_t c) {
    return c >= KHMER_FIRST && c < KHMER_FIRST + KHMER_SIZE;
}

// The plain glyph of each single Khmer code point, and of each subscript by its consonant.
// Display variants are left out: the writer picks them by rule.
inline constexpr std::array<char32_t, KHMER_SIZE> KHMER_GLYPH = [] {
    std::array<char32_t, KHMER_SIZE> map{};
    for (const LegacyGlyph& g : GLYPHS)
        if (!g.variant && g.unicodeCount == 1 && g.unicode[0] >= KHMER_FIRST &&
            g.unicode[0] < KHMER_FIRST + KHMER_SIZE && map[g.unicode[0] - KHMER_FIRST] == 0)
            map[g.unicode[0] - KHMER_FIRST] = g.legacy;
    return map;
}();

inline constexpr std::array<char32_t, KHMER_SIZE> SUBSCRIPT_GLYPH = [] {
    std::array<char32_t, KHMER_SIZE> map{};
    for (const LegacyGlyph& g : GLYPHS)
        if (!g.variant && g.role == LegacyRole::Subscript && g.unicodeCount == 2 &&
            g.unicode[0] == 0x17D2 && g.unicode[1] >= KHMER_FIRST &&
            g.unicode[1] < KHMER_FIRST + KHMER_SIZE && map[g.unicode[1] - KHMER_FIRST] == 0)
            map[g.unicode[1] - KHMER_FIRST] = g.legacy;
    return map;
}();

// The glyph for a character outside the Khmer block (Latin digits and punctuation), or 0.
inline char32_t OtherGlyph(char32_t c) {
    for (const LegacyGlyph& g : GLYPHS)
        if (!g.variant && g.unicodeCount == 1 && g.unicode[0] == c &&
            (g.role == LegacyRole::Punctuation || g.role == LegacyRole::Digit))
            return g.legacy;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Khmer code points the rules talk about.

inline constexpr char32_t COENG = 0x17D2;
inline constexpr char32_t KA = 0x1780, KHA = 0x1781, NYO = 0x1789, DA = 0x178A, TA = 0x178F,
                          NO = 0x1793, BA = 0x1794, PHO = 0x1797, YO = 0x1799, RO = 0x179A,
                          LO = 0x179B, VO = 0x179C, SA = 0x179F, HA = 0x17A0, LA = 0x17A1,
                          QA = 0x17A2;
inline constexpr char32_t QOO_ONE = 0x17B1, QOO_TWO = 0x17B2;
inline constexpr char32_t AA = 0x17B6, I = 0x17B7, II = 0x17B8, Y = 0x17B9, YY = 0x17BA, U = 0x17BB,
                          UU = 0x17BC, UA = 0x17BD, OE = 0x17BE, YA = 0x17BF, IE = 0x17C0,
                          E = 0x17C1, AE = 0x17C2, AI = 0x17C3, OO = 0x17C4, AU = 0x17C5;
inline constexpr char32_t NIKAHIT = 0x17C6, REAHMUK = 0x17C7, YUUKALEAPINTU = 0x17C8,
                          MUUSIKATOAN = 0x17C9, TRIISAP = 0x17CA, ROBAT = 0x17CC,
                          TOANDAKHIAT = 0x17CD, SAMYOK_SANNYA = 0x17D0;
inline constexpr char32_t BARIYOOSAN = 0x17D5, CAMNUC_PII_KUUH = 0x17D6, BEYYAL = 0x17D8;
inline constexpr char32_t ZWSP = 0x200B, ZWNJ = 0x200C, ZWJ = 0x200D;

inline bool IsConsonant(char32_t c) {
    return c >= KA && c <= QA;
}
inline bool IsClusterBase(char32_t c) {
    return c >= KA && c <= 0x17B3;
}
inline bool IsDependentVowel(char32_t c) {
    return c >= AA && c <= AU;
}
inline bool IsShifter(char32_t c) {
    return c == MUUSIKATOAN || c == TRIISAP;
}
inline bool IsAboveSign(char32_t c) {
    return c == NIKAHIT || c == 0x17CB || c == TOANDAKHIAT || c == 0x17CE || c == 0x17CF ||
           c == SAMYOK_SANNYA || c == 0x17D1 || c == 0x17D3 || c == 0x17DD;
}
inline bool IsAfterSign(char32_t c) {
    return c == REAHMUK || c == YUUKALEAPINTU;
}
inline bool IsZeroWidth(char32_t c) {
    return c == ZWSP || c == ZWNJ || c == ZWJ;
}
inline bool IsSaHaQa(char32_t c) {
    return c == SA || c == HA || c == QA;
}

// Text decoded as Latin-1 carries TRIISAP and ROBAT as the C1 controls of their bytes.
inline std::u32string MapIsoControls(std::u32string text) {
    for (char32_t& c : text) {
        if (c == 0x91)
            c = U'‘';
        else if (c == 0x92)
            c = U'’';
    }
    return text;
}

}  // namespace platform::text::legacy
