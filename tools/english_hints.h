#pragma once
// The rules an English hint must follow, shared by the dictionary build (which only keeps hints
// that pass) and the tests (which check the shipped dictionary against them):
//
//   - a hint never gives its word away: not the word, an inflection of it ("angrier"), a word
//     WordNet links to it by derivation (anger/angry, speak/speech, lose/loss) or a compound of
//     it with another word (sun/sunlight, bed/bedroom);
//   - the hint of a number word has no digits;
//   - no hint word is much rarer than the answer;
//   - no broken text: no gloss cut off mid-phrase, no unbalanced brackets, no "during of";
//   - one English variety (American spelling, as WordNet's glosses are written): no British-only
//     spelling, no sense that belongs to one country;
//   - family topics only;
//   - across a level list: no identical hint within ten levels, no anagram pair in a level, no
//     hint that names another answer of its level.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/english_word_list.h"
#include "tools/wordnet.h"

namespace Velunor::Tools {

// The frequency of a word the language model does not know.
constexpr double UNKNOWN_LOG10P = -8.0;
// A hint word is "much rarer" than the answer when it is this many powers of ten less frequent
// and neither it nor its base form is in SCOWL's common sizes (up to COMMON_SCOWL_SIZE). The
// language model counts speech, so written words such as "quantity" score low; SCOWL's sizes
// keep those in.
constexpr double RARE_MARGIN = 1.0;
constexpr int COMMON_SCOWL_SIZE = 20;
// No two entries this many levels apart or closer share a hint.
constexpr int SAME_HINT_LEVEL_GAP = 10;
constexpr std::size_t LEVEL_SIZE = 10;

// Everything the rules look words up in.
struct EnglishLexicon {
    std::shared_ptr<const WordNet> wordnet;
    std::map<std::string, int> scowlSize;     // SCOWL english-words.N: the smallest size N
    std::set<std::string> britishOnly;        // SCOWL british-words.*: UK-only spellings
    std::map<std::string, int> americanSize;  // SCOWL american-words.N: US-only spellings
    // Unigram log10 probability; UNKNOWN_LOG10P for words the model lacks.
    std::function<double(const std::string&)> log10p;
    // Related words WordNet has no derivational link for (lose/loss), both ways.
    std::map<std::string, std::set<std::string>> extraRelatives;
    // WordNet::Relatives and the extra ones of the words asked so far.
    mutable std::unordered_map<std::string, std::set<std::string>> relatives;
    const std::set<std::string>& RelativesOf(const std::string& word) const;
};

// Reads the SCOWL lists of `folder` (Debian: /usr/share/dict/scowl) into the lexicon's
// scowlSize and britishOnly; false with the reason in `error`.
bool LoadScowl(const std::string& folder, EnglishLexicon& lexicon, std::string* error);

// Reads the reviewed pairs of related words (tools/data/english_related.txt: two words a
// line, "#" comments) into the lexicon's extraRelatives; false with "line N: reason".
bool ParseRelatedWords(std::string_view text, EnglishLexicon& lexicon, std::string* error);

// The text with every "( ... )" aside removed and the spaces tidied.
std::string WithoutAsides(std::string_view text);

// Lower-case letter runs of a text: "one's 24-hour day" -> one, s, hour, day.
std::vector<std::string> HintTokens(std::string_view text);
bool IsFunctionWord(std::string_view token);

// The definition clauses of a WordNet gloss, examples (quoted clauses) left out.
std::vector<std::string> DefinitionClauses(std::string_view gloss);
// The hint a gloss gives: its first definition clause that is not a fragment (a usage note such
// as "used of physical heat", a clause cut short or too thin to guess from), trimmed: a leading
// "(of persons)" restriction dropped, a ": " list cut off, asides dropped from a long clause.
// nullopt with the reason when no clause serves or the gloss carries a subject label such as
// "(physics)".
std::optional<std::string> HintFromGloss(std::string_view gloss, std::string* reason);

// True when `text` names the family-unfriendly topics the game leaves out, or marks itself
// offensive, slang, an abbreviation or a brand.
bool NamesSensitiveTopic(std::string_view text);
// True when `text` restricts a sense to one country ("a United States unit of weight").
bool NamesOneCountry(std::string_view text);
// A sense domain that makes a hint technical ("physics", "computer_science", "baseball").
bool IsTechnicalDomain(std::string_view domain);
// True when a definition names such a subject ("a team of professional baseball players").
bool NamesTechnicalSubject(std::string_view text);

// True when the token gives `word` away (see above).
bool TokenRevealsWord(const EnglishLexicon& lexicon, std::string_view word, std::string_view token);
// True for words such as "ten", "hundred", "dozen": some sense of theirs is also written in
// digits.
bool IsNumberWord(const WordNet& wordnet, std::string_view word);
// The frequency of a token, or of its base form when that is more frequent ("occurred").
double TokenLog10p(const EnglishLexicon& lexicon, std::string_view token);
// The smallest SCOWL size of a token or its base form; 99 when SCOWL lacks both.
int TokenScowlSize(const EnglishLexicon& lexicon, std::string_view token);

// The reason `hint` cannot be the hint of `word`, or nullopt when it can.
std::optional<std::string> HintProblem(const EnglishLexicon& lexicon, std::string_view word,
                                       std::string_view hint);
// The broken-text part of HintProblem alone.
std::optional<std::string> BrokenTextProblem(std::string_view hint);
// HintProblem for every entry, one line each ("word: reason").
std::vector<std::string> HintProblems(const EnglishLexicon& lexicon,
                                      const std::vector<EnglishWordEntry>& entries);

// The variety rules broken by a whole dictionary in play order (ten entries a level): each clash
// names the later of the two entries, the one the build pushes out.
struct VarietyClash {
    std::size_t later = 0;
    std::string problem;
};
std::vector<VarietyClash> FindVarietyClashes(const EnglishLexicon& lexicon,
                                             const std::vector<EnglishWordEntry>& entries);
// The same, one line per clash.
std::vector<std::string> VarietyProblems(const EnglishLexicon& lexicon,
                                         const std::vector<EnglishWordEntry>& entries);

}  // namespace Velunor::Tools
