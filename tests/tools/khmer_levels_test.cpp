// The shipped Khmer levels and the pipeline that makes them.

#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/string_service.h"
#include "platform/store/file_io.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"
#include "tools/gen_level.h"
#include "tools/khmer_levels.h"
#include "tools/khmer_shaping.h"
#include "tools/khmer_word_rules.h"

using namespace Velunor::Tools;
namespace text = platform::text;

namespace {

std::string Read(const std::string& path) {
    return platform::ReadFileText(path).value_or("");
}
std::string Resource(const std::string& name) {
    return Read(std::string(VELUNOR_SOURCE_RESOURCE_DIR) + "/" + name);
}
std::string SourceData(const std::string& name) {
    return Read(std::string(VELUNOR_SOURCE_DATA_DIR) + "/" + name);
}
std::string SourceFile(const std::string& path) {
    return Read(
        (std::filesystem::path(VELUNOR_FIXTURE_DIR).parent_path().parent_path() / path).string());
}

KhmerLevelSources SourcesWithShippedTables() {
    KhmerLevelSources sources;
    sources.specialChar = text::SplitLines(Resource("special_char.txt"));
    sources.characters = text::SplitLines(Resource("characters.txt"));
    return sources;
}

// A level word as the rules see it: its Unicode and its tiles' Unicode.
struct Entry {
    std::string unicode;
    std::vector<std::string> tiles;
};

std::vector<std::vector<Entry>> EntriesOf(const KhmerLevels& levels) {
    std::vector<std::vector<Entry>> entries;
    for (const auto& level : levels.levels) {
        entries.emplace_back();
        for (const KhmerLevelWord& w : level)
            entries.back().push_back({w.unicode, w.piecesUnicode});
    }
    return entries;
}

// The variety rules: no word of a level inside another word of it nor its near twin, no head
// word twice in ten levels in a row, and a word and a word holding it as a run of its tiles at
// least ten levels apart.
void ExpectVaried(const std::vector<std::vector<Entry>>& levels,
                  const std::unordered_set<std::string>& dictionary) {
    std::map<std::string, std::size_t> headLevel;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        for (const Entry& a : levels[i]) {
            for (const Entry& b : levels[i]) {
                if (&a == &b) continue;
                EXPECT_EQ(a.unicode.find(b.unicode), std::string::npos)
                    << b.unicode << " is inside " << a.unicode;
                EXPECT_FALSE(AreNearTwins(a.tiles, b.tiles))
                    << a.unicode << " and " << b.unicode << " in level " << i + 1;
            }
            for (std::size_t j = i >= 9 ? i - 9 : 0; j <= i; ++j)
                for (const Entry& b : levels[j])
                    EXPECT_FALSE(HoldsAtTileBoundaries(a.tiles, b.unicode))
                        << a.unicode << " (level " << i + 1 << ") holds " << b.unicode << " (level "
                        << j + 1 << ")";
            for (const std::string& head :
                 std::set<std::string>{HeadWord(a.unicode, dictionary), a.unicode}) {
                auto last = headLevel.find(head);
                if (last != headLevel.end()) {
                    EXPECT_GE(i, last->second + 10) << a.unicode << " in level " << i + 1 << ": "
                                                    << head << " was in level " << last->second + 1;
                }
                headLevel[head] = i;
            }
        }
    }
}

