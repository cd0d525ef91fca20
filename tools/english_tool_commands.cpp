/*
 * Loads the word sources into one EnglishLexicon and drives the dictionary build from the command
 * line. The options pick the input and output files, then the lexicon is loaded, and from there
 * control either prints explanations for given words and stops, or goes on to the senses file, the
 * build and the written results. Both paths need the lexicon, so a source that fails to load ends
 * the run before any output file is touched. Progress, warnings and errors go to stderr, results
 * to stdout.
 */
#include "tools/english_tool_commands.h"

#include <cstdio>
#include <map>

#include "platform/store/file_io.h"
#include "tools/english_dictionary.h"
#include "tools/english_word_list.h"
#include "tools/khmer_levels.h"
#include "tools/word_frequency.h"

namespace Velunor::Tools {

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
// Returned for a bad command line only; a source, build or write that fails gives EXIT_FAILED.
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: velunor-tools englishdictionary [--wordnet DIR] [--scowl DIR] [--lm FILE] "
    "[--senses FILE] [--related FILE] [--exclude FILE] [--out FILE] [--review FILE] [--explain "
    "WORD,WORD...]\n";

}  // namespace

// Stops at the first source that fails and returns nullopt, so a caller never gets a half-filled
// lexicon.
std::optional<EnglishLexicon> LoadEnglishLexicon(
    const std::string& wordnetDir, const std::string& scowlDir, const std::string& languageModel,
    const std::string& relatedFile, const std::string& excludedFile, std::string* error) {
    EnglishLexicon lexicon;
    auto wordnet = WordNet::Load(wordnetDir, error);
    if (!wordnet) return std::nullopt;
    lexicon.wordnet = std::make_shared<const WordNet>(std::move(*wordnet));
    if (!LoadScowl(scowlDir, lexicon, error)) return std::nullopt;
    std::shared_ptr<const LanguageModelFrequency> lm =
        LanguageModelFrequency::Open(languageModel, error);
    if (!lm) return std::nullopt;
    // The lambda holds its own shared_ptr to the model, which keeps it alive for as long as the
    // lexicon or a copy of it exists.
    lexicon.log10p = [lm](const std::string& word) { return lm->Log10(word, UNKNOWN_LOG10P); };
    auto related = platform::ReadFileText(relatedFile);
    if (!related) {
        if (error) *error = "cannot read " + relatedFile;
        return std::nullopt;
    }
    // Collected apart from `error` so that the file's path can be put in front of the "line N:
    // reason" text.
    std::string why;
    if (!ParseRelatedWords(*related, lexicon, &why)) {
        if (error) *error = relatedFile + ": " + why;
        return std::nullopt;
    }
    auto excluded = platform::ReadFileText(excludedFile);
    if (!excluded) {
        if (error) *error = "cannot read " + excludedFile;
        return std::nullopt;
    }
    for (const std::string& w : ParseWordList(*excluded)) lexicon.excluded.insert(w);
    return lexicon;
}

int RunEnglishDictionary(const std::vector<std::string>& args) {
    // The keys double as the list of accepted option names. An empty value for --review or
    // --explain means that step is off.
    std::map<std::string, std::string> options = {{"--wordnet", DEBIAN_WORDNET_DIR},
                                                  {"--scowl", DEBIAN_SCOWL_DIR},
                                                  {"--lm", DEBIAN_LANGUAGE_MODEL},
                                                  {"--senses", ENGLISH_SENSES_FILE},
                                                  {"--exclude", ENGLISH_EXCLUDED_FILE},
                                                  {"--related", ENGLISH_RELATED_FILE},
                                                  {"--out", ENGLISH_WORD_LIST_FILE},
                                                  {"--review", ""},
                                                  {"--explain", ""}};
    // Arguments are read as name and value pairs, so an unknown name or a last name without a
    // value prints the usage. When an option is repeated, its last value wins.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (!options.count(args[i]) || i + 1 >= args.size()) {
            std::fprintf(stderr, "%s", USAGE);
            return EXIT_USAGE;
        }
        options[args[i]] = args[i + 1];
    }
    std::string error;
    auto lexicon = LoadEnglishLexicon(options["--wordnet"], options["--scowl"], options["--lm"],
                                      options["--related"], options["--exclude"], &error);
    if (!lexicon) {
        std::fprintf(stderr, "velunor-tools: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    // Explaining needs only the lexicon: it returns before the senses file is read and writes no
    // file.
    if (!options["--explain"].empty()) {
        // The added comma ends the last word like the others, and empty items are skipped:
        // "cat,,dog" becomes "cat,,dog," and gives cat and dog.
        std::string words = options["--explain"] + ",";
        for (std::size_t start = 0, comma; (comma = words.find(',', start)) != std::string::npos;
             start = comma + 1)
            if (comma > start)
                std::printf(
                    "%s", ExplainEnglishWord(*lexicon, words.substr(start, comma - start)).c_str());
        return EXIT_OK;
    }
    EnglishDictionarySources sources;
    // A plain pointer into the local `lexicon`, which must therefore outlive the build.
    sources.lexicon = &*lexicon;
    auto senses = platform::ReadFileText(options["--senses"]);
    if (!senses) {
        std::fprintf(stderr, "velunor-tools: cannot read %s\n", options["--senses"].c_str());
        return EXIT_FAILED;
    }
    sources.senses = std::move(*senses);
    auto dictionary = BuildEnglishDictionary(sources, &error);
    if (!dictionary) {
        std::fprintf(stderr, "velunor-tools: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    for (const std::string& step : dictionary->steps) std::fprintf(stderr, "%s\n", step.c_str());
    // Written before the word list, so a review that cannot be written leaves the --out file as it
    // was.
    if (!options["--review"].empty() &&
        !platform::WriteFileAtomic(options["--review"], EnglishDictionaryReview(*dictionary),
                                   &error)) {
        std::fprintf(stderr, "velunor-tools: cannot write %s: %s\n", options["--review"].c_str(),
                     error.c_str());
        return EXIT_FAILED;
    }
    std::vector<EnglishWordEntry> entries = DictionaryWordEntries(*dictionary);
    if (!platform::WriteFileAtomic(options["--out"], EnglishWordListJson(entries), &error)) {
        std::fprintf(stderr, "velunor-tools: cannot write %s: %s\n", options["--out"].c_str(),
                     error.c_str());
        return EXIT_FAILED;
    }
    // The division drops a last, partly filled level: 1234 entries are reported as 123 levels.
    std::printf("wrote %zu entries (%zu levels of ten) to %s\n", entries.size(),
                entries.size() / LEVEL_SIZE, options["--out"].c_str());
    // Only a warning: the list is already written and the exit code stays EXIT_OK.
    if (!dictionary->unreviewed.empty()) {
        std::fprintf(stderr,
                     "%zu words have no reviewed sense in %s:", dictionary->unreviewed.size(),
                     options["--senses"].c_str());
        for (const std::string& w : dictionary->unreviewed) std::fprintf(stderr, " %s", w.c_str());
        std::fprintf(stderr, "\n");
    }
    return EXIT_OK;
}

}  // namespace Velunor::Tools
