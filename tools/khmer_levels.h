#pragma once
// The pipeline that makes the shipped Khmer levels ("level-data") from the Unicode word lists:
//
//   normalise -> leave out the reviewed exclusions and the family policy's words -> order by
//   register (everyday first), the reviewed first words ahead -> convert to Limon -> measure ->
//   keep the words spelt the standard way that end in no clause word and whose tiles are well
//   formed, show their word's Unicode and shape cleanly -> fit the generator's table to the
//   words there are -> draw the 60 levels from a seeded shuffle, keeping each level varied ->
//   write "level-data".
//
// Everything here is a pure function of its inputs, so the shipped file can be rebuilt exactly
// (`velunor-tools khmerlevels`) and a test can check that it still is what the pipeline gives.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tools/gen_level.h"

namespace Velunor::Tools {

// The seed the shipped levels were drawn with.
constexpr std::uint64_t KHMER_LEVELS_SEED = 60;

struct KhmerLevelSources {
    std::string rankedTsv;     // khmer-words-ranked.tsv: word, positions, score; best first
    std::string longWordList;  // khmer-words-long.txt: ICU-only words, used for lengths 8 and 9
    std::string excluded;      // the reviewed exclusion list (tools/data/khmer_excluded.txt)
    // The reviewed choice of long-list words, best first (tools/data/khmer_long_kept.txt):
    // the long list has no ranking and is mostly terms and idioms, so a reviewer picks from it.
    std::string longKept;
    // Words and roots of the family policy (tools/data/khmer_family_policy.txt): a word
    // that holds one (weapons, war, alcohol, racism) never becomes a level word.
    std::string familyPolicy;
    // The reviewed register of the words (tools/data/khmer_register.txt): "formal:" and
    // "technical:" head the words of each; a word listed under neither is everyday.
    std::string registers;
    // The words a child meets first, in the order the first levels use them
    // (tools/data/khmer_first_words.txt, optional): each goes ahead of the other words of its
    // length. Reviewed by hand; a line that is no candidate is reported.
    std::string firstWords;
    // Words spelt with ំ before a consonant that are the standard spelling although a form with
    // ម្ is listed too (tools/data/khmer_spelling_kept.txt: ជំងឺ, ចំការ, សំបក …), reviewed
    // by hand; every other such word is refused as the old spelling of its ម្ form.
    std::string spellingKept;
    std::vector<std::string> specialChar;  // lines of the "special_char" resource
    std::vector<std::string> characters;   // lines of the "characters" resource
    // The shaping check (KhmerShaper::Check): the word's Unicode and its tiles' Unicode ->
    // nullopt when they shape cleanly, else why not. Left empty, nothing is shaped.
    std::function<std::optional<std::string>(const std::string& word,
                                             const std::vector<std::string>& tiles)>
        shape;
};

enum class WordRegister { Everyday, Formal, Technical };
const char* RegisterName(WordRegister r);

struct KhmerLevelWord {
    std::string unicode;  // normalised spelling
    std::string legacy;   // Limon text, as shipped
    int length = 0;       // measured with "special_char"
    int score = 0;        // from the ranked list; 0 for words of the long list
    bool fromLongList = false;
    WordRegister reg = WordRegister::Everyday;
    std::string head;                        // the word its compound is built on (HeadWord)
    std::vector<std::string> pieces;         // its tiles
    std::vector<std::string> piecesUnicode;  // each tile's slice of the word's Unicode
};

// A word looked at that cannot ship, and why: not the standard spelling, a clause, or it
// cannot be shown as tiles.
struct RefusedKhmerWord {
    KhmerLevelWord word;
    std::string reason;
};

struct KhmerLevels {
    std::array<std::vector<KhmerLevelWord>, LEVEL_COUNT> levels;
    // Words looked at that cannot ship: not spelt the standard way (KhmerSpellingCheck), ending
    // in a clause word (ClauseEnding), changed in the trip to Limon and back, cut into a tile
    // that starts with a mark, cut a syllable apart, or shaped badly.
    std::vector<RefusedKhmerWord> refused;
    // Candidates left out by the family policy, with the policy entry they hold.
    std::vector<std::pair<std::string, std::string>> policyLeftOut;
    // Lines of the long-list choice that are not words of the long list.
    std::vector<std::string> keptButNotListed;
    // The next words of each length that passed every check but were not drawn, best first:
    // what comes in when a reviewer excludes a chosen word.
    std::vector<KhmerLevelWord> runnersUp;
    // Lines of the first-words list that are no candidate, and why.
    std::vector<std::pair<std::string, std::string>> firstNotCandidates;
    // Every word of both lists the spelling check refuses, and why: for the reviewers.
    std::vector<std::pair<std::string, std::string>> misspeltInLists;
    // Per measured length 2…9: words the table asks for and words drawn into the levels.
    LevelComposition wanted{};
    LevelComposition chosen{};
};

// The rows the levels are drawn with, given how many good words of each length there are: the
// generator's table, where a length has fewer words than the table asks for, the missing ones
// taken from the nearest length that has words to spare (the shorter on a tie), each from the
// level whose row has changed least so far (then the one with the most words of that length,
// then the later one). So no level's mix of lengths changes more than it must.
std::array<LevelComposition, LEVEL_COUNT> FitLevelRows(const LevelComposition& available);

// The words of each length a level holds.
LevelComposition RowOf(const std::vector<KhmerLevelWord>& level);

// Builds the levels; nullopt with a one-line reason in `error` when a source is unusable.
std::optional<KhmerLevels> BuildKhmerLevels(const KhmerLevelSources& sources, std::uint64_t seed,
                                            std::string* error);

// The "level-data" text: {"levels": [{"level": 1, "words": [...]}, ...]}, one level a line.
std::string KhmerLevelsJson(const KhmerLevels& levels);

// A line per word for review: level (or why it is left out), measured length, score, source
// list, Unicode, Limon, tiles.
std::string KhmerLevelsReview(const KhmerLevels& levels);

// The figures of a build, for the tool's output and the review: words per length wanted and
// drawn, the levels whose mix of lengths differs from the table's row (asked -> drawn), the
// words refused with their reasons, the words of the family policy left out, the first words
// that are no candidate, the register shares per ten levels and the level sizes.
std::string KhmerLevelsSummary(const KhmerLevels& levels);

// The words of an exclusion list: one per line, "#" starts a comment, blank lines are skipped.
std::vector<std::string> ParseWordList(std::string_view text);

// The word a compound is built on: the first word of its split into two or more listed words
// with the fewest pieces (the shorter first word on a tie), else its shortest listed
// beginning, else the word itself. ជំងឺទឹកនោមផ្អែម -> ជំងឺ, មូលធនបរទេស -> មូលធន, មូលធន -> មូល.
// `dictionary` holds normalised words. The levels use a word and its head word each at most
// once in ten levels, so មូលធន and មូលធនបរទេស, or ជំងឺ and ជំងឺមហារីក, are ten levels apart.
std::string HeadWord(const std::string& word, const std::unordered_set<std::string>& dictionary);

// True when every tile starts with a base letter (a line of `characters`), a lead vowel
// (e é E) or a lead sign (R )) and holds a base letter: a tile that starts with a mark would
// show that mark on its own.
bool TilesAreWellFormed(const std::vector<std::string>& pieces,
                        const std::vector<std::string>& characters);

}  // namespace Velunor::Tools