// Everything the round and the loader rely on, checked on the file the game ships.
TEST(KhmerLevelsTest, TheShippedLevelsAreWellFormed) {
    auto json = nlohmann::json::parse(Resource("level-data.json"), nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    const auto& levels = json.at("levels");
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(LEVEL_COUNT));

    const std::vector<std::string> characters = text::SplitLines(Resource("characters.txt"));
    const Velunor::PieceCutter cutter(characters);
    KRO_StringService measure;
    measure.SetReferences(text::SplitLines(Resource("special_char.txt")));
    std::set<std::string> seen;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(levels[i].at("level").get<int>(), static_cast<int>(i) + 1);
        const auto words = levels[i].at("words").get<std::vector<std::string>>();
        EXPECT_EQ(words.size(), 10u);
        LevelComposition counts{};
        int previous = 0;
        for (const std::string& word : words) {
            EXPECT_TRUE(seen.insert(word).second) << word << " is in two levels";
            EXPECT_TRUE(text::IsLegacyKhmerText(word)) << word;
            EXPECT_TRUE(TilesAreWellFormed(cutter.Cut(word, true), characters)) << word;
            std::string why;
            EXPECT_TRUE(Velunor::PiecesUnicode(word, cutter.Cut(word, true), &why))
                << word << ": " << why;
            const int length = measure.GetLength(word);
            ASSERT_GE(length, SHORTEST_LEVEL_WORD) << word;
            ASSERT_LE(length, LONGEST_LEVEL_WORD) << word;
            EXPECT_GE(length, previous) << "drawn shortest first";
            previous = length;
            ++counts[static_cast<std::size_t>(length - SHORTEST_LEVEL_WORD)];
        }
        // Where a length has too few words its places go to the nearest lengths: the
        // beginners' levels keep their mix, and no level gets much shorter words than its row.
        int asked = 0, drawn = 0;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const int length = static_cast<int>(k) + SHORTEST_LEVEL_WORD;
            asked += LEVEL_COMPOSITION[i][k] * length;
            drawn += counts[k] * length;
        }
        if (i < 7) {
            EXPECT_EQ(counts, LEVEL_COMPOSITION[i]);
        }
        EXPECT_LE(asked - drawn, 30) << "letters less than the row asks for";
    }
}

