// The legacy-Khmer conversion both ways, and the helpers the content tools run on word lists.
// Every direction accepts any bytes and gives well-formed UTF-8.

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/text/legacy_khmer.h"

namespace text = platform::text;

VELUNOR_FUZZ_TARGET(input) {
    std::string unicode = text::LegacyKhmerToUnicode(input);
    FUZZ_CHECK(text::IsValidUtf8(unicode));
    std::string legacy = text::UnicodeToLegacyKhmer(input);
    FUZZ_CHECK(text::IsValidUtf8(legacy));
    FUZZ_CHECK(text::IsValidUtf8(text::NormalizeKhmerSpelling(input)));
    (void)text::IsLegacyKhmerText(input);

    // The trip the tools make: a legacy word to Unicode and back, and the other way.
    FUZZ_CHECK(text::IsValidUtf8(text::UnicodeToLegacyKhmer(unicode)));
    FUZZ_CHECK(text::IsValidUtf8(text::LegacyKhmerToUnicode(legacy)));

    std::string decoded = text::Windows1252ToUtf8(input);
    FUZZ_CHECK(text::IsValidUtf8(decoded));
    FUZZ_CHECK(text::IsValidUtf8(text::LegacyKhmerToUnicode(decoded)));
}
