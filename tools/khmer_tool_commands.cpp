/*
 * These are the handlers behind the command-line subcommands: each takes its arguments, does one
 * job and returns the process exit code. Two convert stdin to stdout line by line, while the table
 * and Khmer level builders read their inputs, generate text in memory and only then write files.
 * The level generator, filter and word provider instead run game components under a headless host,
 * and learn of success or failure from messages in the debug log. Complaints go to stderr, so
 * stdout carries only results.
 */
#include "tools/khmer_tool_commands.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/resources.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "tools/gen_level.h"
#include "tools/khmer_levels.h"
#include "tools/khmer_shaping.h"
#include "tools/legacy_khmer_table_gen.h"
#include "tools/test_controller.h"
#include "tools/tool_scenes.h"
#include "tools/word_provider.h"

namespace Velunor::Tools {
namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

struct Options {
    // Keys keep their leading dashes, as in "--seed". A repeated option overwrites the earlier
    // value, so "--seed 1 --seed 2" leaves "2".
    std::map<std::string, std::string> named;
    std::vector<std::string> positional;
};

// "--name value" pairs from `allowed`, and everything else as positional arguments.
std::optional<Options> ParseOptions(const ToolArgs& args,
                                    std::initializer_list<const char*> allowed) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A single dash, as in "-x", makes a positional argument.
        if (a.rfind("--", 0) != 0) {
            options.positional.push_back(a);
            continue;
        }
        bool known = false;
        for (const char* name : allowed) known = known || a == name;
        if (!known || i + 1 >= args.size()) {
            // The joined message is a temporary that lives until the whole fprintf call ends, so
            // its c_str() stays valid while it is printed.
            std::fprintf(
                stderr, "velunor-tools: %s\n",
                known ? ("missing value after " + a).c_str() : ("unknown option " + a).c_str());
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, and the index moves past
        // it. "--tsv --out x" gives --tsv the value "--out" and leaves "x" as a positional
        // argument.
        options.named[a] = args[++i];
    }
    return options;
}

// Returns the exit code as well as printing, so a handler can reject its arguments with a single
// return statement.
int Usage(const char* line) {
    std::fprintf(stderr, "usage: velunor-tools %s\n", line);
    return EXIT_USAGE;
}

std::optional<std::uint64_t> ParseNumber(const std::string& s) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole string must be digits that fit in 64 bits. "12x" stops early at the x, while "",
    // "-1" and a number too large for the type set an error code; each gives nullopt.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<std::string> ReadOrComplain(const std::string& path) {
    auto text = platform::ReadFileText(path);
    if (!text) std::fprintf(stderr, "velunor-tools: cannot read %s\n", path.c_str());
    return text;
}

bool WriteOrComplain(const std::string& path, std::string_view content) {
    std::string error;
    if (platform::WriteFileAtomic(path, content, &error)) return true;
    std::fprintf(stderr, "velunor-tools: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
}

// Converts stdin to stdout line by line; the line ends (LF or CR LF) are kept as they were.
int ConvertStdin(std::string (*convert)(std::string_view line), bool readWindows1252) {
    // All of stdin is read before anything is converted, and the output is written in one go at
    // the end, so nothing appears until the input closes.
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines = platform::text::SplitLines(input);
    std::string output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The converter never sees the carriage return: it is cut off here and put back after the
        // converted text, so "ab\r" is converted as "ab".
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.remove_suffix(1);
        // Declared outside the block below because `line` may be pointed at it, and the text must
        // still exist when convert runs.
        std::string decoded;
        // The encoding is decided for each line separately, so input that mixes UTF-8 and
        // Windows-1252 lines is still read correctly line by line.
        if (readWindows1252 && !platform::text::IsValidUtf8(line)) {
            decoded = platform::text::Windows1252ToUtf8(line);
            line = decoded;
        }
        output += convert(line);
        if (cr) output += '\r';
        if (i + 1 < lines.size()) output += '\n';
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return EXIT_OK;
}

// A resource that cannot be loaded gives an empty list, with no message and no failure.
std::vector<std::string> ReadResourceLines(const char* name) {
    auto text = platform::Resources::LoadText(name);
    return text ? platform::text::SplitLines(*text) : std::vector<std::string>{};
}

}  // namespace

int RunLegacyToUnicode(const ToolArgs&) {
    return ConvertStdin(platform::text::LegacyKhmerToUnicode, true);
}

int RunUnicodeToLegacy(const ToolArgs&) {
    return ConvertStdin(platform::text::UnicodeToLegacyKhmer, false);
}

