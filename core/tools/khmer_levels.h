#pragma once
// The pipeline that makes the shipped Khmer levels ("level-data") from the Unicode word lists:
//
//   normalise -> choose everyday words -> convert to Limon -> keep the words whose tiles are
//   well formed -> measure -> draw the 60 levels with the generator's rules from a seeded
//   shuffle -> write "level-data".
//
// Everything here is a pure function of its inputs, so the shipped file can be rebuilt exactly
// (`velunor-tools khmerlevels`) and a test can check that it still is what the pipeline gives.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/gen_level.h"

namespace Velunor::Tools {

// The seed the shipped levels were drawn with.
constexpr std::uint64_t KHMER_LEVELS_SEED = 60;

struct KhmerLevelSources {
    std::string rankedTsv;     // khmer-words-ranked.tsv: word, positions, score; best first
    std::string longWordList;  // khmer-words-long.txt: ICU-only words, used for lengths 8 and 9
    std::string excluded;      // the reviewed exclusion list (core/tools/data/khmer_excluded.txt)
    // The reviewed choice of long-list words, best first (core/tools/data/khmer_long_kept.txt):
    // the long list has no ranking and is mostly terms and idioms, so a reviewer picks from it.
    std::string longKept;
    std::vector<std::string> specialChar;  // lines of the "special_char" resource
    std::vector<std::string> characters;   // lines of the "characters" resource
};

struct KhmerLevelWord {
    std::string unicode;  // normalised spelling
    std::string legacy;   // Limon text, as shipped
    int length = 0;       // measured with "special_char"
    int score = 0;        // from the ranked list; 0 for words of the long list
    bool fromLongList = false;
    std::vector<std::string> pieces;  // its tiles
};

struct KhmerLevels {
    std::array<std::vector<KhmerLevelWord>, LEVEL_COUNT> levels;
    // Words that would have been chosen but cut into a tile that starts with a mark.
    std::vector<KhmerLevelWord> badTiles;
    // Words that would have been chosen but do not survive the trip to Limon and back.
    std::vector<KhmerLevelWord> lostInConversion;
    // Lines of the long-list choice that are not words of the long list.
    std::vector<std::string> keptButNotListed;
    // The next words of each length that passed every check but found no room, best first:
    // what comes in when a reviewer excludes a chosen word.
    std::vector<KhmerLevelWord> runnersUp;
    // Per measured length 2…9: words the table asks for and words chosen.
    LevelComposition wanted{};
    LevelComposition chosen{};
};

// Builds the levels; nullopt with a one-line reason in `error` when a source is unusable.
std::optional<KhmerLevels> BuildKhmerLevels(const KhmerLevelSources& sources, std::uint64_t seed,
                                            std::string* error);

// The "level-data" text: {"levels": [{"level": 1, "words": [...]}, ...]}, one level a line.
std::string KhmerLevelsJson(const KhmerLevels& levels);

// A line per word for review: level (or why it is left out), measured length, score, source
// list, Unicode, Limon, tiles.
std::string KhmerLevelsReview(const KhmerLevels& levels);

// The words of an exclusion list: one per line, "#" starts a comment, blank lines are skipped.
std::vector<std::string> ParseWordList(std::string_view text);

// True when every tile starts with a base letter (a line of `characters`), a lead vowel
// (e é E) or a lead sign (R )) and holds a base letter: a tile that starts with a mark would
// show that mark on its own.
bool TilesAreWellFormed(const std::vector<std::string>& pieces,
                        const std::vector<std::string>& characters);

}  // namespace Velunor::Tools
