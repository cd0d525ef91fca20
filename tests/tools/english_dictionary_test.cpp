// The shipped English dictionary against the rules of the build, read with Debian's WordNet,
// SCOWL and CMU Sphinx model (installed by scripts/setup.sh), and against the reviewed senses.

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/store/file_io.h"
#include "tools/english_dictionary.h"
#include "tools/english_hints.h"
#include "tools/english_tool_commands.h"

namespace Velunor::Tools {
namespace {

std::string RepositoryFile(const std::string& path) {
    std::string full =
        (std::filesystem::path(VELUNOR_FIXTURE_DIR).parent_path().parent_path() / path).string();
    auto text = platform::ReadFileText(full);
    EXPECT_TRUE(text) << "cannot read " << full;
    return text.value_or("");
}

const EnglishLexicon& DebianLexicon() {
    static const EnglishLexicon lexicon = [] {
        std::string error;
        const std::filesystem::path root =
            std::filesystem::path(VELUNOR_FIXTURE_DIR).parent_path().parent_path();
        auto loaded =
            LoadEnglishLexicon(DEBIAN_WORDNET_DIR, DEBIAN_SCOWL_DIR, DEBIAN_LANGUAGE_MODEL,
                               (root / ENGLISH_RELATED_FILE).string(),
                               (root / ENGLISH_EXCLUDED_FILE).string(), &error);
        if (!loaded) ADD_FAILURE() << error << " (scripts/setup.sh installs the Debian packages)";
        return loaded.value_or(EnglishLexicon{});
    }();
    return lexicon;
}

std::vector<EnglishWordEntry> ShippedEntries() {
    auto json = nlohmann::json::parse(
        platform::ReadFileText(std::string(VELUNOR_SOURCE_RESOURCE_DIR) + "/DataEn/WordList.json")
            .value_or(""),
        nullptr, false);
    std::vector<EnglishWordEntry> entries;
    if (!json.is_object()) return entries;
    for (std::size_t i = 0; json.contains("eg" + std::to_string(i)); ++i) {
        const auto& e = json["eg" + std::to_string(i)];
        entries.push_back({e.value("word", ""), e.value("def", ""), i + 1});
    }
    EXPECT_EQ(entries.size(), json.size()) << "the keys are not eg0, eg1, ... without gaps";
    return entries;
}

class ShippedEnglishDictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(DebianLexicon().wordnet) << "the Debian word data did not load";
        entries = ShippedEntries();
        ASSERT_EQ(entries.size(), ENGLISH_ENTRY_COUNT);
    }
    std::vector<EnglishWordEntry> entries;
};

TEST_F(ShippedEnglishDictionaryTest, WordsAreCommonPlainAndUnique) {
    const EnglishLexicon& lexicon = DebianLexicon();
    std::set<std::string> seen;
    for (const EnglishWordEntry& e : entries) {
        EXPECT_GE(e.word.size(), 3u) << e.word;
        EXPECT_LE(e.word.size(), 10u) << e.word;
        EXPECT_TRUE(std::all_of(e.word.begin(), e.word.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        })) << e.word;
        EXPECT_TRUE(seen.insert(e.word).second) << e.word << " twice";
        // spelled the same in every variety, and common
        auto size = lexicon.scowlSize.find(e.word);
        EXPECT_TRUE(size != lexicon.scowlSize.end() && size->second <= 35) << e.word;
    }
}

// Give-aways (shared stems too), digits in number words, words much rarer than the answer, broken
// text, British spellings, words that name different things in the US and the UK, senses of one
// country, left-out topics and excluded words.
TEST_F(ShippedEnglishDictionaryTest, EveryHintPassesTheHintRules) {
    for (const std::string& p : HintProblems(DebianLexicon(), entries)) ADD_FAILURE() << p;
}

