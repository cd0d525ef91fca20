// The app context, the language holder, the text measure and the level word sets.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "online/server_parsing_service.h"
#include "platform/headless/headless_host.h"
#include "platform/store/file_io.h"
#include "scenes/game_services.h"
#include "test_support.h"

using namespace platform;

namespace {

// Resources written per test: a tiny measure where "a" and "b" attach, and small word lists.
class AppContextTest : public ::testing::Test {
  protected:
    // The files are written before a test makes its host, because the context reads its resources
    // when it is created. A test that needs other data must rewrite the file before it first calls
    // GameSystem::Instance().
    void SetUp() override {
        SetDataPath(data.File("res"));
        Write("special_char", "a\nb\n");
        // The mixed line ends are deliberate: the CR after "x" must survive into the table, which
        // the first test checks.
        Write("characters", "k\nx\r\ny\n");
        WriteDictionary(30);
        Write("level-data.json", R"({"levels": [
            {"level": 1, "words": ["kkkkaa", "k a", "kk\u200Bk"]},
            {"level": 2, "words": ["kk", "xx", "k", "yy"]},
            {"level": 2, "words": ["duplicate"]}
        ]})");
    }

    // ASSERT_TRUE leaves just this function when it fails, so the calling test still runs on after
    // a failed write.
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFileAtomic(data.File("res/" + name), text));
    }
    // Entry i gets i % 4 + 1 letters "o", its number and a trailing blank: entry 20 is "wo20 " and
    // entry 27 is "woooo27 ". The lengths go up and down, so sorting has work to do, and the
    // loader must trim and upper-case the words to match the expected "WO20".
    void WriteDictionary(int entries) {
        std::string json = "{";
        for (int i = 0; i < entries; ++i) {
            // JSON allows no comma after the last entry, so the comma goes before each entry
            // except the first.
            if (i) json += ",";
            json += "\"eg" + std::to_string(i) + "\": {\"def\": \"def " + std::to_string(i) +
                    "\", \"word\": \"w" + std::string(static_cast<std::size_t>(i % 4 + 1), 'o') +
                    std::to_string(i) + " \"}";
        }
        Write("DataEn/WordList.json", json + "}");
    }
    // Needs a living host, as it creates an object. Call it before the first
    // GameSystem::Instance(): the level count is fixed when the context is created and does not
    // follow a later change of language.
    void ChooseLanguage(Locale locale) {
        GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        KRO_Locale::Set(locale);
    }
    // The words keep the order of wordsWithHints, so comparing the result checks the sorting as
    // well as the content.
    static std::vector<std::string> Words() {
        std::vector<std::string> out;
        for (const auto& w : GameSystem::Instance()->wordsWithHints) out.push_back(w.word);
        return out;
    }

    // As a member of the fixture the folder outlives the host, which is local to each test body.
    testing_support::TempDataFolder data;
};

TEST_F(AppContextTest, OneContextForTheRunWithItsServices) {
    HeadlessHost host;
    // An empty scene is enough: loading it replaces the active scene, and the context has to
    // survive that.
    host.engine().RegisterScene("Other", [](Scene&) {});
    InstallGameServices();  // as every run of the game does before it first asks
    GameSystem* first = GameSystem::Instance();
    host.engine().LoadSceneNow("Other");
    EXPECT_EQ(GameSystem::Instance(), first);
    int contexts = 0, progress = 0;
    // Comparing pointers would not notice a second context object beside the first, so the objects
    // are counted by name, each match adding 1.
    for (GameObject* o : host.engine().AllObjects()) {
        contexts += o->name() == "GameSystem";
        progress += o->name() == "GameShareData";
    }
    EXPECT_EQ(contexts, 1);
    EXPECT_EQ(progress, 1);
    EXPECT_NE(first->parsingService, nullptr);
    EXPECT_EQ(first->parsingService->gameObject()->Path(), "GameSystem/ParseService");
    EXPECT_NE(first->facebookService, nullptr);
    // Lines split at line feeds only: a CR stays in its entry, a final LF gives an empty one.
    EXPECT_EQ(first->khmer_characters, (std::vector<std::string>{"k", "x\r", "y", ""}));
}

