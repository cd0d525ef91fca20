// Preferences and text resources.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/store/file_io.h"
#include "platform/store/player_prefs.h"
#include "platform/store/resources.h"
#include "test_support.h"

using namespace platform;

namespace {

TEST(StoreTest, PreferencesSurviveARestartOfTheApp) {
    testing_support::TempDataFolder data;
    {
        HeadlessHost host;
        EXPECT_FALSE(PlayerPrefs::HasKey("handBooster"));
        PlayerPrefs::SetInt("handBooster", 5);
        PlayerPrefs::SetFloat("SoundVolume", 0.25f);
        PlayerPrefs::SetString("name", "ស្រី");
        host.RunFrames(1);  // flushed at the end of the frame
        EXPECT_FALSE(PlayerPrefs::dirty());
        EXPECT_TRUE(FileExists(PlayerPrefs::FilePath()));
    }
    HeadlessHost second;
    EXPECT_EQ(PlayerPrefs::GetInt("handBooster", 2), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("SoundVolume", 1), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "ស្រី");
    EXPECT_EQ(PlayerPrefs::GetInt("SoundVolume", 7), 7) << "a key of another type reads as absent";
    PlayerPrefs::DeleteKey("handBooster");
    EXPECT_EQ(PlayerPrefs::GetInt("handBooster", 2), 2);
}

TEST(StoreTest, DamagedPreferencesAreSetAsideAndStartEmpty) {
    testing_support::TempDataFolder data;
    ASSERT_TRUE(WriteFileAtomic(PlayerPrefs::FilePath(), "{\"handBooster\": {\"type\": \"int\", \"value\": "));
    HeadlessHost host;
    EXPECT_FALSE(PlayerPrefs::HasKey("handBooster"));
    EXPECT_TRUE(Debug::Contains("is damaged"));
    int asideFiles = 0;
    for (auto& entry : std::filesystem::directory_iterator(data.path()))
        if (entry.path().filename().string().find("prefs.json.damaged") == 0) ++asideFiles;
    EXPECT_EQ(asideFiles, 1);
}

TEST(StoreTest, ResourcesLoadByNameAndStayInsideTheirFolder) {
    testing_support::TempDataFolder data;
    SetDataPath(data.path());
    ASSERT_TRUE(WriteFileAtomic(data.File("DataEn/WordList.json"), "{}"));
    ASSERT_TRUE(WriteFileAtomic(data.File("characters.txt"), "k\nx"));
    ASSERT_TRUE(WriteFileAtomic(data.File("level-data"), "plain"));
    EXPECT_EQ(Resources::LoadText("DataEn/WordList"), "{}");
    EXPECT_EQ(Resources::LoadText("characters"), "k\nx");
    EXPECT_EQ(Resources::LoadText("level-data"), "plain");
    EXPECT_FALSE(Resources::LoadText("missing").has_value());
    for (const char* bad : {"../prefs.json", "/etc/passwd", "DataEn/../characters", ""})
        EXPECT_FALSE(Resources::LoadText(bad).has_value()) << bad;
}

}  // namespace
