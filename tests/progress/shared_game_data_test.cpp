// The progress store: defaults, per-language files, boosters and switches in the preferences,
// the first-instance rule, and the record strings.

#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/headless/headless_host.h"
#include "platform/store/file_io.h"
#include "platform/store/nrbf.h"
#include "platform/store/player_prefs.h"
#include "progress/save_load.h"
#include "progress/shared_game_data.h"
#include "scenes/game_services.h"
#include "test_support.h"

using namespace platform;

namespace {

// Runs the progress store against a temporary data folder and the preferences, and checks what it
// reads back, limits and refuses to overwrite. A fixture test creates a HeadlessHost, calls Start
// to choose the language and load its progress, then changes the store or the stored data and
// often loads again with InitLocalData. The store is reached through one static pointer while its
// saved data outlives a host, so a second host in the same test acts as the next launch. The
// RecordStringTest cases load no progress: they check the text forms and their parsers.
class SharedGameDataTest : public ::testing::Test {
  protected:
    // Each caller has its HeadlessHost running before this. The locale is set ahead of
    // InitLocalData because the load picks its file by language, and the services and GameSystem
    // come up before sharedGameData is used.
    static KRO_SharedGameData* Start(Locale locale) {
        GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        KRO_Locale::Set(locale);
        InstallGameServices();
        GameSystem::Instance();
        KRO_SharedGameData::sharedGameData->InitLocalData();
        return KRO_SharedGameData::sharedGameData;
    }
    // As a fixture member, the folder is new for each test and outlives the hosts created inside
    // the test body, which is what lets saved progress pass from one host to the next.
    testing_support::TempDataFolder data;
};

TEST_F(SharedGameDataTest, FirstStartHasTheDefaults) {
    HeadlessHost host;
    KRO_SharedGameData* progress = Start(Locale::KM);
    EXPECT_EQ(progress->highScore, 0);
    EXPECT_EQ(progress->totalMedal, 0);
    EXPECT_EQ(progress->levelUnlockIndex, 1);
    EXPECT_EQ(progress->HandBooster(), 2);
    EXPECT_EQ(progress->IceTimerBooster(), 2);
    EXPECT_TRUE(progress->IsMusicOn());
    EXPECT_TRUE(progress->IsSoundOn());
    EXPECT_FALSE(FileExists(data.File("saveddata_dictionary_KM.gd"))) << "loading creates no file";
}

TEST_F(SharedGameDataTest, ProgressIsKeptPerLanguageAndBoostersAreShared) {
    {
        HeadlessHost host;
        KRO_SharedGameData* progress = Start(Locale::EN);
        progress->highScore = 340;
        progress->totalMedal = 7;
        progress->levelUnlockIndex = 8;
        progress->SaveData();
        progress->SetHandBooster(-4);
        // A negative count is stored as none: -4 becomes 0, not an error and not the earlier count
        // of 2.
        EXPECT_EQ(progress->HandBooster(), 0);
        progress->SetIceTimerBooster(5);
        progress->SetIsMusicOn(false);
        host.RunFrames(1);
        // The fallback of 99 tells a stored 0 from a key that was never written.
        EXPECT_EQ(PlayerPrefs::GetInt("handBooster", 99), 0);
    }
    {
        HeadlessHost host;  // a new run, in Khmer this time
        KRO_SharedGameData* progress = Start(Locale::KM);
        // Khmer has no file yet, so its level starts at 1 even though English reached 8. The
        // booster counts and the music switch below do carry over.
        EXPECT_EQ(progress->levelUnlockIndex, 1);
        EXPECT_EQ(progress->HandBooster(), 0);
        EXPECT_EQ(progress->IceTimerBooster(), 5);
        EXPECT_FALSE(progress->IsMusicOn());
        // Choosing the other language in the same run reloads from that language's file.
        KRO_Locale::Set(Locale::EN);
        progress->InitLocalData();
        EXPECT_EQ(progress->highScore, 340);
        EXPECT_EQ(progress->totalMedal, 7);
        EXPECT_EQ(progress->levelUnlockIndex, 8);
    }
    auto table = nrbf::ReadTable(*ReadFileBytes(data.File("saveddata_dictionary_EN.gd")));
    ASSERT_TRUE(table.Ok());
    // The stored kinds matter as well as the values: a whole score such as 340 is still written as
    // a float, and the level as a 32-bit integer.
    EXPECT_EQ(table.Get().Find("high_score")->GetKind(), nrbf::Kind::Float);
    EXPECT_EQ(table.Get().Find("level_unlock_index")->GetKind(), nrbf::Kind::Int32);
}

TEST_F(SharedGameDataTest, StoredValuesAreReadBackThroughTheirText) {
    HeadlessHost host;
    nrbf::Table stored;
    stored.Set("high_score", std::int32_t{120});  // an int where a float is expected
    stored.Set("total_medal", std::string("3"));
    stored.Set("level_unlock_index", 4.0f);  // a whole float where an int is expected
    // Saved before Start so that the first load finds it. The name passed here lacks the "saved"
    // prefix and ".gd" ending that the file on disk carries.
    SaveLoad::SaveDictionary(stored, "data_dictionary_KM");
    KRO_SharedGameData* progress = Start(Locale::KM);
    EXPECT_EQ(progress->highScore, 120);
    EXPECT_EQ(progress->totalMedal, 3);
    EXPECT_EQ(progress->levelUnlockIndex, 4);

    stored.Set("level_unlock_index", 2.5f);  // no whole number: the default
    SaveLoad::SaveDictionary(stored, "data_dictionary_KM");
    // The previous load left the level at 4, so reading 1 now shows that a failed conversion
    // resets the value instead of keeping the old one.
    progress->InitLocalData();
    EXPECT_EQ(progress->levelUnlockIndex, 1);
}

// Scores and medals are counts: whatever a file holds, they read as 0 up to 2^24 (the last
// whole number a float steps through one by one), with one log line per value moved.
TEST_F(SharedGameDataTest, OutOfRangeScoresAndMedalsReadIntoTheirRange) {
    HeadlessHost host;
    constexpr float INF = std::numeric_limits<float>::infinity();
    struct Case {
        float stored, read;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {INF, 16777216},
        {-INF, 0},
        {-5, 0},
        {3e9f, 16777216},
        {1200, 1200},
    };
    KRO_SharedGameData* progress = Start(Locale::KM);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The log is emptied for each case so that the count below covers this load alone.
        Debug::ClearLog();
        SaveLoad::SaveDictionary(nrbf::Table{{"high_score", c.stored}, {"total_medal", c.stored}},
                                 "data_dictionary_KM");
        progress->InitLocalData();
        EXPECT_EQ(progress->highScore, c.read);
        EXPECT_EQ(progress->totalMedal, c.read);
        // Both fields hold the same number, so a bad one is reported twice: -5 reads as 0 for
        // score and medals and gives two lines. Only 1200 is in range and gives none.
        EXPECT_EQ(Debug::Count("is out of range"), c.read == 1200 ? 0u : 2u);
    }
    // A booster count below 0 in the preferences reads as none.
    PlayerPrefs::SetInt("handBooster", -3);
    // The -3 was written past SetHandBooster, so the floor of 0 has to hold on the reading side
    // too.
    progress->InitLocalData();
    EXPECT_EQ(progress->HandBooster(), 0);
}