TEST_F(AppContextTest, LanguageDefaultsToEnglishAndSetsTheLevelCount) {
    HeadlessHost host;
    // No KRO_Locale component exists yet, so the default has to come without one.
    EXPECT_FALSE(KRO_Locale::IsKm());
    EXPECT_EQ(KRO_Locale::LocaleString(), "EN");
    GameObject::Create("Locale")->AddComponent<KRO_Locale>();
    EXPECT_EQ(KRO_Locale::LocaleString(), "EN");
    GameSystem* context = GameSystem::Instance();
    EXPECT_EQ(context->maxLevel, 3);  // 30 entries
    KRO_Locale::Set(Locale::KM);      // after creation: the language changes, the count does not
    EXPECT_TRUE(KRO_Locale::IsKm());
    EXPECT_EQ(KRO_Locale::LocaleString(), "KM");
    EXPECT_EQ(context->maxLevel, 3);
}

// The division drops the remainder: 605 entries give 60 levels, and 9 entries give none because
// they do not fill one level.
TEST_F(AppContextTest, EnglishLevelCountIsEntriesDividedByTen) {
    for (auto [entries, expected] :
         std::vector<std::pair<int, int>>{{600, 60}, {605, 60}, {9, 0}}) {
        WriteDictionary(entries);
        // The host is local to the loop body, so each pass gets a new engine and a new context
        // that reads the dictionary just written.
        HeadlessHost host;
        ChooseLanguage(Locale::EN);
        EXPECT_EQ(GameSystem::Instance()->maxLevel, expected) << entries;
    }
    // In Khmer but without a KRO_LevelDataShared component the count still comes from the
    // dictionary: 605 / 10 = 60, while the level data of the fixture ends at level 2.
    WriteDictionary(605);
    HeadlessHost host;
    ChooseLanguage(Locale::KM);
    EXPECT_EQ(GameSystem::Instance()->maxLevel, 60);
}

TEST_F(AppContextTest, KhmerLevelCountIsTheLastLevelOfTheData) {
    struct Case {
        const char* levelData;
        int expected;
    };
    const Case cases[] = {
        {R"({"levels": [{"level": 1, "words": ["k"]}, {"level": 61, "words": ["x"]}]})", 61},
        // Out of order and with gaps: the highest number is the last stage.
        {R"({"levels": [{"level": 40, "words": ["k"]}, {"level": 3, "words": ["x"]}]})", 40},
        {R"({"levels": []})", 0},
        {"[1, 2", 0},  // damaged: no level can be played
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelData);
        Write("level-data.json", c.levelData);
        HeadlessHost host;
        ChooseLanguage(Locale::KM);
        // The component must be there before the context is created; without it the count would be
        // taken from the dictionary, as in the test above.
        GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
        EXPECT_EQ(GameSystem::Instance()->maxLevel, c.expected);
    }
}

TEST_F(AppContextTest, LastLevelAndKhmerLevelLabel) {
    HeadlessHost host;
    GameSystem* context = GameSystem::Instance();
    // Set by hand so that the check does not depend on the dictionary, whose 30 entries would give
    // 3.
    context->maxLevel = 60;
    for (auto [level, reached] :
         std::vector<std::pair<int, bool>>{{59, false}, {60, true}, {61, true}}) {
        context->currentLevel = level;
        EXPECT_EQ(context->IsReachedMax(), reached) << level;
    }
    context->currentLevel = 1;
    EXPECT_EQ(context->GetLevelAsUnicode(), "១");
    context->currentLevel = 12;
    EXPECT_EQ(context->GetLevelAsUnicode(), "១២");
}

TEST(KhmerTextTest, MeasureCountsCharactersThatDoNotAttach) {
    KRO_StringService measure;
    measure.SetReferences({"a", "b"});
    // "a" and "b" attach, so just "c" counts. The next case shows that the place of the marks in
    // the text does not matter.
    EXPECT_EQ(measure.GetLength("abc"), 1);
    EXPECT_EQ(measure.GetLength("cab"), 1);
    EXPECT_EQ(measure.GetLength(""), 0);
    EXPECT_EQ(measure.GetLength("ab"), 0);
    measure.SetReferences({"a\r"});  // a list written with CR LF line ends matches nothing
    EXPECT_EQ(measure.GetLength("a"), 1);
    measure.SetReferences({"é", "‘"});  // legacy marks beyond ASCII, one UTF-16 unit each
    // Four characters, two of them marks, leave 2. Counting UTF-8 bytes would go wrong here, as
    // "é" takes two bytes and the quote three.
    EXPECT_EQ(measure.GetLength("eé‘k"), 2);
}

