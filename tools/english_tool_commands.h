#pragma once
// `velunor-tools englishdictionary`: rebuilds the English dictionary "DataEn/WordList" from
// Debian's WordNet, SCOWL and CMU Sphinx packages (see tools/english_dictionary.h).
//
//   velunor-tools englishdictionary [--wordnet DIR] [--scowl DIR] [--lm FILE] [--senses FILE]
//                                   [--related FILE] [--exclude FILE] [--out FILE] [--review FILE]
//                                   [--explain WORD,WORD...]
//
// Run from the repository root; the defaults are Debian's folders and the repository's files.
// --review writes a line per entry (rank, level, word, sense, share, frequency, hint);
// --explain shows, for the reviewer, what each sense of the words would give, and builds nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/english_hints.h"

namespace Velunor::Tools {

constexpr const char* DEBIAN_WORDNET_DIR = "/usr/share/wordnet";
constexpr const char* DEBIAN_SCOWL_DIR = "/usr/share/dict/scowl";
constexpr const char* DEBIAN_LANGUAGE_MODEL = "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin";
constexpr const char* ENGLISH_SENSES_FILE = "tools/data/english_senses.txt";
constexpr const char* ENGLISH_RELATED_FILE = "tools/data/english_related.txt";
constexpr const char* ENGLISH_EXCLUDED_FILE = "tools/data/english_excluded.txt";
constexpr const char* ENGLISH_WORD_LIST_FILE = "resources/DataEn/WordList.json";

// WordNet, SCOWL, the language model, the related-word pairs and the excluded words together;
// nullopt with the reason in `error`.
std::optional<EnglishLexicon> LoadEnglishLexicon(
    const std::string& wordnetDir, const std::string& scowlDir, const std::string& languageModel,
    const std::string& relatedFile, const std::string& excludedFile, std::string* error);

int RunEnglishDictionary(const std::vector<std::string>& args);

}  // namespace Velunor::Tools