// A progress file that cannot be opened leaves the run on the defaults, and winning a level
// does not write over it.
TEST_F(SharedGameDataTest, AnUnopenableProgressFileIsNotSavedOver) {
    HeadlessHost host;
    // A folder under the progress file's name makes a path that exists but cannot be read as a
    // file, unlike the missing file of a first start.
    std::filesystem::create_directories(data.File("saveddata_dictionary_KM.gd"));
    KRO_SharedGameData* progress = Start(Locale::KM);
    EXPECT_EQ(progress->levelUnlockIndex, 1);
    progress->levelUnlockIndex = 2;
    progress->SaveData();
    EXPECT_TRUE(std::filesystem::is_directory(data.File("saveddata_dictionary_KM.gd")));
    // One message covers the load and the save together.
    EXPECT_EQ(Debug::Count("cannot be opened"), 1u);
}

TEST_F(SharedGameDataTest, SwitchesReadOnlyOneAsOn) {
    HeadlessHost host;
    KRO_SharedGameData* progress = Start(Locale::EN);
    PlayerPrefs::SetInt("music_status", 5);
    EXPECT_FALSE(progress->IsMusicOn());
    PlayerPrefs::SetInt("music_status", 1);
    EXPECT_TRUE(progress->IsMusicOn());
    progress->SetIsSoundOn(false);
    // Switching off writes an explicit 0; a removed key would give the fallback 9.
    EXPECT_EQ(PlayerPrefs::GetInt("sound_status", 9), 0);
}

TEST_F(SharedGameDataTest, ALaterCopyRemovesItselfAndTheFirstKeepsItsValues) {
    HeadlessHost host;
    KRO_SharedGameData* first = Start(Locale::EN);
    first->totalMedal = 9;
    GameObject* copy = GameObject::Create("GameShareData");
    copy->AddComponent<KRO_SharedGameData>();
    // The frame gives the copy time to remove itself before the objects are counted.
    host.RunFrames(1);
    EXPECT_EQ(KRO_SharedGameData::sharedGameData, first);
    EXPECT_EQ(first->totalMedal, 9);
    int objects = 0;
    for (GameObject* o : host.engine().AllObjects()) objects += o->name() == "GameShareData";
    // Both objects share the name, so 2 would mean the copy stayed and 0 that the first went as
    // well.
    EXPECT_EQ(objects, 1);
}

