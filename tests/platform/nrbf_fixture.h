#pragma once
// Builds binary streams from an annotated text form, so fixtures can be written and reviewed
// record by record. Tokens, separated by white space:
//   0a ff          bytes in hex, two digits each
//   i32 -1         a little-endian int32 (also i64, f32, f64)
//   "text"         the UTF-8 bytes of the text, nothing else (no quotes inside)
//   str "text"     a length-prefixed string: the byte count as a 7-bit encoded int, then text
//   # ...          a comment to the end of the line

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf_fixture {

inline void PutLe(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The bytes described by `text`, or nullopt (with `error` set) on a malformed token.
inline std::optional<std::vector<std::uint8_t>> Assemble(std::string_view text,
                                                         std::string* error = nullptr) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    auto fail = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
        if (error) *error = why + " at character " + std::to_string(i);
        return std::nullopt;
    };
    auto skipSpace = [&] {
        while (i < text.size()) {
            if (text[i] == '#') {
                while (i < text.size() && text[i] != '\n') ++i;
            } else if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
                ++i;
            } else {
                break;
            }
        }
    };
    auto word = [&] {
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' &&
               text[i] != '\r' && text[i] != '#')
            ++i;
        return std::string(text.substr(start, i - start));
    };
    auto quoted = [&]() -> std::optional<std::string> {
        skipSpace();
        if (i >= text.size() || text[i] != '"') return std::nullopt;
        std::size_t end = text.find('"', i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        std::string s(text.substr(i + 1, end - i - 1));
        i = end + 1;
        return s;
    };
    for (;;) {
        skipSpace();
        if (i >= text.size()) return out;
        if (text[i] == '"') {
            auto s = quoted();
            if (!s) return fail("unterminated text");
            out.insert(out.end(), s->begin(), s->end());
            continue;
        }
        std::string token = word();
        if (token == "str") {
            auto s = quoted();
            if (!s) return fail("str without quoted text");
            auto n = static_cast<std::uint32_t>(s->size());
            while (n >= 0x80) {
                out.push_back(static_cast<std::uint8_t>(n | 0x80));
                n >>= 7;
            }
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), s->begin(), s->end());
        } else if (token == "i32" || token == "i64" || token == "f32" || token == "f64") {
            skipSpace();
            std::string number = word();
            char* end = nullptr;
            if (token == "i32") {
                long long v = std::strtoll(number.c_str(), &end, 10);
                PutLe(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 4);
            } else if (token == "i64") {
                long long v = std::strtoll(number.c_str(), &end, 10);
                PutLe(out, static_cast<std::uint64_t>(v), 8);
            } else if (token == "f32") {
                float v = std::strtof(number.c_str(), &end);
                PutLe(out, std::bit_cast<std::uint32_t>(v), 4);
            } else {
                double v = std::strtod(number.c_str(), &end);
                PutLe(out, std::bit_cast<std::uint64_t>(v), 8);
            }
            if (number.empty() || *end != '\0') return fail("bad number '" + number + "'");
        } else if (token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
                   std::isxdigit(static_cast<unsigned char>(token[1]))) {
            out.push_back(static_cast<std::uint8_t>(std::strtol(token.c_str(), nullptr, 16)));
        } else {
            return fail("unknown token '" + token + "'");
        }
    }
}

inline std::string FixturePath(const std::string& name) {
    return std::string(VELUNOR_FIXTURE_DIR) + "/nrbf/" + name;
}

// The assembled bytes of tests/fixtures/nrbf/<name>; nullopt with `error` set when the file is
// missing or malformed.
inline std::optional<std::vector<std::uint8_t>> LoadFixture(const std::string& name,
                                                            std::string* error = nullptr) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + name;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto bytes = Assemble(text.str(), &why);
    if (!bytes && error) *error = name + ": " + why;
    return bytes;
}

}  // namespace nrbf_fixture
