// Preferences, text resources and the developer log's file.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/debug.h"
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

// The log file keeps what every run logged, next runs appended, and never grows past its bound:
// the older half rolls over into ".1".
TEST(StoreTest, TheLogFileKeepsEveryLineAcrossRunsWithinItsBound) {
    testing_support::TempDataFolder data;
    const std::string path = data.File("logs/velunor.log");  // the folder is made
    auto lines = [](const std::string& file) {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("--- log opened ", 0) != 0) out.push_back(line);
        return out;
    };
    ASSERT_TRUE(Debug::SetLogFile(path, 200));
    Debug::Log("first run");
    ASSERT_TRUE(Debug::SetLogFile(path, 200));  // the next run
    Debug::Log("second run");
    Debug::SetLogFile("", 0);
    Debug::Log("after the file is closed");
    EXPECT_EQ(lines(path), (std::vector<std::string>{"first run", "second run"}));

    ASSERT_TRUE(Debug::SetLogFile(path, 200));
    for (int i = 0; i < 30; ++i) Debug::Log("line " + std::to_string(i) + " of thirty");
    Debug::SetLogFile("", 0);
    const std::vector<std::string> newer = lines(path), older = lines(path + ".1");
    ASSERT_FALSE(newer.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(newer.back(), "line 29 of thirty");
    EXPECT_LE(std::filesystem::file_size(path), 200u);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 200u);
    EXPECT_EQ(Debug::Count("of thirty"), 30u) << "the lines in memory are all there";

    // A log file that cannot be made leaves the log working without one.
    ASSERT_TRUE(WriteFileAtomic(data.File("plain"), "a file, not a folder"));
    std::string error;
    EXPECT_FALSE(Debug::SetLogFile(data.File("plain/velunor.log"), 200, &error));
    EXPECT_NE(error.find("plain/velunor.log"), std::string::npos) << error;
    Debug::Log("still logged");
    EXPECT_TRUE(Debug::Contains("still logged"));
    Debug::SetLogFile("", 0);
}

}  // namespace
