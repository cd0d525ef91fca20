#pragma once
// Moving the pre-base vowels of Unicode Khmer (េ ែ ៃ) in front of their letter, the order the
// legacy font draws them in. A first step towards legacy text that the word tools try on
// Unicode lists; the real conversion is platform/text/legacy_khmer.h.
//
// The functions work on UTF-16 code units, as the lists were measured on the phone, and never
// change their input. `VLNWords` and `KRO_WordProvider` both offer them as members; they differ
// only at a register sign (៉ ៊) between the letter and the vowel, which `Flavour` selects.

#include <string>
#include <string_view>
#include <utility>

#include "platform/text/utf8.h"

namespace Velunor::Tools {

enum class Flavour {
    // The vowel moves in front of the letter and its register sign together:
    // letter, sign, vowel -> vowel, letter, sign.
    VLNWords,
    // The vowel only changes places with the character before it, sign or not.
    KRO_WordProvider,
};

constexpr char16_t VOWEL_SIGN_E = 0x17C1;
constexpr char16_t VOWEL_SIGN_AE = 0x17C2;
constexpr char16_t VOWEL_SIGN_AI = 0x17C3;

// All three pre-base vowels moved: CleanString with េ, then ែ, then ៃ.
inline std::string CleanString(std::string_view input, Flavour flavour);

// Every `newChar` moved one place to the left (two with a register sign in the VLNWords
// flavour). A moved vowel is not met again in the same pass; one with too few characters
// before it stays where it is.
inline std::string CleanString(std::string_view input, char16_t newChar, Flavour flavour);

// The split vowel ោ is drawn around its letter and is left in place: the input unchanged.
inline std::string CleanStringOa(std::string_view input);

// A copy of `input` with the code unit at `index` replaced by `newChar`; the input unchanged
// when `index` lies outside it.
inline std::string ReplaceAt(std::string_view input, int index, char16_t newChar);

// ---- implementation: small enough to live with the declarations.
namespace vowel_reordering_detail {

inline constexpr char16_t MUUSIKATOAN = 0x17C9;
inline constexpr char16_t TRIISAP = 0x17CA;

// UTF-16 back to UTF-8; a surrogate left without its partner (a vowel moved into the middle of
// a pair) becomes U+FFFD.
inline std::string FromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        platform::text::AppendUtf8(out, c);
    }
    return out;
}

}  // namespace vowel_reordering_detail

inline std::string CleanString(std::string_view input, Flavour flavour) {
    std::string out = CleanString(input, VOWEL_SIGN_E, flavour);
    out = CleanString(out, VOWEL_SIGN_AE, flavour);
    return CleanString(out, VOWEL_SIGN_AI, flavour);
}

inline std::string CleanString(std::string_view input, char16_t newChar, Flavour flavour) {
    std::u16string units = platform::text::ToUtf16(input);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] != newChar || i == 0) continue;
        const char16_t before = units[i - 1];
        if (flavour == Flavour::VLNWords && (before == vowel_reordering_detail::MUUSIKATOAN ||
                                             before == vowel_reordering_detail::TRIISAP)) {
            // Letter and sign are drawn as one: the vowel goes in front of both.
            if (i < 2) continue;
            const char16_t letter = units[i - 2];
            units[i - 2] = newChar;
            units[i - 1] = letter;
            units[i] = before;
        } else {
            std::swap(units[i - 1], units[i]);
        }
    }
    return vowel_reordering_detail::FromUtf16(units);
}

inline std::string CleanStringOa(std::string_view input) {
    return std::string(input);
}

inline std::string ReplaceAt(std::string_view input, int index, char16_t newChar) {
    std::u16string units = platform::text::ToUtf16(input);
    if (index < 0 || static_cast<std::size_t>(index) >= units.size()) return std::string(input);
    units[static_cast<std::size_t>(index)] = newChar;
    return vowel_reordering_detail::FromUtf16(units);
}

}  // namespace Velunor::Tools
