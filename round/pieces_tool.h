#pragma once
// The "pieces" tool for content authors: how the round cuts words into tiles.
//
//   pieces --km|--en [--unicode] [WORD...]
//
// Prints each word's pieces, tab-separated, one word a line: the words given, or one per line of
// `in` when none are given (an empty line gives an empty line). With --unicode (Khmer only) each
// line is instead a JSON array of the word's tiles as [legacy, unicode] pairs, the Unicode being
// the tile's slice of the word's reading ([["ex","ខេ"],["tþ","ត្ត"]]); a word whose tiles cut a
// syllable apart gets null in place of each Unicode and its reason on `err`. Words are first made
// what the level loaders make of them (Khmer: white space removed; English: trimmed and
// upper-cased), so the pieces are the tiles the round shows. Khmer base letters come from the
// "characters" resource.

#include <iosfwd>
#include <string>
#include <vector>

namespace Velunor {

// Exit codes: 0 done, 1 the "characters" resource is missing or (with --unicode) a word's tiles cut
// a syllable apart, 2 wrong usage (with a line on `err`).
int RunPiecesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace Velunor