TEST(KhmerTextTest, KhmerDigitsAndWhiteSpace) {
    EXPECT_EQ(GameSystem::GetStringNumberAsUnicode("2024"), "២០២៤");
    // What is not a digit is dropped, so a decimal point or a minus sign is lost: "1.5" reads as
    // 15 and "-3" as 3. Only whole numbers from zero up keep their value.
    EXPECT_EQ(GameSystem::GetStringNumberAsUnicode("1.5"), "១៥");
    EXPECT_EQ(GameSystem::GetStringNumberAsUnicode("-3"), "៣");
    EXPECT_EQ(GameSystem::GetStringNumberAsUnicode(""), "");
    // U+200B goes too, although Unicode does not class it as white space; Khmer text uses it
    // between words.
    EXPECT_EQ(GameSystem::RemoveWhitespace(" k\tx\u200By "), "kxy");
    EXPECT_EQ(GameSystem::RemoveWhitespace("k\u00A0x\u3000y\u2028"), "kxy");
    EXPECT_EQ(GameSystem::RemoveWhitespace("k\u200Cx"), "k\u200Cx");  // ZWNJ is no space
}

TEST(KhmerTextTest, SaveAndLoadFilesInTheDataFolder) {
    testing_support::TempDataFolder data;
    KRO_StringService service;
    // A missing file gives an empty string and no error, so a caller cannot tell it from an empty
    // file.
    EXPECT_EQ(service.LoadFile("nothing.txt"), "");
    service.SaveFile("ក\nខ", "list.txt");
    EXPECT_EQ(service.LoadFile("list.txt"), "ក\nខ");
}

TEST_F(AppContextTest, KhmerLevelsArePlayedShortestFirstWithoutSpaces) {
    HeadlessHost host;
    ChooseLanguage(Locale::KM);
    GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    GameSystem* context = GameSystem::Instance();
    context->LoadAndGenerateWord("1");
    // Lengths 4, 1, 3: short, medium, long; white space and ZWSP removed; raw words kept.
    EXPECT_EQ(Words(), (std::vector<std::string>{"ka", "kkk", "kkkkaa"}));
    EXPECT_EQ(context->words, (std::vector<std::string>{"kkkkaa", "k a", "kk\u200Bk"}));
    for (const auto& w : context->wordsWithHints) EXPECT_EQ(w.textHint, "");

    context->LoadAndGenerateWord("2");  // equal lengths keep data order; the first level 2 wins
    EXPECT_EQ(Words(), (std::vector<std::string>{"k", "kk", "xx", "yy"}));

    // The level is matched as text, so "02" does not find level 2. The failed load also clears the
    // words left by the load before it.
    context->LoadAndGenerateWord("02");
    EXPECT_TRUE(context->wordsWithHints.empty());
    EXPECT_TRUE(Debug::Contains("Level \"02\" is not in \"level-data\""));
}