// The build from the repository's reviewed files gives the shipped file, byte for byte.
TEST_F(ShippedEnglishDictionaryTest, TheBuildGivesTheShippedFile) {
    EnglishDictionarySources sources;
    sources.lexicon = &DebianLexicon();
    sources.senses = RepositoryFile(ENGLISH_SENSES_FILE);
    std::string error;
    auto dictionary = BuildEnglishDictionary(sources, &error);
    ASSERT_TRUE(dictionary) << error;
    EXPECT_TRUE(EnglishWordListJson(DictionaryWordEntries(*dictionary)) ==
                RepositoryFile(ENGLISH_WORD_LIST_FILE))
        << "regenerate resources/DataEn/WordList.json with velunor-tools englishdictionary";
}

// No two entries share a hint, no level holds anagrams or a hint naming another of its answers,
// the beginners' levels have short hints of common words and no hard three-letter word plays
// before level 41.
TEST_F(ShippedEnglishDictionaryTest, LevelsVaryTheirHintsLettersAndAnswers) {
    for (const std::string& p : VarietyProblems(DebianLexicon(), entries)) ADD_FAILURE() << p;
}

// Each eighth of the list (16 levels) has longer words on average than the one before, and each
// quarter (32 levels) rarer ones. Within an eighth the frequency may stay level: each length keeps
// its own most frequent words, so the first long words are as common as the last short ones.
TEST_F(ShippedEnglishDictionaryTest, WordsGrowLongerAndRarerWithTheLevel) {
    const EnglishLexicon& lexicon = DebianLexicon();
    auto mean = [&](std::size_t parts, std::size_t part, auto value) {
        const std::size_t size = ENGLISH_ENTRY_COUNT / parts;
        double sum = 0;
        for (std::size_t i = part * size; i < (part + 1) * size; ++i) sum += value(entries[i]);
        return sum / static_cast<double>(size);
    };
    auto letters = [](const EnglishWordEntry& e) { return static_cast<double>(e.word.size()); };
    auto frequency = [&](const EnglishWordEntry& e) { return lexicon.log10p(e.word); };
    for (std::size_t part = 1; part < 8; ++part)
        EXPECT_GT(mean(8, part, letters), mean(8, part - 1, letters)) << "eighth " << part + 1;
    for (std::size_t part = 1; part < 4; ++part)
        EXPECT_LT(mean(4, part, frequency), mean(4, part - 1, frequency)) << "quarter " << part + 1;
}

// Every word has its reviewed sense, the hint is that sense's gloss or the reviewed wording, and
// the words reviewed out are not in the list.
TEST_F(ShippedEnglishDictionaryTest, EveryWordHasItsReviewedSense) {
    const EnglishLexicon& lexicon = DebianLexicon();
    std::string error;
    auto reviewed = ParseReviewedSenses(RepositoryFile(ENGLISH_SENSES_FILE), &error);
    ASSERT_TRUE(reviewed) << error;
    for (const EnglishWordEntry& e : entries) {
        auto it = reviewed->find(e.word);
        if (it == reviewed->end()) {
            ADD_FAILURE() << e.word << " has no reviewed sense";
            continue;
        }
        const ReviewedSense& r = it->second;
        EXPECT_FALSE(r.drop) << e.word << " is reviewed out but listed";
        if (r.drop) continue;
        const WordSense* sense = lexicon.wordnet->Sense(e.word, r.pos, r.number);
        ASSERT_NE(sense, nullptr) << e.word << " has no sense " << r.pos << "." << r.number;
        std::string expected = r.wording;
        if (expected.empty()) expected = SenseHint(lexicon, e.word, *sense, &error).value_or(error);
        EXPECT_EQ(e.definition, expected) << e.word << " " << r.pos << "." << r.number;
    }
    // the worst cases of the earlier list keep their everyday sense
    const std::map<std::string, std::string> everyday = {
        {"bank", "n.2"},  {"club", "n.2"}, {"table", "n.2"}, {"sorry", "a.1"}, {"power", "n.1"},
        {"match", "n.2"}, {"near", "a.1"}, {"new", "a.1"},   {"gas", "n.2"},   {"healthy", "a.1"}};
    for (const auto& [word, sense] : everyday) {
        auto it = reviewed->find(word);
        ASSERT_NE(it, reviewed->end()) << word;
        EXPECT_EQ(SenseName({it->second.pos, 0, it->second.number, 0}), sense) << word;
    }
}

}  // namespace
}  // namespace Velunor::Tools
