#pragma once
// The parts of the WordNet 3.0 database (Debian: wordnet-base, wordnet-sense-index) that the
// English dictionary is built from: the synsets of data.noun/verb/adj/adv with their glosses and
// pointers, the SemCor tag count of every sense (index.sense) and the irregular forms
// (noun.exc ...). Also WordNet's "morphy" rules, to tell an inflected form from its base word,
// and the derivational links that join related words (anger/angry, speak/speech).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Velunor::Tools {

// Part of speech as WordNet's data files write it: 'n', 'v', 'a' (satellites 's' are read as
// 'a', as index.sense numbers them together) and 'r'.
using WordNetPos = char;

struct WordNetPointer {
    std::string symbol;  // "+", "!", ";c", ";u", ";r", "\\", ...
    WordNetPos pos = 'n';
    std::uint32_t offset = 0;
    int source = 0;  // word number in this synset, 0 for the whole synset
    int target = 0;  // word number in the target synset
};

struct Synset {
    int lexFile = 0;
    std::vector<std::string> words;  // as written, adjective markers such as "(p)" removed
    std::vector<WordNetPointer> pointers;
    std::string gloss;  // definition clauses and examples, separated by "; "
};

struct WordSense {
    WordNetPos pos = 'n';
    std::uint32_t offset = 0;
    int number = 0;    // sense number within the part of speech, as `wn WORD -over` shows it
    int tagCount = 0;  // SemCor uses
};

// The text of the database files; Load reads them from a folder, tests give them directly.
struct WordNetTexts {
    std::string dataNoun, dataVerb, dataAdj, dataAdv;
    std::string senseIndex;
    std::string excNoun, excVerb, excAdj, excAdv;
};

class WordNet {
  public:
    // Reads the files of `folder` (Debian: /usr/share/wordnet); nullopt with the file and line
    // of the fault in `error`.
    static std::optional<WordNet> Load(const std::string& folder, std::string* error);
    static std::optional<WordNet> Parse(const WordNetTexts& texts, std::string* error);

    const Synset* Find(WordNetPos pos, std::uint32_t offset) const;
    // Every sense of a lower-case lemma ("ice_cream" style for phrases); empty when unknown.
    const std::vector<WordSense>& Senses(std::string_view lemma) const;
    // The sense with that number in that part of speech, or nullptr.
    const WordSense* Sense(std::string_view lemma, WordNetPos pos, int number) const;
    const std::map<std::string, std::vector<WordSense>>& AllSenses() const { return senses_; }

    // The lemma as the synset writes it (capitals kept), or empty when the synset lacks it.
    static std::string LemmaInSynset(const Synset& synset, std::string_view lemma);
    // First words of the usage (";u"), topic (";c") or region (";r") domains of a synset.
    std::set<std::string> Domains(const Synset& synset, std::string_view symbol) const;

    // Every string that morphy's suffix rules or the exception lists could give as a base form
    // of `form` (no part-of-speech check): "angrier" -> "angry", "spoke" -> "speak".
    std::set<std::string> BaseForms(std::string_view form) const;
    // The base words `form` is a regular or irregular inflection of, with part-of-speech checks
    // so that "number" is not the comparative of "numb" nor "seed" the past of "see".
    // `accept` says which bases count.
    std::set<std::string> InflectionBases(
        std::string_view form, const std::function<bool(const std::string&)>& accept) const;
    // Words joined to `lemma` by a derivational link or a pertainym pointer from any of its
    // senses, one step: "angry" -> {"anger", ...}; "speak" -> {"speech", "speaker", ...}.
    std::set<std::string> Relatives(std::string_view lemma) const;

    bool HasPos(std::string_view lemma, WordNetPos pos) const;
    bool UsedAs(std::string_view lemma, WordNetPos pos) const;  // some tagged use in that pos

  private:
    friend class WordNetParser;
    std::unordered_map<std::uint64_t, Synset> synsets_;
    std::map<std::string, std::vector<WordSense>> senses_;
    std::map<WordNetPos, std::map<std::string, std::set<std::string>>> exceptions_;
    std::set<std::string> irregularVerbs_;
};

}  // namespace Velunor::Tools
