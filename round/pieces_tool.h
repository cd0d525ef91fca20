#pragma once
// The "pieces" tool for content authors: how the round cuts words into tiles.
//
//   pieces --km|--en [WORD...]
//
// Prints each word's pieces, tab-separated, one word a line: the words given, or one per line of
// `in` when none are given (an empty line gives an empty line). Words are first made what the
// level loaders make of them (Khmer: white space removed; English: trimmed and upper-cased), so
// the pieces are the tiles the round shows. Khmer base letters come from the "characters"
// resource.

#include <iosfwd>
#include <string>
#include <vector>

namespace Velunor {

// Exit codes: 0 done, 1 the "characters" resource is missing, 2 wrong usage (with a line on `err`).
int RunPiecesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace Velunor
