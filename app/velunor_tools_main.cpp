// velunor-tools: content tools for the game's shipped resources.
//
//   velunor-tools wordlist-en TSV OUT   builds the English dictionary ("DataEn/WordList") from
//                                        the ranked word list TSV
//   velunor-tools englishdictionary [OPTIONS]
//                                        rebuilds "DataEn/WordList" from Debian's WordNet, SCOWL
//                                        and CMU Sphinx packages, described in
//                                        tools/english_tool_commands.h
//   velunor-tools pieces --km|--en [--unicode] [WORD...]
//                                        prints each word's tile pieces, tab-separated, one word
//                                        a line (words from standard input when none are given);
//                                        --unicode: a JSON array of [legacy, unicode] pairs a line
//   velunor-tools legacy2unicode | unicode2legacy | legacytable | genlevel | filter |
//                 provider | khmerlevels  the Khmer text and level tools, described in
//                                        tools/khmer_tool_commands.h
//   velunor-tools help                   lists the subcommands
//
// Exit codes: 0 done, 1 the input could not be read or was rejected, 2 wrong usage.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/store/file_io.h"
#include "round/pieces_tool.h"
#include "tools/english_tool_commands.h"
#include "tools/english_word_list.h"
#include "tools/khmer_tool_commands.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

using Args = std::vector<std::string>;

struct Subcommand {
    const char* name;
    const char* arguments;  // shown after the name in the usage text
    const char* summary;
    std::size_t minArguments;
    std::size_t maxArguments;
    int (*run)(const Args& args);  // called only with an argument count in that range
};

int RunWordListEn(const Args& args) {
    const std::string& tsvPath = args[0];
    const std::string& outPath = args[1];
    auto tsv = platform::ReadFileText(tsvPath);
    if (!tsv) {
        std::fprintf(stderr, "velunor-tools: cannot read %s\n", tsvPath.c_str());
        return EXIT_FAILED;
    }
    std::string error;
    auto entries = Velunor::Tools::ParseEnglishWordTsv(*tsv, &error);
    if (!entries) {
        std::fprintf(stderr, "velunor-tools: %s: %s\n", tsvPath.c_str(), error.c_str());
        return EXIT_FAILED;
    }
    if (!platform::WriteFileAtomic(outPath, Velunor::Tools::EnglishWordListJson(*entries),
                                   &error)) {
        std::fprintf(stderr, "velunor-tools: cannot write %s: %s\n", outPath.c_str(),
                     error.c_str());
        return EXIT_FAILED;
    }
    std::printf("wrote %zu entries (%zu levels of ten) to %s\n", entries->size(),
                entries->size() / 10, outPath.c_str());
    return EXIT_OK;
}

int RunPieces(const Args& args) {
    return Velunor::RunPiecesTool(args, std::cin, std::cout, std::cerr);
}

// New tools go here; the usage text and the dispatch follow this table.
const Subcommand SUBCOMMANDS[] = {
    {"wordlist-en", "TSV OUT",
     "build the English dictionary \"DataEn/WordList\" from the ranked word list", 2, 2,
     RunWordListEn},
    {"englishdictionary",
     "[--wordnet DIR] [--scowl DIR] [--lm FILE] [--senses FILE] [--related FILE] [--exclude FILE] "
     "[--out FILE] [--review FILE] [--explain WORD,WORD...]",
     "build resources/DataEn/WordList.json from WordNet, SCOWL and the CMU Sphinx model", 0, 18,
     Velunor::Tools::RunEnglishDictionary},
    {"pieces", "--km|--en [--unicode] [WORD...]",
     "print each word's tile pieces, tab-separated (words from standard input when none are "
     "given); --unicode: one JSON array of [legacy, unicode] pairs a word",
     1, static_cast<std::size_t>(-1), RunPieces},
    {"legacy2unicode", "< LIMON_TEXT",
     "Limon legacy Khmer text to Unicode, stdin to stdout, line by line", 0, 0,
     Velunor::Tools::RunLegacyToUnicode},
    {"unicode2legacy", "< UNICODE_TEXT",
     "Unicode Khmer to Limon legacy text (as UTF-8), stdin to stdout, line by line", 0, 0,
     Velunor::Tools::RunUnicodeToLegacy},
    {"legacytable", "[--tsv FILE] [--out FILE]",
     "rewrite platform/text/legacy_khmer_table.inc from legacy-khmer-map.tsv", 0, 4,
     Velunor::Tools::RunLegacyTable},
    {"genlevel", "[--seed S] [--pool FILE]",
     "draw the 60 Khmer levels into 1.txt ... 60.txt in the data folder", 0, 4,
     Velunor::Tools::RunGenLevel},
    {"filter", "FILE [--out FILE]", "keep the lines of FILE of measured length 2 to 9", 1, 3,
     Velunor::Tools::RunFilter},
    {"provider", "N", "try the vowel reordering on the \"hello\" list (N words, 0: all)", 1, 1,
     Velunor::Tools::RunProvider},
    {"khmerlevels",
     "[--data DIR] [--exclude FILE] [--long FILE] [--policy FILE] [--register FILE] "
     "[--spelling FILE] [--first FILE] [--out FILE] [--seed S] [--review FILE]",
     "build resources/level-data.json from the Khmer word lists", 0, 20,
     Velunor::Tools::RunKhmerLevels},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: velunor-tools SUBCOMMAND [ARGS...]\n\nsubcommands:\n");
    for (const Subcommand& sub : SUBCOMMANDS)
        std::fprintf(out, "  %s %s\n      %s\n", sub.name, sub.arguments, sub.summary);
    std::fprintf(out, "  help\n      show this text\n");
}

}  // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return EXIT_USAGE;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return EXIT_OK;
    }
    if (name == "--version") {
        std::printf("velunor-tools %s\n", VELUNOR_VERSION);
        return EXIT_OK;
    }
    for (const Subcommand& sub : SUBCOMMANDS) {
        if (name != sub.name) continue;
        if (args.size() < sub.minArguments || args.size() > sub.maxArguments) {
            std::fprintf(stderr, "usage: velunor-tools %s %s\n", sub.name, sub.arguments);
            return EXIT_USAGE;
        }
        return sub.run(args);
    }
    std::fprintf(stderr,
                 "velunor-tools: unknown %s \"%s\" (velunor-tools --help lists the subcommands)\n",
                 name.rfind("-", 0) == 0 ? "option" : "subcommand", name.c_str());
    return EXIT_USAGE;
}
