// The game server's form rules: ids, names and progress record strings. What they accept is
// what the storage and every client may meet: an id is printable ASCII, a name well-formed
// UTF-8 of at most 32 UTF-16 units with something visible and no direction control, a record's
// medal count and best score finite numbers from 0 to 1e9.

#include <cmath>

#include "fuzz/fuzz_support.h"
#include "platform/text/utf8.h"
#include "server/record_rules.h"

VELUNOR_FUZZ_TARGET(input) {
    if (IsValidSocialId(input)) {
        FUZZ_CHECK(!input.empty() && input.size() <= MAX_SOCIAL_ID_BYTES);
        for (unsigned char c : input) FUZZ_CHECK(c > 0x20 && c < 0x7F);
    }
    std::string why;
    if (IsValidName(input, &why)) {
        FUZZ_CHECK(input.size() <= MAX_NAME_BYTES);
        FUZZ_CHECK(platform::text::Utf16Length(input) <= MAX_NAME_UNITS);
        const std::u32string decoded = platform::text::DecodeUtf8(input);
        FUZZ_CHECK(!decoded.empty());
        for (char32_t c : decoded) {
            FUZZ_CHECK(c != 0xFFFD && c >= 0x20);
            FUZZ_CHECK(!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069));
            FUZZ_CHECK(c != 0x200E && c != 0x200F && c != 0x061C);
        }
    } else {
        FUZZ_CHECK(!why.empty());
    }
    if (IsValidRecord(input)) {
        const std::string data(input);
        const double medal = RecordMedal(data), score = RecordScore(data);
        FUZZ_CHECK(std::isfinite(medal) && medal >= 0 && medal <= 1e9);
        FUZZ_CHECK(std::isfinite(score) && score >= 0 && score <= 1e9);
    }
}