int RunLegacyTable(const ToolArgs& args) {
    auto options = ParseOptions(args, {"--tsv", "--out"});
    if (!options || !options->positional.empty())
        return Usage("legacytable [--tsv FILE] [--out FILE]");
    const std::string tsvPath =
        options->named.count("--tsv") ? options->named["--tsv"] : "tools/data/legacy-khmer-map.tsv";
    const std::string outPath = options->named.count("--out")
                                    ? options->named["--out"]
                                    : "platform/text/legacy_khmer_table.inc";
    auto tsv = ReadOrComplain(tsvPath);
    if (!tsv) return EXIT_FAILED;
    std::string error;
    // The table is complete in memory before the output is opened, so a rejected TSV leaves the
    // existing table file untouched.
    auto table = GenerateLegacyKhmerTable(*tsv, &error);
    if (!table) {
        std::fprintf(stderr, "velunor-tools: %s: %s\n", tsvPath.c_str(), error.c_str());
        return EXIT_FAILED;
    }
    if (!WriteOrComplain(outPath, *table)) return EXIT_FAILED;
    std::printf("wrote %s from %s\n", outPath.c_str(), tsvPath.c_str());
    return EXIT_OK;
}

int RunGenLevel(const ToolArgs& args) {
    auto options = ParseOptions(args, {"--seed", "--pool"});
    if (!options || !options->positional.empty()) return Usage("genlevel [--seed S] [--pool FILE]");
    std::optional<std::uint64_t> seed;
    // The assignment inside the condition runs only when --seed was given. `seed` therefore stays
    // empty without the option, and a value that does not parse leads to the usage message.
    if (options->named.count("--seed") && !(seed = ParseNumber(options->named["--seed"])))
        return Usage("genlevel [--seed S] [--pool FILE]   (S: a whole number)");
    std::optional<std::string> pool;
    if (options->named.count("--pool") && !(pool = ReadOrComplain(options->named["--pool"])))
        return EXIT_FAILED;
    platform::HeadlessHost host;
    // Seeding comes before the scene is loaded, so whatever the scene draws from this generator
    // follows from the given seed.
    if (seed) platform::Random::InitState(*seed);

    RegisterToolScenes(host.engine());
    host.engine().LoadSceneNow(GEN_LEVEL_SCENE);
    auto* gen = platform::GameObject::Find("GenLevel")->GetComponent<GenLevel>();
    // The pool has to be in place after the scene creates the component and before the frame below
    // runs.
    gen->poolText = pool;
    host.RunFrames(1);
    // The missing word list is recognised by this log text alone, so the wording here must match
    // what is logged.
    if (platform::Debug::Contains("MyData is null")) {
        std::fprintf(stderr,
                     "velunor-tools: no word list: give --pool FILE, or put total_list.txt in %s\n",
                     platform::PersistentDataPath().c_str());
        return EXIT_FAILED;
    }
    std::size_t drawn = 0;
    // The count is taken from the files themselves, read back after the run. A missing or empty
    // level file adds nothing, so files of 3 and 4 lines with the others absent give 7.
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        auto text = platform::ReadFileText(
            platform::JoinPath(platform::PersistentDataPath(), std::to_string(level) + ".txt"));
        if (text && !text->empty()) drawn += platform::text::SplitLines(*text).size();
    }
    std::printf("wrote 1.txt ... %d.txt (%zu words) to %s; %zu words left in the pool\n",
                LEVEL_COUNT, drawn, platform::PersistentDataPath().c_str(), gen->words.size());
    return EXIT_OK;
}

int RunFilter(const ToolArgs& args) {
    auto options = ParseOptions(args, {"--out"});
    if (!options || options->positional.size() != 1) return Usage("filter FILE [--out FILE]");
    auto source = ReadOrComplain(options->positional[0]);
    if (!source) return EXIT_FAILED;
    platform::HeadlessHost host;
    RegisterToolScenes(host.engine());
    host.engine().LoadSceneNow(TEST_CONTROLLER_SCENE);
    auto* filter = platform::GameObject::Find("TestController")->GetComponent<TestController>();
    // Copied rather than moved, because `source` is split again below for the total line count.
    filter->sourceText = source;
    if (options->named.count("--out")) filter->outputPath = options->named["--out"];
    host.RunFrames(1);
    // Only the logged "Done" counts as success; a run that ends without it exits with 1.
    if (!platform::Debug::Contains("Done")) return EXIT_FAILED;
    std::printf("kept %zu of %zu lines in %s\n", filter->goodList.size(),
                platform::text::SplitLines(*source).size(),
                (filter->outputPath ? *filter->outputPath : TestController::OutputPath()).c_str());
    return EXIT_OK;
}

int RunProvider(const ToolArgs& args) {
    auto count = args.size() == 1 ? ParseNumber(args[0]) : std::nullopt;
    // The limit is the largest 32-bit signed value, so the cast below cannot change the number:
    // 2147483647 passes and 2147483648 is refused.
    if (!count || *count > 0x7FFFFFFF)
        return Usage("provider N   (N: a whole number; 0 tries the whole list)");
    platform::HeadlessHost host;
    auto* provider = platform::GameObject::Create("WordProvider")->AddComponent<KRO_WordProvider>();
    // Called directly on the component, so this command needs neither a scene nor a frame.
    provider->LoadAndGenerateWord(static_cast<std::int32_t>(*count));
    return platform::Debug::Contains("MyData is null") ? EXIT_FAILED : EXIT_OK;
}

