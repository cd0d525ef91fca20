/*
 * Turns the tab-separated character table into the text of C++ initializer rows. The input passes
 * through line splitting, a header lookup by column name, and a per-line check that builds a Row.
 * The rows are then sorted by legacy code point, checked for duplicates and printed. The first
 * problem ends the run with a line number and a reason, so a caller never gets a partial table.
 */
#include "tools/legacy_khmer_table_gen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/text/utf8.h"

namespace Velunor::Tools {
namespace {

// One checked table line. role holds the enumerator name that goes into the output, not the
// spelling in the TSV, and shown is used just for the trailing comment.
struct Row {
    char32_t legacy = 0;
    std::vector<char32_t> unicode;
    std::string role;
    bool variant = false;
    std::string shown;
};

// The left side must match the role cell exactly, case included. The right side is pasted after
// "LegacyRole::", so a new entry needs an enumerator of that name where the rows are compiled.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> ROLE_NAMES = {{
    {"punctuation", "Punctuation"},
    {"digit", "Digit"},
    {"ligature", "Ligature"},
    {"sign/mark", "Sign"},
    {"subscript", "Subscript"},
    {"base consonant", "BaseConsonant"},
    {"vowel part ending", "VowelPartEnding"},
    {"vowel part lead", "VowelPartLead"},
    {"dependent vowel", "DependentVowel"},
    {"independent vowel", "IndependentVowel"},
}};

// The notes column names the display variants in these words; the plain form of the same
// letter is the one a writer looks up.
constexpr std::array<std::string_view, 7> VARIANT_WORDS = {
    "raised form", "deep form",  "small form",      "large form",
    "tall form",   "short form", "alternative code"};

// Empty cells are kept so that cell positions stay in step with the header: "a\t\tb" gives "a", ""
// and "b". The views point into the line, which has to outlive them.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// Accepts "U+" and four to six upper-case hex digits, so "U+17D2" gives 0x17D2 while "U+17d2" and
// "17D2" are refused.
std::optional<char32_t> ParseCodePoint(std::string_view text) {
    if (text.size() < 6 || text.size() > 8 || text.substr(0, 2) != "U+") return std::nullopt;
    char32_t value = 0;
    for (char c : text.substr(2)) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    // Six digits can reach 0xFFFFFF, which is beyond the last Unicode code point.
    if (value > 0x10FFFF) return std::nullopt;
    return value;
}

std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

std::optional<std::string> GenerateLegacyKhmerTable(std::string_view tsv, std::string* error) {
    // Returns nullopt itself, so a check can report and leave in one statement.
    auto fail = [error](std::size_t line, const std::string& reason) -> std::optional<std::string> {
        if (error) *error = "line " + std::to_string(line) + ": " + reason;
        return std::nullopt;
    };
    std::vector<std::string> lines = platform::text::SplitLines(tsv);
    if (lines.empty() || lines[0].empty()) return fail(1, "no header row");

    std::vector<std::string_view> header = SplitTabs(lines[0]);
    // Looking columns up by name lets the TSV reorder them or carry extra ones.
    auto column = [&header](std::string_view name) -> int {
        auto it = std::find(header.begin(), header.end(), name);
        return it == header.end() ? -1 : static_cast<int>(it - header.begin());
    };
    const int legacyCol = column("legacy_code_point");
    const int unicodeCol = column("unicode_code_points");
    const int roleCol = column("role");
    const int notesCol = column("notes");
    const int shownCol = column("legacy");
    if (legacyCol < 0 || unicodeCol < 0 || roleCol < 0 || notesCol < 0 || shownCol < 0)
        return fail(
            1,
            "the header must name legacy, legacy_code_point, unicode_code_points, role and notes");

    std::vector<Row> rows;
    // Index 0 is the header, and i + 1 is the line number an editor shows.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::vector<std::string_view> cells = SplitTabs(line);
        // Extra cells are tolerated; a missing one would put the column indexes below out of
        // range.
        if (cells.size() < header.size()) return fail(i + 1, "too few columns");
        Row row;
        auto legacy = ParseCodePoint(cells[static_cast<std::size_t>(legacyCol)]);
        if (!legacy) return fail(i + 1, "bad legacy code point");
        row.legacy = *legacy;
        std::string_view rest = cells[static_cast<std::size_t>(unicodeCol)];
        // Takes one code point per pass. Two spaces in a row produce an empty piece, which fails
        // to parse, while a single trailing space just ends the loop.
        while (!rest.empty()) {
            std::size_t space = rest.find(' ');
            auto cp = ParseCodePoint(rest.substr(0, space));
            if (!cp) return fail(i + 1, "bad Unicode code point");
            row.unicode.push_back(*cp);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        if (row.unicode.empty() || row.unicode.size() > 5)
            return fail(i + 1, "1 to 5 Unicode code points expected");
        std::string_view role = cells[static_cast<std::size_t>(roleCol)];
        auto named = std::find_if(ROLE_NAMES.begin(), ROLE_NAMES.end(),
                                  [role](const auto& p) { return p.first == role; });
        if (named == ROLE_NAMES.end())
            return fail(i + 1, "unknown role \"" + std::string(role) + "\"");
        row.role = named->second;
        std::string_view notes = cells[static_cast<std::size_t>(notesCol)];
        // A variant word counts wherever it stands in the notes.
        row.variant =
            std::any_of(VARIANT_WORDS.begin(), VARIANT_WORDS.end(),
                        [notes](std::string_view w) { return notes.find(w) != notes.npos; });
        // A bare space between the quotes of the generated comment would be hard to see.
        row.shown = row.legacy == U' ' ? "(space)"
                                       : platform::text::EncodeUtf8(std::u32string(1, row.legacy));
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return fail(lines.size(), "no rows");
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.legacy < b.legacy; });
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].legacy == rows[i - 1].legacy)
            return fail(0, "legacy character " + Hex(rows[i].legacy) + " twice");

    std::string out =
        "// Generated by `velunor-tools legacytable` from tools/data/legacy-khmer-map.tsv.\n"
        "// Edit the TSV and rerun the tool instead of editing these rows.\n"
        "// {legacy character, Unicode code point count, Unicode code points, role, display "
        "variant}\n";
    // A row for 0x0041 with two code points comes out as {0x0041, 2, {0x1780, 0x17B6},
    // LegacyRole::Ligature, false},  // 'A'.
    for (const Row& row : rows) {
        out += "{" + Hex(row.legacy) + ", " + std::to_string(row.unicode.size()) + ", {";
        for (std::size_t k = 0; k < row.unicode.size(); ++k)
            out += (k ? ", " : "") + Hex(row.unicode[k]);
        out += "}, LegacyRole::" + row.role + ", " + (row.variant ? "true" : "false") + "},  // '" +
               row.shown + "'\n";
    }
    return out;
}

}  // namespace Velunor::Tools
