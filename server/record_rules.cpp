/*
 * Decides whether a player id, a name or a record string is acceptable, and reads the medal count
 * and best score out of a record. Each IsValid function stops at the first rule broken and leaves
 * the reason in `why` through Fail, with a byte limit tested ahead of the closer checks. Split
 * cuts a record into fields that IsNumber and IsInt32 then judge. RecordMedal and RecordScore
 * leave the reading to the records functions and check nothing themselves.
 */
#include "server/record_rules.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/text/utf8.h"
#include "progress/records/record_strings.h"

namespace {

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Keeps empty pieces, so "5||1" gives three, the middle one empty, and an empty text gives one.
// The pieces point into `text` and hold only as long as its characters do.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        auto at = text.find(sep);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 1);
    }
}

bool IsNumber(std::string_view piece) {
    if (piece.empty()) return false;
    double value = 0;
    // from_chars takes no leading space or plus sign and ignores the locale; the test on `end`
    // refuses leftovers, as in "12x". It does read "inf" and "nan", which isfinite keeps out.
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value,
                                     std::chars_format::general);
    return ec == std::errc() && end == piece.data() + piece.size() && std::isfinite(value) &&
           value >= 0 && value <= 1e9;
}

bool IsInt32(std::string_view piece) {
    if (piece.empty()) return false;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Refuses "1.0", where reading stops at the point, and "2147483648", which is out of range; a
    // negative number passes.
    return ec == std::errc() && end == piece.data() + piece.size();
}

// The explicit direction controls: marks, embeddings, overrides and isolates. Their effect
// reaches past the name (an unclosed override turns the rest of the line around), so a name
// may hold none of them; letters of right-to-left scripts stay welcome.
bool IsDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Characters that show nothing by themselves (format characters and Unicode's default-ignorable
// code points). Allowed inside a name (Khmer writes U+200B between words, joiners shape some
// scripts), but a name needs something else to be seen.
bool IsInvisible(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF) || c == 0x2800;
}

}  // namespace

bool IsValidSocialId(std::string_view id, std::string* why) {
    if (id.empty()) return Fail(why, "social_id is empty");
    if (id.size() > MAX_SOCIAL_ID_BYTES) return Fail(why, "social_id is longer than 64 characters");
    for (unsigned char c : id)
        if (c <= 0x20 || c >= 0x7F)
            return Fail(why, "social_id holds a character other than printable ASCII");
    return true;
}

bool IsValidName(std::string_view name, std::string* why) {
    if (name.empty()) return Fail(why, "name is empty");
    // 96 bytes lose no name the 32-unit limit would allow: a code point takes at most 3 bytes per
    // UTF-16 unit, and 32 * 3 = 96.
    if (name.size() > MAX_NAME_BYTES) return Fail(why, "name is too long");
    std::u32string decoded = platform::text::DecodeUtf8(name);
    bool visible = false;
    for (char32_t c : decoded) {
        if (c == 0xFFFD) return Fail(why, "name is not valid UTF-8");
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029)
            return Fail(why, "name holds control characters");
        if (IsDirectionControl(c)) return Fail(why, "name holds text direction controls");
        if (!platform::text::IsUnicodeWhiteSpace(c) && !IsInvisible(c)) visible = true;
    }
    if (!visible) return Fail(why, "name is only white space or invisible characters");
    // Characters beyond U+FFFF count as two units: 16 emoji of that kind fill the limit and a 17th
    // is refused.
    if (platform::text::Utf16Length(name) > MAX_NAME_UNITS)
        return Fail(why, "name is longer than 32 characters");
    return true;
}

bool IsValidRecord(std::string_view data, std::string* why) {
    if (data.size() > MAX_RECORD_BYTES) return Fail(why, "data is too long");
    auto pieces = Split(data, '|');
    if (pieces.size() != 3) return Fail(why, "data must be three fields: best|medals|level");
    if (!IsNumber(pieces[0]))
        return Fail(why, "the best score in data is not a number of 0 or more");
    if (!IsNumber(pieces[1]))
        return Fail(why, "the medal count in data is not a number of 0 or more");
    if (!IsInt32(pieces[2])) return Fail(why, "the level in data is not a whole number");
    return true;
}

double RecordMedal(const std::string& data) {
    return records::MedalFrom(data);
}
double RecordScore(const std::string& data) {
    return records::HighScoreFrom(data);
}
