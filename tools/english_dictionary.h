#pragma once
// Builds the English dictionary ("DataEn/WordList") from Debian's packages: the words and their
// senses from WordNet 3.0, the "common word" filter from SCOWL and the word frequency from the
// CMU Sphinx US English language model, with the reviewed sense of each word from
// tools/data/english_senses.txt and the words kept out in english_excluded.txt.
//
//   WordNet lemmas of 3-10 letters -> common (SCOWL sizes 10-35) -> not excluded, not a name,
//   not mainly an adverb, not an inflection of another common word -> the hint: the reviewed
//   sense, else the most used sense whose gloss passes the hint rules -> the most frequent words
//   of each length -> ranked by length, rarity and how much of the word's use the hint covers,
//   hard three-letter words moved after the early levels -> the variety rules across levels
//   (the beginners' rules among them).
//
// The same inputs always give the same list.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/english_hints.h"
#include "tools/english_word_list.h"

namespace Velunor::Tools {

constexpr int ENGLISH_MIN_LETTERS = 3;
constexpr int ENGLISH_MAX_LETTERS = 10;
constexpr std::size_t ENGLISH_ENTRY_COUNT = 1280;

// A word the dictionary can hold: ENGLISH_MIN_LETTERS to ENGLISH_MAX_LETTERS letters a-z.
bool IsDictionaryWord(std::string_view word);

// One line of the reviewed sense file: "word<TAB>n.2", "word<TAB>a.1<TAB>our own wording" or
// "word<TAB>-" (left out). "#" starts a comment; blank lines are skipped.
struct ReviewedSense {
    std::string word;
    bool drop = false;
    WordNetPos pos = 'n';
    int number = 0;
    std::string wording;  // empty: the sense's own gloss gives the hint
    std::size_t line = 0;
};
std::optional<std::map<std::string, ReviewedSense>> ParseReviewedSenses(std::string_view text,
                                                                        std::string* error);

// The hint a WordNet sense of `word` gives, or nullopt with the reason: the sense must be a noun,
// verb or adjective sense written in lower case, carry no usage, technical or regional label,
// have a definition free of the left-out topics, and its trimmed gloss must pass HintProblem.
std::optional<std::string> SenseHint(const EnglishLexicon& lexicon, std::string_view word,
                                     const WordSense& sense, std::string* reason);

struct EnglishDictionaryEntry {
    std::string word;
    std::string hint;
    WordSense sense;
    int wordTags = 0;   // SemCor uses of the word in all its senses
    double share = 0;   // part of those uses the hint's sense covers
    double log10p = 0;  // frequency
    double difficulty = 0;
    bool reviewed = false;
};

struct EnglishDictionary {
    std::vector<EnglishDictionaryEntry> entries;  // play order: ten a level, easiest first
    std::vector<std::string> steps;               // how many words each step kept or dropped
    std::vector<std::string> unreviewed;          // chosen words without a line in the file
};

struct EnglishDictionarySources {
    const EnglishLexicon* lexicon = nullptr;  // its excluded words are english_excluded.txt's
    std::string senses;                       // english_senses.txt
};

// nullopt with the reason when the sources are unusable or a reviewed sense breaks a rule.
std::optional<EnglishDictionary> BuildEnglishDictionary(const EnglishDictionarySources& sources,
                                                        std::string* error);

std::vector<EnglishWordEntry> DictionaryWordEntries(const EnglishDictionary& dictionary);

// A line per entry for review: rank, level, word, sense ("n.2"), reviewed, SemCor share,
// frequency, hint.
std::string EnglishDictionaryReview(const EnglishDictionary& dictionary);

// Why each sense of `word` does or does not give a hint, a line each, for the reviewer.
std::string ExplainEnglishWord(const EnglishLexicon& lexicon, std::string_view word);

// "n.2" for a sense.
std::string SenseName(const WordSense& sense);

}  // namespace Velunor::Tools