TEST(RecordStringTest, ProgressRecordString) {
    testing_support::TempDataFolder data;
    HeadlessHost host;
    KRO_SharedGameData* progress = GameObject::Create("P")->AddComponent<KRO_SharedGameData>();
    // InitLocalData was not called, so these are the component's own starting values, in the order
    // score, medals, level.
    EXPECT_EQ(progress->GenStringFromData(), "0|0|1");
    progress->highScore = 340;
    progress->totalMedal = 7;
    progress->levelUnlockIndex = 8;
    EXPECT_EQ(progress->GenStringFromData(), "340|7|8");
    progress->highScore = 2.5f;
    progress->levelUnlockIndex = -2;
    // Writing applies no limits: a fraction and a negative level go out as they are.
    EXPECT_EQ(progress->GenStringFromData(), "2.5|7|-2");

    EXPECT_EQ(KRO_SharedGameData::GetMedalFrom(std::string("120|3|4")), 3);
    EXPECT_EQ(KRO_SharedGameData::GetMedalFrom(std::string("120")), 0);
    EXPECT_EQ(KRO_SharedGameData::GetMedalFrom(std::nullopt), 0);
    EXPECT_EQ(KRO_SharedGameData::GetMedalFrom(std::string("120|3")), 3);
    EXPECT_EQ(KRO_SharedGameData::GetMedalFrom(std::string("120|lots|4")), 0)
        << "a field that does not parse";
    // Readers pick a field by position, and a missing or unparsable one gives that field's
    // default: 1 for the level, 0 for medals. Fields past the third are ignored.
    EXPECT_EQ(KRO_SharedGameData::GetLevelUnlockIndexFrom("120|3"), 1);
    EXPECT_EQ(KRO_SharedGameData::GetLevelUnlockIndexFrom("120|3|4|9"), 4);
    EXPECT_EQ(KRO_SharedGameData::GetLevelUnlockIndexFrom("120|3|x"), 1);
    EXPECT_EQ(KRO_SharedGameData::GetHighScoreFrom("55.5|1|2"), 55.5f);
    EXPECT_EQ(KRO_SharedGameData::GetHighScoreFrom(""), 0);
}

// Seven significant digits are kept, so 12345678 rounds to 1.234568E+07. Exponent form begins at
// 10000000 and again below 0.0001, and negative zero loses its sign.
TEST(RecordStringTest, FloatTextIsTheGeneralNumberForm) {
    struct Case {
        float value;
        const char* text;
    };
    for (Case c :
         {Case{120, "120"}, Case{0, "0"}, Case{-0.0f, "0"}, Case{2.5f, "2.5"},
          Case{1234567, "1234567"}, Case{9999999, "9999999"}, Case{10000000, "1E+07"},
          Case{-35, "-35"}, Case{-2.5f, "-2.5"}, Case{12345678, "1.234568E+07"},
          Case{0.0001f, "0.0001"}, Case{0.00001f, "1E-05"}, Case{1.0f / 3.0f, "0.3333333"}})
        EXPECT_EQ(KRO_SharedGameData::FormatFloat(c.value), c.text) << c.value;
}

// An entry is key|value and entries are joined by "*". In "a|1*junk*b|x*a|2", "junk" has no value
// and "x" is no number, so only the first "a" remains.
TEST(RecordStringTest, StepAndCompletedLists) {
    EXPECT_EQ(KRO_SharedGameData::GenStringForStepInfoList({{"a", 3}}), "a|3");
    EXPECT_EQ(KRO_SharedGameData::GenStringForStepInfoList({}), "");
    std::string completed =
        KRO_SharedGameData::GenStringForCompletedInfoList({{"a", true}, {"b", false}});
    // Either order is accepted, because the writer promises none; parsing into a map below makes
    // the order irrelevant.
    EXPECT_TRUE(completed == "a|1*b|0" || completed == "b|0*a|1");
    EXPECT_EQ(KRO_SharedGameData::GenHashtableForCompletedInfoList(completed),
              (std::map<std::string, bool>{{"a", true}, {"b", false}}));
    // Only 1 reads as completed, so a flag of 2 keeps its key but turns false.
    EXPECT_EQ(KRO_SharedGameData::GenHashtableForCompletedInfoList("x|2"),
              (std::map<std::string, bool>{{"x", false}}));
    EXPECT_EQ(KRO_SharedGameData::GenHashtableForStepInfoList("a|3*b|-1|extra"),
              (std::map<std::string, std::int32_t>{{"a", 3}, {"b", -1}}));
    // Malformed pieces are skipped; the first of a repeated key wins; "" reads as empty.
    EXPECT_EQ(KRO_SharedGameData::GenHashtableForStepInfoList("a|1*junk*b|x*a|2"),
              (std::map<std::string, std::int32_t>{{"a", 1}}));
    EXPECT_TRUE(KRO_SharedGameData::GenHashtableForStepInfoList("").empty());
    EXPECT_EQ(KRO_SharedGameData::CalculateScore({{"0", true}, {"1", false}, {"2", true}}), 2);
    // A true entry under "x" adds nothing, so the score is not simply the number of true values.
    EXPECT_EQ(KRO_SharedGameData::CalculateScore({{"0", true}, {"x", true}}), 1);
}

}  // namespace
