// The shipped Khmer levels and the pipeline that makes them.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/string_service.h"
#include "core/tools/gen_level.h"
#include "core/tools/khmer_levels.h"
#include "platform/store/file_io.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"

using namespace Velunor::Tools;
namespace text = platform::text;

namespace {

// A file that cannot be read gives an empty string, so a test that depends on the content has to
// check for that itself.
std::string Read(const std::string& path) {
    return platform::ReadFileText(path).value_or("");
}
std::string Resource(const std::string& name) {
    return Read(std::string(VELUNOR_RESOURCE_DIR) + "/" + name);
}
std::string SourceData(const std::string& name) {
    return Read(std::string(VELUNOR_SOURCE_DATA_DIR) + "/" + name);
}
// Paths are relative to the folder two levels above the fixture folder.
std::string SourceFile(const std::string& path) {
    return Read(
        (std::filesystem::path(VELUNOR_FIXTURE_DIR).parent_path().parent_path() / path).string());
}

// Fills in the two character tables and leaves the word lists empty, so each test sets just the
// lists it is about.
KhmerLevelSources SourcesWithShippedTables() {
    KhmerLevelSources sources;
    sources.specialChar = text::SplitLines(Resource("special_char.txt"));
    sources.characters = text::SplitLines(Resource("characters.txt"));
    return sources;
}

// Everything the round and the loader rely on, checked on the file the game ships.
TEST(KhmerLevelsTest, TheShippedLevelsAreWellFormed) {
    // With exceptions turned off a syntax error gives a discarded value, which the next line
    // checks before anything is read from it.
    auto json = nlohmann::json::parse(Resource("level-data.json"), nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    const auto& levels = json.at("levels");
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(LEVEL_COUNT));

    const std::vector<std::string> characters = text::SplitLines(Resource("characters.txt"));
    const Velunor::PieceCutter cutter(characters);
    KRO_StringService measure;
    measure.SetReferences(text::SplitLines(Resource("special_char.txt")));
    // Declared outside the loop over the levels, so a word repeated in any later level is found,
    // not just one repeated within its own level.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        // Level numbers run from 1 without gaps, so the entry at index i is level i + 1.
        EXPECT_EQ(levels[i].at("level").get<int>(), static_cast<int>(i) + 1);
        const auto words = levels[i].at("words").get<std::vector<std::string>>();
        // A level without words would end the round at once.
        EXPECT_GE(words.size(), 4u);
        EXPECT_LE(words.size(), 10u);
        LevelComposition counts{};
        int previous = 0;
        for (const std::string& word : words) {
            EXPECT_TRUE(seen.insert(word).second) << word << " is in two levels";
            EXPECT_TRUE(text::IsLegacyKhmerText(word)) << word;
            EXPECT_TRUE(TilesAreWellFormed(cutter.Cut(word, true), characters)) << word;
            const int length = measure.GetLength(word);
            // These two stop the test on failure because the length becomes an array index below;
            // a length out of range would write outside counts.
            ASSERT_GE(length, SHORTEST_LEVEL_WORD) << word;
            ASSERT_LE(length, LONGEST_LEVEL_WORD) << word;
            EXPECT_GE(length, previous) << "drawn shortest first";
            previous = length;
            // Slot 0 holds the words of the shortest allowed length, slot 1 those one letter
            // longer, and so on.
            ++counts[static_cast<std::size_t>(length - SHORTEST_LEVEL_WORD)];
        }
        // The composition is an upper limit: a level may hold fewer words of a length than
        // planned, but not more.
        for (std::size_t k = 0; k < counts.size(); ++k)
            EXPECT_LE(counts[k], LEVEL_COMPOSITION[i][k]);
    }
}

