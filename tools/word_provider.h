#pragma once
// A development component that tries the vowel reordering on a Unicode word list (the text
// resource "hello") and reports in the log which lines it cannot handle.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/component.h"

class KRO_WordProvider : public platform::Component {
  public:
    // Walks the lines of "hello" until `numWord` of them have been reordered (all lines when
    // `numWord` is 0 or less). Lines with a subscript, a split vowel or the short-BA pair បា are
    // skipped: moving the pre-base vowel one place cannot draw them. The log is the only output.
    void LoadAndGenerateWord(std::int32_t numWord);

    std::string CleanString(std::string_view input) const;
    std::string CleanString(std::string_view input, char16_t newChar) const;
    std::string CleanStringOa(std::string_view input) const;
    std::string ReplaceAt(std::string_view input, std::int32_t index, char16_t newChar) const;
};