int RunKhmerLevels(const ToolArgs& args) {
    constexpr const char* USAGE =
        "khmerlevels [--data DIR] [--exclude FILE] [--long FILE] [--policy FILE] [--register FILE] "
        "[--spelling FILE] [--first FILE] [--out FILE] [--seed S] [--review FILE]";
    auto options = ParseOptions(args, {"--data", "--exclude", "--long", "--policy", "--register",
                                       "--spelling", "--first", "--out", "--seed", "--review"});
    if (!options || !options->positional.empty()) return Usage(USAGE);
    auto named = [&](const char* name, const char* fallback) {
        return options->named.count(name) ? options->named[name] : std::string(fallback);
    };
    const std::string data = named("--data", "tools/data");
    // Without --seed the same constant is used on every run, so the draw does not vary by itself.
    std::uint64_t seed = KHMER_LEVELS_SEED;
    if (options->named.count("--seed")) {
        auto parsed = ParseNumber(options->named["--seed"]);
        if (!parsed) return Usage(USAGE);
        seed = *parsed;
    }
    KhmerLevelSources sources;
    // All seven files are tried before the check below, so one run names every unreadable one.
    // --data moves only these first two lists; the others keep their own defaults under tools/data
    // unless their options are given.
    auto ranked = ReadOrComplain(platform::JoinPath(data, "khmer-words-ranked.tsv"));
    auto longList = ReadOrComplain(platform::JoinPath(data, "khmer-words-long.txt"));
    auto excluded = ReadOrComplain(named("--exclude", "tools/data/khmer_excluded.txt"));
    auto longKept = ReadOrComplain(named("--long", "tools/data/khmer_long_kept.txt"));
    auto policy = ReadOrComplain(named("--policy", "tools/data/khmer_family_policy.txt"));
    auto registers = ReadOrComplain(named("--register", "tools/data/khmer_register.txt"));
    auto spellingKept = ReadOrComplain(named("--spelling", "tools/data/khmer_spelling_kept.txt"));
    if (!ranked || !longList || !excluded || !longKept || !policy || !registers || !spellingKept)
        return EXIT_FAILED;
    sources.rankedTsv = std::move(*ranked);
    sources.longWordList = std::move(*longList);
    sources.excluded = std::move(*excluded);
    sources.longKept = std::move(*longKept);
    sources.familyPolicy = std::move(*policy);
    sources.registers = std::move(*registers);
    sources.spellingKept = std::move(*spellingKept);
    // The first-words list is optional: without it the first levels draw like the others.
    const std::string firstPath = named("--first", "tools/data/khmer_first_words.txt");
    // A file named with --first must be readable or the command fails, while a default file that
    // does not exist is skipped.
    if (options->named.count("--first") || platform::FileExists(firstPath)) {
        auto first = ReadOrComplain(firstPath);
        if (!first) return EXIT_FAILED;
        sources.firstWords = std::move(*first);
    }
    sources.specialChar = ReadResourceLines("special_char");
    sources.characters = ReadResourceLines("characters");

    // Nothing ships unshaped: without the fonts there are no levels.
    std::string error;
    auto shaper = KhmerShaper::Load(KhmerShaper::DefaultFonts(), &error);
    if (!shaper) {
        std::fprintf(stderr, "velunor-tools: cannot check the shaping: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    // The callback holds a reference to the local `shaper`, so `sources` must not be used after
    // this function returns.
    sources.shape = [&shaper](const std::string& word, const std::vector<std::string>& tiles) {
        return shaper->Check(word, tiles);
    };

    auto levels = BuildKhmerLevels(sources, seed, &error);
    if (!levels) {
        std::fprintf(stderr, "velunor-tools: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    const std::string out = named("--out", "resources/level-data.json");
    if (!WriteOrComplain(out, KhmerLevelsJson(*levels))) return EXIT_FAILED;
    // The review is written after the level data, so if it fails the new level file is already in
    // place although the exit code is 1.
    if (options->named.count("--review") &&
        !WriteOrComplain(options->named["--review"], KhmerLevelsReview(*levels)))
        return EXIT_FAILED;
    std::printf("wrote %s (seed %llu)\n%s", out.c_str(), static_cast<unsigned long long>(seed),
                KhmerLevelsSummary(*levels).c_str());
    // Unusable first words do not stop the files or the summary from being written; they only turn
    // the exit code into a failure.
    return levels->firstNotCandidates.empty() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace Velunor::Tools
