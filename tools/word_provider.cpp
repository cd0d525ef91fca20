/*
 * Runs the vowel reordering over a word list as a trial. LoadAndGenerateWord drops lines with
 * certain marks and passes the others to CleanString, whose result is discarded. The string
 * methods forward to the shared functions in Velunor::Tools, and the two CleanString overloads add
 * this class's flavour.
 */
#include "tools/word_provider.h"

#include "core/vowel_reordering.h"
#include "platform/engine/debug.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"

namespace {

constexpr char16_t COENG = 0x17D2;
constexpr char16_t VOWEL_SIGN_AU = 0x17C5;
constexpr char16_t VOWEL_SIGN_OO = 0x17C4;
constexpr char16_t VOWEL_SIGN_YA = 0x17BF;
constexpr char16_t VOWEL_SIGN_IE = 0x17C0;

// The character occurs somewhere after the first position.
bool HasAfterFirst(std::u16string_view line, char16_t c) {
    // A match at index 0 does not count.
    return line.size() > 1 && line.find(c, 1) != line.npos;
}

}  // namespace

void KRO_WordProvider::LoadAndGenerateWord(std::int32_t numWord) {
    auto text = platform::Resources::LoadText("hello");
    if (!text) {
        platform::Debug::Log("MyData is null");
        return;
    }
    platform::Debug::Log(*text);
    std::int32_t counter = 0;
    for (const std::string& line : platform::text::SplitLines(*text)) {
        const std::u16string units = platform::text::ToUtf16(line);
        // These lines are dropped silently, while the next group leaves a log entry.
        if (HasAfterFirst(units, COENG) || HasAfterFirst(units, VOWEL_SIGN_AU)) continue;
        if (HasAfterFirst(units, VOWEL_SIGN_OO) || HasAfterFirst(units, VOWEL_SIGN_YA) ||
            HasAfterFirst(units, VOWEL_SIGN_IE)) {
            platform::Debug::Log("Skip problem");
            continue;
        }
        // Searches the UTF-8 line, so unlike the checks above it also matches at the very start.
        if (line.find("បា") != std::string::npos) continue;
        CleanString(line);  // the reordered word is not kept: this only tries the lists
        // Skipped lines are not counted. The counter is raised before the comparison, so its first
        // value is 1 and a numWord of 0 or less never stops the loop.
        if (++counter == numWord) break;
    }
}

std::string KRO_WordProvider::CleanString(std::string_view input) const {
    return Velunor::Tools::CleanString(input, Velunor::Tools::Flavour::KRO_WordProvider);
}

std::string KRO_WordProvider::CleanString(std::string_view input, char16_t newChar) const {
    return Velunor::Tools::CleanString(input, newChar, Velunor::Tools::Flavour::KRO_WordProvider);
}

std::string KRO_WordProvider::CleanStringOa(std::string_view input) const {
    return Velunor::Tools::CleanStringOa(input);
}

std::string KRO_WordProvider::ReplaceAt(std::string_view input, std::int32_t index,
                                        char16_t newChar) const {
    return Velunor::Tools::ReplaceAt(input, index, newChar);
}
