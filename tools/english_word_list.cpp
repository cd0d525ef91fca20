/*
 * Turns tab-separated word rows into the JSON text of a dictionary resource. ParseEnglishWordTsv
 * walks the text line by line, finds its columns through the header row and gives up at the first
 * fault with the line number in the message. EnglishWordListJson names the members by position
 * alone, so entries have to arrive sorted by rank, which the parser does last.
 * BuildEnglishWordList chains the two and passes a parse failure through.
 */
#include "tools/english_word_list.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/text/utf8.h"

namespace Velunor::Tools {

namespace {

// Left in place, the mark would become part of the first column's name, and the header check would
// not recognise that column.
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr const char* REQUIRED_COLUMNS[] = {"word", "definition", "rank"};

// Returns one field more than there are tabs, so empty fields keep their place: "a\t\tb" gives
// "a", "" and "b", and an empty line gives one empty field. The fields are views into `line` and
// are valid only as long as its text is.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Decoding replaces every broken sequence with U+FFFD, so only valid text survives the round
// trip unchanged. The JSON writer would otherwise mangle such bytes in the shipped file.
bool IsValidUtf8(std::string_view text) {
    return platform::text::EncodeUtf8(platform::text::DecodeUtf8(text)) == text;
}

std::string LineError(std::size_t lineNumber, const std::string& reason) {
    return "line " + std::to_string(lineNumber) + ": " + reason;
}

}  // namespace

std::optional<std::vector<EnglishWordEntry>> ParseEnglishWordTsv(std::string_view tsv,
                                                                 std::string* error) {
    // Lets callers pass a null `error` when they only need to know that parsing failed.
    auto fail = [&](const std::string& reason) -> std::optional<std::vector<EnglishWordEntry>> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (tsv.substr(0, UTF8_BOM.size()) == UTF8_BOM) tsv.remove_prefix(UTF8_BOM.size());

    std::vector<EnglishWordEntry> entries;
    std::map<std::uint64_t, std::size_t> rankLine;  // rank -> line that claimed it
    std::map<std::string, std::size_t> wordLine;
    std::size_t wordColumn = 0, definitionColumn = 0, rankColumn = 0, columnCount = 0;
    bool haveHeader = false;

    // Counts blank lines too, so the number in a message matches what an editor shows.
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < tsv.size()) {
        std::size_t end = tsv.find('\n', pos);
        if (end == std::string_view::npos) end = tsv.size();
        std::string_view line = tsv.substr(pos, end - pos);
        // On a last line without a line feed this goes one past the size; the loop condition then
        // ends the loop before `pos` is used again.
        pos = end + 1;
        ++lineNumber;
        // Lists saved by Windows editors end their lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;

        std::vector<std::string_view> fields = SplitTabs(line);
        if (!haveHeader) {
            std::map<std::string_view, std::size_t> columns;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // A repeated name is refused even for a column that is otherwise ignored.
                if (!columns.emplace(fields[i], i).second)
                    return fail(LineError(lineNumber, "the header names the column \"" +
                                                          std::string(fields[i]) + "\" twice"));
            }
            for (const char* name : REQUIRED_COLUMNS) {
                if (!columns.count(name))
                    return fail(LineError(
                        lineNumber, "the header has no column \"" + std::string(name) + "\""));
            }
            // The loop above has proved that these names exist, so operator[] only looks them up
            // and inserts nothing.
            wordColumn = columns["word"];
            definitionColumn = columns["definition"];
            rankColumn = columns["rank"];
            columnCount = fields.size();
            haveHeader = true;
            continue;
        }

        // This check also keeps the three column indexes within `fields` for the accesses below.
        if (fields.size() != columnCount)
            return fail(LineError(lineNumber, "expected " + std::to_string(columnCount) +
                                                  " tab-separated fields, found " +
                                                  std::to_string(fields.size())));
        if (!IsValidUtf8(line)) return fail(LineError(lineNumber, "the row is not valid UTF-8"));

        EnglishWordEntry entry;
        entry.word = std::string(fields[wordColumn]);
        entry.definition = std::string(fields[definitionColumn]);
        std::string_view rankText = fields[rankColumn];
        if (entry.word.empty()) return fail(LineError(lineNumber, "the word is empty"));
        if (entry.definition.empty())
            return fail(LineError(lineNumber, "the word \"" + entry.word + "\" has no definition"));

        const char* first = rankText.data();
        const char* last = first + rankText.size();
        auto [rankEnd, ec] = std::from_chars(first, last, entry.rank);
        // from_chars takes no leading space or sign here, and it stops at the first character that
        // is not a digit: "12a" leaves rankEnd at the "a" and is refused. A number that is too
        // large is still read to its last digit, so "99999999999999999999" passes this test and
        // gets its own message below.
        if (rankText.empty() || ec == std::errc::invalid_argument || rankEnd != last)
            return fail(LineError(lineNumber, "the rank \"" + std::string(rankText) +
                                                  "\" is not a whole number of 0 or more"));
        if (ec == std::errc::result_out_of_range)
            return fail(
                LineError(lineNumber, "the rank " + std::string(rankText) + " is too large"));

        // Unique ranks leave the sort below a single possible order, although std::sort is not
        // stable.
        if (auto [it, added] = rankLine.emplace(entry.rank, lineNumber); !added)
            return fail(LineError(lineNumber, "the rank " + std::to_string(entry.rank) +
                                                  " is already used on line " +
                                                  std::to_string(it->second)));
        // Words are compared byte for byte, so "Cat" and "cat" count as two words.
        if (auto [it, added] = wordLine.emplace(entry.word, lineNumber); !added)
            return fail(LineError(lineNumber, "the word \"" + entry.word +
                                                  "\" is already listed on line " +
                                                  std::to_string(it->second)));
        entries.push_back(std::move(entry));
    }

    // Reached with empty text and with text of nothing but blank lines.
    if (!haveHeader) return fail("the list is empty: no header row");
    if (entries.empty()) return fail("the list has a header but no words");
    std::sort(entries.begin(), entries.end(),
              [](const EnglishWordEntry& a, const EnglishWordEntry& b) { return a.rank < b.rank; });
    return entries;
}

// Ranks may have gaps because only the position counts: ranks 5, 20 and 100 become "eg0", "eg1"
// and "eg2". The ordered JSON type keeps insertion order; the plain one sorts its keys and would
// put "eg10" before "eg2".
std::string EnglishWordListJson(const std::vector<EnglishWordEntry>& entries) {
    // Made an object explicitly so that an empty list is written as {} and not as null.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["def"] = entries[i].definition;
        value["word"] = entries[i].word;
        doc["eg" + std::to_string(i)] = std::move(value);
    }
    // Parsed entries are already valid UTF-8; replacing keeps the writer from throwing for
    // callers that build entries by hand.
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<std::string> BuildEnglishWordList(std::string_view tsv, std::string* error) {
    auto entries = ParseEnglishWordTsv(tsv, error);
    if (!entries) return std::nullopt;
    return EnglishWordListJson(*entries);
}

}  // namespace Velunor::Tools
