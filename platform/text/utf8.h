#pragma once
// UTF-8 helpers. Text is UTF-8 std::string throughout the game; where a count must match the
// phone platform's strings, it is taken in UTF-16 code units.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Decodes UTF-8; every byte that does not start a valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view codePoints);
void AppendUtf8(std::string& out, char32_t codePoint);

// The text as UTF-16 code units (invalid bytes as U+FFFD).
std::u16string ToUtf16(std::string_view utf8);
std::size_t Utf16Length(std::string_view utf8);

// Unicode White_Space (U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool IsUnicodeWhiteSpace(char32_t c);

// The text without leading and trailing Unicode white space.
std::string Trim(std::string_view utf8);

// ASCII letters a–z to A–Z; everything else unchanged (invariant rules).
std::string ToUpperInvariant(std::string_view utf8);
// ASCII letters A–Z to a–z; everything else unchanged.
std::string ToLowerInvariant(std::string_view utf8);

// Splits at every line feed (and only there); an empty text gives one empty piece.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace platform::text
