#include "progress/records/record_strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text/utf8.h"

namespace records {

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<float> ParseFloat(const std::string& text) {
    std::string t = platform::text::Trim(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseInt(const std::string& text) {
    std::string t = platform::text::Trim(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";
    char buf[48];
    // Whole numbers below ten million print as their digits in that form; no need for printf
    // (a list of many players formats every medal count).
    if (std::fabs(value) < 1e7f && value == std::trunc(value)) {
        auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int32_t>(value)).ptr;
        return std::string(buf, end);
    }
    // Seven significant digits, scientific only for exponents below -4 or from 7 on, as the
    // runtime's general format; "%G" never uses the locale's separator in the C locale, and
    // any other separator is turned back into ".".
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    std::string text = buf;
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

float HighScoreFrom(const std::string& data) {
    return ParseFloat(Split(data, '|')[0]).value_or(0.0f);
}

float MedalFrom(const std::optional<std::string>& data) {
    if (!data) return 0;
    // The second of the pieces between "|"s, without splitting the whole string.
    const std::size_t first = data->find('|');
    if (first == std::string::npos) return 0;
    const std::size_t second = data->find('|', first + 1);
    const std::size_t length = second == std::string::npos ? std::string::npos : second - first - 1;
    return ParseFloat(data->substr(first + 1, length)).value_or(0.0f);
}

std::int32_t LevelUnlockIndexFrom(const std::string& data) {
    auto pieces = Split(data, '|');
    if (pieces.size() < 3) return 1;
    return ParseInt(pieces[2]).value_or(1);
}

}  // namespace records
