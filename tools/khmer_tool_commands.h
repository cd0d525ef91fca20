#pragma once
// The Khmer subcommands of velunor-tools. Each takes the arguments after its name and returns
// the process exit code: 0 done, 1 an input could not be read or was rejected, 2 wrong usage.
//
//   legacy2unicode                      Limon text on stdin -> Unicode on stdout, line by line
//                                       (lines that are not UTF-8 are read as Windows-1252)
//   unicode2legacy                      Unicode on stdin -> Limon text (UTF-8) on stdout
//   legacytable [--tsv F] [--out F]     rewrites platform/text/legacy_khmer_table.inc from the
//                                       TSV (defaults: tools/data/legacy-khmer-map.tsv and
//                                       the source folder's table, run from the source folder)
//   genlevel [--seed S] [--pool FILE]   the level generator: 1.txt … 60.txt in the data folder
//   filter FILE [--out FILE]            the 2–9 length filter on FILE
//   provider N                          the word provider's try-out of "hello", N words
//   khmerlevels [--data DIR] [--exclude FILE] [--long FILE] [--policy FILE] [--register FILE]
//               [--spelling FILE] [--first FILE] [--out FILE] [--seed S] [--review FILE]
//                                       builds resources/level-data.json from the word lists,
//                                       shaping every word it considers in the Khmer OS fonts;
//                                       1 also when a line of the first-words list is unusable

#include <string>
#include <vector>

namespace Velunor::Tools {

using ToolArgs = std::vector<std::string>;

int RunLegacyToUnicode(const ToolArgs& args);
int RunUnicodeToLegacy(const ToolArgs& args);
int RunLegacyTable(const ToolArgs& args);
int RunGenLevel(const ToolArgs& args);
int RunFilter(const ToolArgs& args);
int RunProvider(const ToolArgs& args);
int RunKhmerLevels(const ToolArgs& args);

}  // namespace Velunor::Tools