TEST(KhmerLevelsTest, TheShippedWordsAreListedWordsAndTheFileIsWhatThePipelineGives) {
    const std::string ranked = SourceData("khmer-words-ranked.tsv");
    ASSERT_FALSE(ranked.empty()) << "cannot read khmer-words-ranked.tsv";
    std::set<std::string> listed;
    for (const char* list : {"khmer-words.txt", "khmer-words-long.txt"})
        for (const std::string& w : ParseWordList(SourceData(list)))
            listed.insert(text::NormalizeKhmerSpelling(w));
    std::set<std::string> excluded;
    for (const std::string& w : ParseWordList(SourceFile("tools/data/khmer_excluded.txt")))
        excluded.insert(text::NormalizeKhmerSpelling(w));
    const std::vector<std::string> policy =
        ParseWordList(SourceFile("tools/data/khmer_family_policy.txt"));
    ASSERT_FALSE(policy.empty());
    std::unordered_set<std::string> dictionary(listed.begin(), listed.end());
    std::vector<std::string> agreed, icuOnly;
    for (const std::string& w : ParseWordList(SourceData("khmer-words.txt")))
        agreed.push_back(text::NormalizeKhmerSpelling(w));
    for (const std::string& w : ParseWordList(SourceData("khmer-words-long.txt")))
        icuOnly.push_back(text::NormalizeKhmerSpelling(w));
    const KhmerSpellingCheck spelling(
        agreed, icuOnly, ParseWordList(SourceFile("tools/data/khmer_spelling_kept.txt")));
    const Velunor::PieceCutter cutter(text::SplitLines(Resource("characters.txt")));
    std::vector<std::vector<Entry>> shippedLevels;

    const std::string shipped = Resource("level-data.json");
    auto json = nlohmann::json::parse(shipped, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    for (const auto& level : json.at("levels")) {
        shippedLevels.emplace_back();
        for (const std::string& word : level.at("words").get<std::vector<std::string>>()) {
            const std::string unicode = text::LegacyKhmerToUnicode(word);
            EXPECT_TRUE(listed.count(unicode)) << word << " reads as " << unicode;
            EXPECT_FALSE(excluded.count(unicode)) << unicode;
            for (const std::string& entry : policy)
                EXPECT_EQ(unicode.find(text::NormalizeKhmerSpelling(entry)), std::string::npos)
                    << unicode << " holds " << entry;
            EXPECT_EQ(ClauseEnding(unicode, dictionary), "") << unicode;
            const auto misspelt = spelling.Fault(unicode);
            EXPECT_FALSE(misspelt) << unicode << ": " << *misspelt;
            shippedLevels.back().push_back(
                {unicode, Velunor::PiecesUnicode(word, cutter.Cut(word, true))
                              .value_or(std::vector<std::string>{})});
        }
    }
    ExpectVaried(shippedLevels, dictionary);

    KhmerLevelSources sources = SourcesWithShippedTables();
    sources.rankedTsv = ranked;
    sources.longWordList = SourceData("khmer-words-long.txt");
    sources.excluded = SourceFile("tools/data/khmer_excluded.txt");
    sources.longKept = SourceFile("tools/data/khmer_long_kept.txt");
    sources.familyPolicy = SourceFile("tools/data/khmer_family_policy.txt");
    sources.registers = SourceFile("tools/data/khmer_register.txt");
    sources.firstWords = SourceFile("tools/data/khmer_first_words.txt");  // optional
    sources.spellingKept = SourceFile("tools/data/khmer_spelling_kept.txt");
    std::string error;
    auto shaper = KhmerShaper::Load(KhmerShaper::DefaultFonts(), &error);
    ASSERT_TRUE(shaper) << error;
    sources.shape = [&shaper](const std::string& word, const std::vector<std::string>& tiles) {
        return shaper->Check(word, tiles);
    };
    auto rebuilt = BuildKhmerLevels(sources, KHMER_LEVELS_SEED, &error);
    ASSERT_TRUE(rebuilt) << error;
    EXPECT_TRUE(rebuilt->keptButNotListed.empty());
    EXPECT_EQ(rebuilt->firstNotCandidates, (std::vector<std::pair<std::string, std::string>>{}))
        << "a line of khmer_first_words.txt cannot be used";
    EXPECT_EQ(KhmerLevelsJson(*rebuilt), shipped)
        << "rerun `velunor-tools khmerlevels` from the source folder";
}

// A small ranked list: the pipeline's choices can be followed word by word.
TEST(KhmerLevelsTest, ThePipelineChoosesRankedWordsAndLeavesOutWhatCannotShip) {
    KhmerLevelSources sources = SourcesWithShippedTables();
    sources.rankedTsv =
        "word\tpositions\tscore\n"
        "និង\t2\t99\n"     // excluded: a function word
        "ម្ដាយ\t2\t60\n"   // spelled with COENG DA ...
        "ម្តាយ\t2\t50\n"   // ... and with COENG TA: one word
        "ព័ត៌មាន\t4\t40\n"  // ROBAT is a mark of its letter
        "ទឹក\t2\t30\n"
        "សៀវភៅ\t3\t20\n"
        "ប្លោក\t2\t15\n"    // "e)a" | "ø" | "k": a subscript alone
        "កាំភ្លើង\t3\t12\n"  // a gun: the family policy
        "ក\t1\t10\n"       // one letter: no level takes it
        "ជំងឺភ្នែកឡើងបាយ\t8\t1\n";
    sources.excluded = "# function words\nនិង   # and\n\n";
    sources.familyPolicy = "# weapons\nកាំភ្លើង\n";
    sources.longWordList = "ម៉ាស៊ីនបោកខោអាវ\nម៉ាស៊ីនថតចម្លង\nទាំងចាស់ទាំងក្មេង\n";
    sources.longKept = "ម៉ាស៊ីនថតចម្លង\nមិនមែនជាពាក្យ\n";
    std::vector<std::pair<std::string, std::vector<std::string>>> shapedWords;
    sources.shape = [&](const std::string& word, const std::vector<std::string>& tiles) {
        shapedWords.emplace_back(word, tiles);
        return word == "សៀវភៅ" ? std::optional<std::string>("a dotted circle") : std::nullopt;
    };
    std::string error;
    auto levels = BuildKhmerLevels(sources, 7, &error);
    ASSERT_TRUE(levels) << error;

    std::map<std::string, int> level;  // Unicode word -> level number
    for (std::size_t i = 0; i < levels->levels.size(); ++i)
        for (const KhmerLevelWord& w : levels->levels[i])
            level[w.unicode] = static_cast<int>(i) + 1;
    // Level 1 takes five words of 2 letters and five of 3; the first words of 8 letters go to
    // levels 10 and 11, one each; ព័ត៌មាន (4) goes to level 2. The long list gives only what
    // was picked from it.
    ASSERT_EQ(level.size(), 5u);
    EXPECT_EQ(level["ម្តាយ"], 1);
    EXPECT_EQ(level["ទឹក"], 1);
    EXPECT_EQ(level["ព័ត៌មាន"], 2);
    EXPECT_EQ(level["ជំងឺភ្នែកឡើងបាយ"] + level["ម៉ាស៊ីនថតចម្លង"], 10 + 11);
    EXPECT_NE(level["ជំងឺភ្នែកឡើងបាយ"], level["ម៉ាស៊ីនថតចម្លង"]);
    for (const KhmerLevelWord& w : levels->levels[1]) {
        EXPECT_EQ(w.pieces, (std::vector<std::string>{"B½", "t’", "ma", "n"}));
        EXPECT_EQ(w.piecesUnicode, (std::vector<std::string>{"ព័", "ត៌", "មា", "ន"}));
    }
    // Every word considered is shaped with its tiles' Unicode; the refused say why.
    EXPECT_NE(std::find(shapedWords.begin(), shapedWords.end(),
                        std::pair<std::string, std::vector<std::string>>{"ទឹក", {"ទឹ", "ក"}}),
              shapedWords.end());
    ASSERT_EQ(levels->refused.size(), 2u);
    EXPECT_EQ(levels->refused[0].word.unicode, "សៀវភៅ");
    EXPECT_EQ(levels->refused[0].reason, "a dotted circle");
    EXPECT_EQ(levels->refused[1].word.legacy, "e)aøk");
    EXPECT_NE(levels->refused[1].reason.find("e)a | ø | k"), std::string::npos)
        << levels->refused[1].reason;
    EXPECT_EQ(levels->policyLeftOut,
              (std::vector<std::pair<std::string, std::string>>{{"កាំភ្លើង", "កាំភ្លើង"}}));
    EXPECT_EQ(levels->keptButNotListed, (std::vector<std::string>{"មិនមែនជាពាក្យ"}));
    const std::string summary = KhmerLevelsSummary(*levels);
    EXPECT_NE(summary.find("  សៀវភៅ  esovePA: a dotted circle\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("left out by the family policy: 1\n"), std::string::npos) << summary;
    EXPECT_EQ(levels->chosen[0], 2);
    EXPECT_EQ(levels->wanted[0], 40);

    auto again = BuildKhmerLevels(sources, 7, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(KhmerLevelsJson(*again), KhmerLevelsJson(*levels))
        << "the same seed draws the same levels";
    const std::string json = KhmerLevelsJson(*levels);
    EXPECT_EQ(json.substr(0, 30), "{\"levels\": [\n{\"level\": 1, \"wor");
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed["levels"].size(), 60u);
    EXPECT_EQ(parsed["levels"][2]["words"].size(), 0u);
}

// Everyday words first: a formal word, however well ranked, comes in only where no everyday
// word of its length is left; the variety rules hold however the words are drawn.
TEST(KhmerLevelsTest, EverydayWordsComeFirstAndLevelsStayVaried) {
    KhmerLevelSources sources = SourcesWithShippedTables();
    // 45 two-letter words (the table asks for 40) with no tile in common, so that none is
    // another's near twin: consonants with vowels; the best ranked formal.
    const std::u32string consonants = U"កខគឃងចឆជឈញដឋឌឍណតថទធនបផពភមយរលវសហឡអ";
    std::string ranked = "word\tpositions\tscore\n";
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < 45; ++i)
        pairs.push_back(text::EncodeUtf8(std::u32string{consonants[i % 33], U"ាិ"[i / 33],
                                                        consonants[(i + 5) % 33], U"ីុ"[i / 33]}));
    for (std::size_t i = 0; i < pairs.size(); ++i)
        ranked += pairs[i] + "\t2\t" + std::to_string(1000 - i) + "\n";
    // Words inside each other and compounds of one head word.
    for (const char* w :
         {"លោក", "ពិភព", "ពិភពលោក", "ទឹក", "ដោះ", "ទឹកដោះ", "ភ្លៀង", "ទឹកភ្លៀង", "ទឹកដោះគោ", "គោ"})
        ranked += std::string(w) + "\t2\t1\n";
    sources.rankedTsv = ranked;
    sources.registers = "formal:\n" + pairs[0] + "\ntechnical:\n" + pairs[1] + "\n";
    std::string error;
    auto levels = BuildKhmerLevels(sources, 3, &error);
    ASSERT_TRUE(levels) << error;
    std::set<std::string> shipped;
    std::map<std::string, std::size_t> levelOf;
    std::unordered_set<std::string> dictionary;
    for (std::size_t i = 0; i < levels->levels.size(); ++i)
        for (const KhmerLevelWord& w : levels->levels[i]) {
            shipped.insert(w.unicode);
            levelOf[w.unicode] = i;
        }
    // The levels' other places take two-letter words too (nothing else has words to spare),
    // the formal and the technical one only once every everyday one is drawn.
    for (std::size_t i = 2; i < pairs.size(); ++i) {
        ASSERT_TRUE(levelOf.count(pairs[i])) << pairs[i];
        if (levelOf.count(pairs[0])) {
            EXPECT_LE(levelOf[pairs[i]], levelOf[pairs[0]]) << "formal";
        }
    }
    if (levelOf.count(pairs[1])) {
        ASSERT_TRUE(levelOf.count(pairs[0]));
        EXPECT_LE(levelOf[pairs[0]], levelOf[pairs[1]]) << "technical last";
    }
    for (const KhmerLevelWord& w : levels->runnersUp)
        if (w.unicode == pairs[1]) {
            EXPECT_EQ(w.reg, WordRegister::Technical);
        }
    for (const std::string& p : pairs) dictionary.insert(p);
    for (const char* w :
         {"លោក", "ពិភព", "ពិភពលោក", "ទឹក", "ដោះ", "ទឹកដោះ", "ភ្លៀង", "ទឹកភ្លៀង", "ទឹកដោះគោ", "គោ"})
        dictionary.insert(w);
    ExpectVaried(EntriesOf(*levels), dictionary);
    EXPECT_TRUE(shipped.count("ពិភពលោក"));
}

// Where a length has too few words, its places go to the nearest length with words to spare,
// the shorter on a tie, spread so that no level changes more than it must.
TEST(KhmerLevelsTest, AShortLengthGivesItsPlacesToTheNearestLengthSpreadOverTheLevels) {
    LevelComposition wanted{};
    for (const LevelComposition& row : LEVEL_COMPOSITION)
        for (std::size_t k = 0; k < row.size(); ++k) wanted[k] += row[k];
    struct Case {
        const char* what;
        std::size_t shortLength;  // index: length - 2
        bool neighboursSpare;     // else only the next length but one has words to spare
        std::size_t gains;
    };
    for (const Case& c : std::vector<Case>{
             {"9 letters: to 8", 7, true, 6},
             {"7 letters: to 6 rather than 8", 5, true, 4},
             {"9 letters, 8 full: to 7", 7, false, 5},
         }) {
        LevelComposition available{};
        for (std::size_t k = 0; k < available.size(); ++k) available[k] = wanted[k] + 100;
        available[c.shortLength] = wanted[c.shortLength] - 20;
        if (!c.neighboursSpare) available[6] = wanted[6];
        const auto rows = FitLevelRows(available);
        LevelComposition used{};
        for (std::size_t level = 0; level < rows.size(); ++level) {
            int moved = 0;
            for (std::size_t k = 0; k < rows[level].size(); ++k) {
                used[k] += rows[level][k];
                moved += std::max(0, LEVEL_COMPOSITION[level][k] - rows[level][k]);
            }
            EXPECT_EQ(std::accumulate(rows[level].begin(), rows[level].end(), 0), 10) << c.what;
            EXPECT_LE(moved, 1) << c.what << ", level " << level + 1;
        }
        for (std::size_t k = 0; k < used.size(); ++k) {
            const int change = k == c.shortLength ? -20 : k == c.gains ? 20 : 0;
            EXPECT_EQ(used[k], wanted[k] + change) << c.what << ", length " << k + 2;
        }
    }
}

// The reviewed first words fill the first levels, in their order; a line that is no candidate
// is reported with the reason.
TEST(KhmerLevelsTest, TheFirstWordsGoFirstAndUnusableLinesAreReported) {
    KhmerLevelSources sources = SourcesWithShippedTables();
    const std::u32string consonants = U"កខគឃងចឆជឈញដឋឌឍណតថទធនបផពភមយរលវសហឡអ";
    std::string ranked = "word\tpositions\tscore\nនិង\t2\t900\nក\t1\t800\n";
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < 12; ++i) {
        pairs.push_back(text::EncodeUtf8(std::u32string{consonants[i], consonants[(i + 7) % 33]}));
        ranked += pairs.back() + "\t2\t" + std::to_string(100 - i) + "\n";
    }
    sources.rankedTsv = ranked;
    sources.excluded = "និង\n";
    sources.firstWords = "# the first level\n" + pairs[11] + "\n\n" + pairs[10] +
                         "  # last ranked\nនិង\nក\nមិនមែនពាក្យ\n" + pairs[9] + "\n";
    std::string error;
    auto levels = BuildKhmerLevels(sources, 5, &error);
    ASSERT_TRUE(levels) << error;
    ASSERT_GE(levels->levels[0].size(), 3u);
    EXPECT_EQ(levels->levels[0][0].unicode, pairs[11]);
    EXPECT_EQ(levels->levels[0][1].unicode, pairs[10]);
    EXPECT_EQ(levels->levels[0][2].unicode, pairs[9]);
    EXPECT_EQ(levels->firstNotCandidates, (std::vector<std::pair<std::string, std::string>>{
                                              {"និង", "in the exclusion list"},
                                              {"ក", "measures 1 letters"},
                                              {"មិនមែនពាក្យ", "not a word of the lists"}}));
    EXPECT_NE(KhmerLevelsSummary(*levels).find("first words that are no candidate: 3\n"),
              std::string::npos);
}

TEST(KhmerLevelsTest, TheHeadWordIsTheFirstWordOfTheShortestSplit) {
    const std::unordered_set<std::string> dictionary = {
        "ជំងឺ", "ទឹកនោម", "ផ្អែម", "ទឹកនោមផ្អែម", "មូល", "ធន", "មូលធន", "បរទេស", "ការ", "ងារ", "កា"};
    EXPECT_EQ(HeadWord("ជំងឺទឹកនោមផ្អែម", dictionary), "ជំងឺ");
    EXPECT_EQ(HeadWord("មូលធនបរទេស", dictionary), "មូលធន");  // not មូល | ធន | បរទេស
    EXPECT_EQ(HeadWord("មូលធន", dictionary), "មូល");         // never the word itself
    EXPECT_EQ(HeadWord("ការងារ", dictionary), "ការ");
    EXPECT_EQ(HeadWord("ជំងឺរលាកថ្លើម", dictionary), "ជំងឺ");  // no whole split: its beginning
    EXPECT_EQ(HeadWord("ឆ្មា", dictionary), "ឆ្មា");
    // A listed word ends only where a syllable does: កា is no beginning of កាំ.
    EXPECT_EQ(HeadWord("កាំបិត", dictionary), "កាំបិត");
}

TEST(KhmerLevelsTest, UnusableSourcesAreRefusedWithAReason) {
    KhmerLevelSources sources = SourcesWithShippedTables();
    std::string error;
    sources.rankedTsv = "word\tscore\n";
    EXPECT_FALSE(BuildKhmerLevels(sources, 1, &error));
    EXPECT_NE(error.find("header"), std::string::npos) << error;
    sources.rankedTsv = "word\tpositions\tscore\nទឹក\t2\tmany\n";
    EXPECT_FALSE(BuildKhmerLevels(sources, 1, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    sources.rankedTsv = "word\tpositions\tscore\nទឹក\t2\t5\n";
    sources.registers = "ទឹក\n";
    EXPECT_FALSE(BuildKhmerLevels(sources, 1, &error));
    EXPECT_NE(error.find("formal:"), std::string::npos) << error;
    sources.registers.clear();
    sources.characters.clear();
    EXPECT_FALSE(BuildKhmerLevels(sources, 1, &error));
    EXPECT_NE(error.find("characters"), std::string::npos) << error;
}

TEST(KhmerLevelsTest, TilesMustStartWithALetterOrALeadAndHoldALetter) {
    const std::vector<std::string> characters = text::SplitLines(Resource("characters.txt"));
    struct Case {
        std::vector<std::string> pieces;
        bool good;
    };
    for (const Case& c : std::vector<Case>{
             {{"Tw", "k"}, true},
             {{"eRk", "m"}, true},       // lead vowel and lead COENG RO
             {{")a", "n"}, true},        // the short BA
             {{"®sþI"}, true},           // the tall COENG RO leads its letter
             {{"B½", "t", "’"}, false},  // ROBAT alone
             {{"eRm", "ó", "g"}, false},
             {{"e"}, false},  // a lead vowel with no letter
             {{}, false},
         })
        EXPECT_EQ(TilesAreWellFormed(c.pieces, characters), c.good)
            << testing::PrintToString(c.pieces);
}

}  // namespace
