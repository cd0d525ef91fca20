#pragma once
// The rules an English hint must follow, shared by the dictionary build (which only keeps hints
// that pass) and the tests (which check the shipped dictionary against them):
//
//   - a hint never gives its word away: not the word, an inflection of it ("angrier", "spoke"),
//     a word WordNet links to it by derivation (anger/angry, speak/speech, lose/loss) or an
//     inflection of one ("chosen" for choice), a compound of it with another word (sun/sunlight,
//     bed/bedroom), or a word that shares a large beginning or end with it (the stem: "producing"
//     for productive, "over" for overcome, "place" for replace, "across" for cross);
//   - the hint of a number word has no digits;
//   - no hint word is much rarer than the answer;
//   - no broken text: no gloss cut off mid-phrase, no unbalanced brackets, no "during of";
//   - one English variety (American spelling, as WordNet's glosses are written): no British-only
//     spelling, no sense that belongs to one country, no word that names different things in
//     the US and the UK ("football");
//   - family topics only: no word of the left-out topics or of the excluded words;
//   - across a level list in play order: no two entries share a hint, no anagram pair in a level,
//     no hint that names another answer of its level; the beginners' levels have short hints of
//     words a beginner knows, and hard three-letter words come after them.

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
constexpr std::size_t LEVEL_SIZE = 10;
// A hint word gives the answer away when one of the two is the beginning or the end of the other
// and at least WHOLE_WORD_MIN_LETTERS letters and half of it long ("over" in overcome, "mind" in
// remind, "cross" in across), or when they share a beginning, a stem, of at least
// STEM_MIN_LETTERS letters and half of the longer ("produc" in producing and productive).
// Shorter overlaps are chance ("art" in part, "thin" in things and think, "passi" in passing and
// passionate), and so is a shared end that is a suffix ("amount" and discount) and a function
// word that does not begin the answer ("very" in recovery).
constexpr std::size_t WHOLE_WORD_MIN_LETTERS = 4;
constexpr std::size_t STEM_MIN_LETTERS = 6;
// The beginners' levels (1 to BEGINNER_LEVELS): hints of at most BEGINNER_MAX_HINT characters,
// and the rarity rule in its strict form: only a word of SCOWL's smallest size
// (BEGINNER_SCOWL_SIZE) excuses a hint word much rarer than the answer.
constexpr int BEGINNER_LEVELS = 20;
constexpr std::size_t BEGINNER_MAX_HINT = 60;
constexpr int BEGINNER_SCOWL_SIZE = 10;
// A three-letter word gives the fewest tiles to guess from, so one the language model scores
// below HARD_THREE_LETTER_LOG10P (con, ego, era, pro, bid: -4.4 to -5.1) plays only after level
// LATE_HARD_WORD_LEVEL. SCOWL's sizes do not tell them apart: "bid" is in its smallest size.
constexpr double HARD_THREE_LETTER_LOG10P = -4.4;
constexpr int LATE_HARD_WORD_LEVEL = 40;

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
    // The words kept out of the list and of every hint (english_excluded.txt), inflections too.
    std::set<std::string, std::less<>> excluded;
    // WordNet::Relatives and the extra ones of the words asked so far.
    mutable std::unordered_map<std::string, std::set<std::string>> relatives;
    const std::set<std::string>& RelativesOf(const std::string& word) const;
};

// Reads the SCOWL lists of `folder` (Debian: /usr/share/dict/scowl), sizes up to 35 only, into
// the lexicon's scowlSize, americanSize and britishOnly; false with the reason in `error`.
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

// True when `token` or its base form is an excluded word of the lexicon.
bool IsExcludedToken(const EnglishLexicon& lexicon, std::string_view token);
// True for a word that names different things in the US and the UK ("football", "pants").
bool NamesDifferentThings(std::string_view token);
// True for a three-letter answer that plays only after LATE_HARD_WORD_LEVEL.
bool IsHardThreeLetterWord(const EnglishLexicon& lexicon, std::string_view word);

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

// The reason `hint` cannot be the hint of `word` on `level` beyond HintProblem (the beginners'
// rules), or nullopt when it can.
std::optional<std::string> LevelHintProblem(const EnglishLexicon& lexicon, std::string_view word,
                                            std::string_view hint, int level);

// The variety rules broken by a whole dictionary in play order (ten entries a level): each clash
// names the later of the two entries, the one the build pushes out; a clash of one entry with
// its level (a beginner's rule, a hard word too early) is marked `ofLevel`.
struct VarietyClash {
    std::size_t later = 0;
    std::string problem;
    bool ofLevel = false;
};
std::vector<VarietyClash> FindVarietyClashes(const EnglishLexicon& lexicon,
                                             const std::vector<EnglishWordEntry>& entries);
// The same, one line per clash.
std::vector<std::string> VarietyProblems(const EnglishLexicon& lexicon,
                                         const std::vector<EnglishWordEntry>& entries);

}  // namespace Velunor::Tools
