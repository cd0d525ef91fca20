/*
 * Converts between UTF-8, code points and UTF-16, and builds small text helpers on top. Trimming
 * and UTF-16 counting go through DecodeUtf8, so they share its handling of bad bytes. Case mapping
 * and line splitting work on the raw bytes instead, which holds because ASCII values don't occur
 * inside a multi-byte UTF-8 sequence.
 */
#include "platform/text/utf8.h"

namespace platform::text {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            // A stray continuation byte, or a lead byte of 0xF8 and above, cannot start a
            // sequence.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E1 9E 80 goes from 0x1 to 0x5E to 0x1780.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
        // The minimum is looked up by the number of continuation bytes: C0 80 decodes to 0, below
        // 0x80, so it is refused as overlong.
        if (ok && (cp < MIN_FOR[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips just the lead byte, so a good character right behind a broken one survives: E1
            // 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The value is not checked, so callers must pass a real code point that is no surrogate;
// DecodeUtf8 yields nothing else.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) AppendUtf8(out, c);
    return out;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves
            // 0xF600, giving D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    // Must count as ToUtf16 writes: a surrogate pair above U+FFFF, otherwise one unit.
    for (char32_t c : DecodeUtf8(utf8)) n += c >= 0x10000 ? 2 : 1;
    return n;
}

bool IsUnicodeWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string Trim(std::string_view utf8) {
    std::u32string cps = DecodeUtf8(utf8);
    std::size_t b = 0, e = cps.size();
    while (b < e && IsUnicodeWhiteSpace(cps[b])) ++b;
    while (e > b && IsUnicodeWhiteSpace(cps[e - 1])) --e;
    // The kept part is encoded afresh, so invalid bytes inside it come back as U+FFFD. Text that
    // is all white space leaves b equal to e and gives an empty string.
    return EncodeUtf8(std::u32string_view(cps).substr(b, e - b));
}

std::string ToUpperInvariant(std::string_view utf8) {
    std::string out(utf8);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ToLowerInvariant(std::string_view utf8) {
    std::string out(utf8);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            // The rest after the last line feed is a piece even when empty, so "a\n" gives "a" and
            // "". A carriage return stays at the end of its piece.
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return out;
}

}  // namespace platform::text
