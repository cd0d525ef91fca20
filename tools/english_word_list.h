#pragma once
// Builds the English dictionary resource ("DataEn/WordList") from the curated word list: a TSV
// with one row per word, its hint and its difficulty rank. The resource is generated, never
// edited by hand, so that the shipped dictionary can always be traced back to the list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velunor::Tools {

struct EnglishWordEntry {
    std::string word;
    std::string definition;
    std::uint64_t rank = 0;
};

// Reads the TSV text: a header row naming the columns "word", "definition" and "rank" (in any
// order; other columns are ignored), then one row per word. Returns the entries sorted by rank,
// easiest first. A malformed row gives nullopt and `error` "line N: reason".
std::optional<std::vector<EnglishWordEntry>> ParseEnglishWordTsv(std::string_view tsv,
                                                                 std::string* error);

// The resource text for entries already in play order: the first entry is "eg0", and levels take
// ten consecutive entries. Members keep that order and the text ends with a line feed.
std::string EnglishWordListJson(const std::vector<EnglishWordEntry>& entries);

// Both steps at once: TSV text in, resource text out (or nullopt with the reason in `error`).
std::optional<std::string> BuildEnglishWordList(std::string_view tsv, std::string* error);

}  // namespace Velunor::Tools