TEST(KhmerLevelsTest, TheShippedWordsAreListedWordsAndTheFileIsWhatThePipelineGives) {
    const std::string ranked = SourceData("khmer-words-ranked.tsv");
    // Stops early with a clear message, as an unreadable file would otherwise show up later as a
    // puzzling failure of the rebuild.
    ASSERT_FALSE(ranked.empty()) << "cannot read khmer-words-ranked.tsv";
    // Listed and excluded words are brought to one normal spelling first, because one word can be
    // written with different code points and the lookups below compare exact strings.
    std::set<std::string> listed;
    for (const char* list : {"khmer-words.txt", "khmer-words-long.txt"})
        for (const std::string& w : ParseWordList(SourceData(list)))
            listed.insert(text::NormalizeKhmerSpelling(w));
    std::set<std::string> excluded;
    for (const std::string& w : ParseWordList(SourceFile("core/tools/data/khmer_excluded.txt")))
        excluded.insert(text::NormalizeKhmerSpelling(w));

    // Kept as raw text as well as parsed, since the rebuilt file is compared with it character by
    // character.
    const std::string shipped = Resource("level-data.json");
    auto json = nlohmann::json::parse(shipped, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    for (const auto& level : json.at("levels"))
        for (const std::string& word : level.at("words").get<std::vector<std::string>>()) {
            // Levels hold words in the legacy font code and the lists hold Unicode. The converted
            // word is looked up as it is, so the conversion has to give the normal spelling.
            const std::string unicode = text::LegacyKhmerToUnicode(word);
            EXPECT_TRUE(listed.count(unicode)) << word << " reads as " << unicode;
            EXPECT_FALSE(excluded.count(unicode)) << unicode;
        }

    KhmerLevelSources sources = SourcesWithShippedTables();
    sources.rankedTsv = ranked;
    sources.longWordList = SourceData("khmer-words-long.txt");
    sources.excluded = SourceFile("core/tools/data/khmer_excluded.txt");
    sources.longKept = SourceFile("core/tools/data/khmer_long_kept.txt");
    std::string error;
    auto rebuilt = BuildKhmerLevels(sources, KHMER_LEVELS_SEED, &error);
    ASSERT_TRUE(rebuilt) << error;
    EXPECT_TRUE(rebuilt->keptButNotListed.empty());
    // An exact match of the text, so a change to the word lists, the character tables, the seed or
    // the JSON layout calls for the level file to be generated again.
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
        "ព័ត៌មាន\t4\t40\n"  // ROBAT makes a tile of its own
        "ទឹក\t2\t30\n"
        "សៀវភៅ\t3\t20\n"
        "ក\t1\t10\n"  // one letter: no level takes it
        "ជំងឺភ្នែកឡើងបាយ\t8\t1\n";
    sources.excluded = "# function words\nនិង   # and\n\n";
    sources.longWordList = "ម៉ាស៊ីនបោកខោអាវ\nម៉ាស៊ីនថតចម្លង\nទាំងចាស់ទាំងក្មេង\n";
    // The first word is also in the long list and can be used. The second is not, so it must be
    // reported in keptButNotListed and stay out of the levels.
    sources.longKept = "ម៉ាស៊ីនថតចម្លង\nមិនមែនជាពាក្យ\n";
    std::string error;
    auto levels = BuildKhmerLevels(sources, 7, &error);
    ASSERT_TRUE(levels) << error;

    std::map<std::string, int> level;  // Unicode word -> level number
    // Maps each word to its level so that the checks below can ask for it by its spelling.
    for (std::size_t i = 0; i < levels->levels.size(); ++i)
        for (const KhmerLevelWord& w : levels->levels[i])
            level[w.unicode] = static_cast<int>(i) + 1;
    // Level 1 takes five words of 2 letters and five of 3; the first words of 8 letters go to
    // levels 10 and 11, one each. The long list gives only what was picked from it.
    ASSERT_EQ(level.size(), 5u);
    // The two spellings in the ranked list end up as one word under the COENG TA form. Indexing a
    // missing word would give 0, which is no level number, so the check would fail.
    EXPECT_EQ(level["ម្តាយ"], 1);
    EXPECT_EQ(level["ទឹក"], 1);
    EXPECT_EQ(level["សៀវភៅ"], 1);
    // The seed decides which of the two goes to level 10 and which to level 11, so the sum and the
    // inequality accept either order.
    EXPECT_EQ(level["ជំងឺភ្នែកឡើងបាយ"] + level["ម៉ាស៊ីនថតចម្លង"], 10 + 11);
    EXPECT_NE(level["ជំងឺភ្នែកឡើងបាយ"], level["ម៉ាស៊ីនថតចម្លង"]);
    ASSERT_EQ(levels->badTiles.size(), 1u);
    EXPECT_EQ(levels->badTiles[0].legacy, "B½t’man");
    EXPECT_EQ(levels->keptButNotListed, (std::vector<std::string>{"មិនមែនជាពាក្យ"}));
    // Of the four ranked rows with 2 positions one is excluded and two are the same word, which
    // leaves 2 chosen for the shortest length where 40 are wanted over all levels.
    EXPECT_EQ(levels->chosen[0], 2);
    EXPECT_EQ(levels->wanted[0], 40);

    auto again = BuildKhmerLevels(sources, 7, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(KhmerLevelsJson(*again), KhmerLevelsJson(*levels))
        << "the same seed draws the same levels";
    const std::string json = KhmerLevelsJson(*levels);
    // Pins the layout of the text, with each level on a line of its own, which the parsed checks
    // below cannot see.
    EXPECT_EQ(json.substr(0, 30), "{\"levels\": [\n{\"level\": 1, \"wor");
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed["levels"].size(), 60u);
    // Index 1 is level 2. Level 1 has already used up the few short words, and a level left
    // without words is still written, which keeps the total at 60.
    EXPECT_EQ(parsed["levels"][1]["words"].size(), 0u);
}

TEST(KhmerLevelsTest, UnusableSourcesAreRefusedWithAReason) {
    KhmerLevelSources sources = SourcesWithShippedTables();
    std::string error;
    // The "positions" column is missing, so the header itself is refused before any row counts.
    sources.rankedTsv = "word\tscore\n";
    EXPECT_FALSE(BuildKhmerLevels(sources, 1, &error));
    EXPECT_NE(error.find("header"), std::string::npos) << error;
    sources.rankedTsv = "word\tpositions\tscore\nទឹក\t2\tmany\n";
    EXPECT_FALSE(BuildKhmerLevels(sources, 1, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // The ranked list is valid again, which leaves the empty character table as the one thing
    // changed to cause the refusal.
    sources.rankedTsv = "word\tpositions\tscore\nទឹក\t2\t5\n";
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
    // The verdict is for the whole list of tiles, so one bad tile fails a word whatever its other
    // tiles are. An empty list fails as well, so a word that was cut into nothing cannot pass.
    for (const Case& c : std::vector<Case>{
             {{"Tw", "k"}, true},
             {{"eRk", "m"}, true},       // lead vowel and lead COENG RO
             {{")a", "n"}, true},        // the short BA
             {{"B½", "t", "’"}, false},  // ROBAT alone
             {{"eRm", "ó", "g"}, false},
             {{"e"}, false},  // a lead vowel with no letter
             {{}, false},
         })
        EXPECT_EQ(TilesAreWellFormed(c.pieces, characters), c.good)
            << testing::PrintToString(c.pieces);
}

}  // namespace
