// The floating-point to_chars and from_chars the web toolchain's libc++ lacks, built on the C
// library's exact printf and strtod. Only what the game asks for is here: the shortest text
// (plain, fixed or scientific) and decimal reading; the general and hex forms of to_chars
// report value_too_large, hex reading reports invalid_argument.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// value = 0.d1 d2 … dn × 10^(exponent + 1), i.e. d1.d2…dn × 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

template <class F>
F ReadBack(const char* text) {
    if constexpr (std::is_same_v<F, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The fewest significant digits that read back as `value` (finite and above zero): printf
// rounds exactly, so the first length that reads back is also the nearest text of that length.
template <class F>
Decimal Shortest(F value) {
    char text[64];
    for (int precision = 0; precision < std::numeric_limits<F>::max_digits10; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
        if (ReadBack<F>(text) == value) break;
    }
    Decimal d;
    const char* e = std::strchr(text, 'e');
    for (const char* c = text; c < e; ++c)
        if (*c != '.') d.digits += *c;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    d.exponent = std::atoi(e + 1);
    return d;
}

// `value` is the number itself (above zero), for the whole numbers: their fixed text has as many
// characters whichever digits fill it, and the standard library writes the exact ones there.
std::string Fixed(const Decimal& d, double value) {
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent < 0)
        return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    if (d.exponent + 1 >= n) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
}

std::string Scientific(const Decimal& d) {
    std::string out = d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+',
                  std::abs(d.exponent));
    return out + exponent;
}

enum class Form { Plain, Fixed, Scientific };

std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

template <class F>
std::to_chars_result ToChars(char* first, char* last, F value, Form form) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return Put(first, last, sign + "nan");
    if (std::isinf(value)) return Put(first, last, sign + "inf");
    if (value == 0) return Put(first, last, sign + (form == Form::Scientific ? "0e+00" : "0"));
    Decimal d = Shortest(std::fabs(value));
    if (form == Form::Fixed)
        return Put(first, last, sign + Fixed(d, static_cast<double>(std::fabs(value))));
    if (form == Form::Scientific) return Put(first, last, sign + Scientific(d));
    // The shorter of the two, fixed on a tie.
    std::string fixed = Fixed(d, static_cast<double>(std::fabs(value))), scientific = Scientific(d);
    return Put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

std::to_chars_result ToChars(char* first, char* last, auto value, std::chars_format format) {
    switch (format) {
        case std::chars_format::fixed:
            return ToChars(first, last, value, Form::Fixed);
        case std::chars_format::scientific:
            return ToChars(first, last, value, Form::Scientific);
        default:
            return {last, std::errc::value_too_large};
    }
}

bool StartsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++p, ++word)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

// The end of the longest decimal number at `first` in the standard's grammar (no leading
// space or "+", no hex), or `first` when there is none.
const char* NumberEnd(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (StartsWithNoCase(p, last, "infinity")) return p + 8;
    if (StartsWithNoCase(p, last, "inf")) return p + 3;
    if (StartsWithNoCase(p, last, "nan")) {
        p += 3;
        // An optional "(chars)" of letters, digits and underscores.
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    auto digits = [&] {
        const char* begin = p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        return p - begin;
    };
    auto count = digits();
    if (p != last && *p == '.') {
        ++p;
        count += digits();
    }
    if (count == 0) return first;
    const bool scientific =
        (static_cast<int>(format) & static_cast<int>(std::chars_format::scientific)) != 0;
    const bool fixed = (static_cast<int>(format) & static_cast<int>(std::chars_format::fixed)) != 0;
    bool exponent = false;
    if (scientific && p != last && (*p == 'e' || *p == 'E')) {
        const char* mark = p++;
        if (p != last && (*p == '+' || *p == '-')) ++p;
        exponent = digits() > 0;
        if (!exponent) p = mark;
    }
    // The scientific form alone asks for an exponent.
    if (scientific && !fixed && !exponent) return first;
    return p;
}

template <class F>
std::from_chars_result FromChars(const char* first, const char* last, F& value,
                                 std::chars_format format) {
    if (format == std::chars_format::hex) return {first, std::errc::invalid_argument};
    const char* end = NumberEnd(first, last, format);
    if (end == first) return {first, std::errc::invalid_argument};
    std::string text(first, end);
    errno = 0;
    F read = ReadBack<F>(text.c_str());
    // Out of range: too large for the type, or so small it would read as zero.
    if (errno == ERANGE && (std::isinf(read) || read == 0))
        return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc()};
}

}  // namespace

namespace std {

to_chars_result to_chars(char* first, char* last, float value) {
    return ToChars(first, last, value, Form::Plain);
}
to_chars_result to_chars(char* first, char* last, double value) {
    return ToChars(first, last, value, Form::Plain);
}
to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return ToChars(first, last, value, format);
}
to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return ToChars(first, last, value, format);
}

from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format format) {
    return FromChars(first, last, value, format);
}
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format format) {
    return FromChars(first, last, value, format);
}

}  // namespace std
