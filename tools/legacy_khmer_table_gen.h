#pragma once
// Turns the Limon character table (tools/data/legacy-khmer-map.tsv) into the C++ rows
// of platform/text/legacy_khmer_table.inc. The converter compiles those rows in instead of
// parsing the TSV at start-up; rerun this whenever the TSV changes
// (`velunor-tools legacytable`).

#include <optional>
#include <string>
#include <string_view>

namespace Velunor::Tools {

// The .inc text for the TSV text, or nullopt with "line N: reason" in `error`. The rows are
// sorted by legacy code point; each carries the legacy character, its Unicode code points, its
// role and whether it is a display variant (a raised, deep, small, large, tall or short form, or
// an alternative code) that a writer picks by rule instead of by lookup.
std::optional<std::string> GenerateLegacyKhmerTable(std::string_view tsv, std::string* error);

}  // namespace Velunor::Tools