TEST_F(AppContextTest, EnglishLevelsTakeTenEntriesWithTheirDefinitions) {
    HeadlessHost host;
    ChooseLanguage(Locale::EN);
    GameSystem* context = GameSystem::Instance();
    // A marker: loading an English level must leave this list alone, unlike a Khmer load, which
    // fills it with the raw words.
    context->words = {"kept"};
    // Level 3 takes entries eg20 to eg29. Those with one "o" are 20, 24 and 28, and being equally
    // long they stay in dictionary order.
    context->LoadAndGenerateWord(3);
    ASSERT_EQ(context->wordsWithHints.size(), 10u);
    EXPECT_EQ(context->words, (std::vector<std::string>{"kept"}));
    std::vector<std::string> expectedFirst = {"WO20", "WO24", "WO28"};  // shortest first, stable
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(context->wordsWithHints[i].word, expectedFirst[i]);
    // The definition has to move with its word when the list is sorted.
    EXPECT_EQ(context->wordsWithHints[0].textHint, "def 20");
    context->LoadAndGenerateWord(1);
    EXPECT_EQ(context->wordsWithHints.front().word, "WO0");
    // English words are ordered by their characters, not by the Khmer measure, whose table
    // holds upper-case letters that are marks in the legacy font code.
    context->kroStringService->SetReferences({"O", "W"});
    // With "O" and "W" as marks the Khmer measure would give 2 for each of these words, their two
    // digits, and the stable sort would leave WO20, WOO21, WOOO22 in front.
    context->LoadAndGenerateWord(3);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(context->wordsWithHints[i].word, expectedFirst[i]);
    // WOOOO23 and WOOOO27 are the longest with seven characters each; the later entry stays last.
    EXPECT_EQ(context->wordsWithHints.back().word, "WOOOO27");

    // Level 4 would start at eg30, but the 30 entries end at eg29.
    context->LoadAndGenerateWord(4);  // past the dictionary
    EXPECT_TRUE(context->wordsWithHints.empty());
    EXPECT_TRUE(Debug::Contains("no dictionary entry \"eg30\""));
}

TEST_F(AppContextTest, MissingAndDamagedResourcesGiveEmptyTablesAndOneLine) {
    Write("DataEn/WordList.json", "{\"eg0\": ");
    Write("level-data.json", "[1, 2");
    std::filesystem::remove(data.File("res/special_char"));
    HeadlessHost host;
    ChooseLanguage(Locale::KM);
    GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    GameSystem* context = GameSystem::Instance();
    EXPECT_TRUE(context->dictionaryWordResource.empty());
    EXPECT_TRUE(KRO_LevelDataShared::Ins->levels.empty());
    EXPECT_TRUE(context->kroStringService->references().empty());
    // Counting exactly one line also catches a resource that is reported twice. A missing file and
    // an unreadable one have different messages.
    EXPECT_EQ(Debug::Count("Resource \"special_char\" is missing"), 1u);
    EXPECT_EQ(Debug::Count("Resource \"DataEn/WordList\" cannot be read: "), 1u);
    EXPECT_EQ(Debug::Count("Resource \"level-data\" cannot be read: "), 1u);
    context->LoadAndGenerateWord("1");
    EXPECT_TRUE(context->wordsWithHints.empty());
}

TEST(LevelDataTest, WrongShapedEntriesAreSkippedAndNamed) {
    std::string error;
    std::vector<std::string> warnings;
    auto parsed = KRO_LevelDataRef::Parse(
        R"({"levels": [{"level": 1, "words": ["a", 5]}, "junk", {"level": "2", "words": []}, {"level": 3}]})",
        &error, &warnings);
    ASSERT_TRUE(parsed.has_value());
    // Levels 1 and 3 remain. The three warnings are for the word 5, the entry "junk" and the level
    // given as the string "2"; a level with no "words" is kept without a warning.
    ASSERT_EQ(parsed->levels.size(), 2u);
    EXPECT_EQ(parsed->levels[0].words, (std::vector<std::string>{"a"}));
    EXPECT_EQ(parsed->levels[1].level, 3);
    EXPECT_EQ(warnings.size(), 3u);
    // A wrong top level refuses the whole text, while a wrong entry costs just that entry.
    EXPECT_FALSE(KRO_LevelDataRef::Parse("[]", &error).has_value());

    // Level numbers out of range are skipped, not wrapped into another level.
    for (const char* number :
         {"2147483648", "-2147483649", "4294967297", "18446744073709551615", "1.5"}) {
        // Emptied on each pass so that the count below belongs to this number alone.
        warnings.clear();
        parsed = KRO_LevelDataRef::Parse(
            std::string(R"({"levels": [{"level": )") + number + R"(, "words": ["a"]}]})", &error,
            &warnings);
        // Cut to 32 bits, 4294967297 would become level 1 and 18446744073709551615 would become
        // -1; 1.5 cut to a whole number would also be level 1.
        ASSERT_TRUE(parsed.has_value()) << number;
        // The message is built only when the check fails, and then the list is not empty, so
        // front() is valid.
        EXPECT_TRUE(parsed->levels.empty())
            << number << " read as level " << parsed->levels.front().level;
        EXPECT_EQ(warnings.size(), 1u) << number;
    }
}

}  // namespace
