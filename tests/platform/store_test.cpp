// Preferences, text resources and the developer log's file.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/player_prefs.h"
#include "platform/store/resources.h"
#include "platform/store/save_status.h"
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
    ASSERT_TRUE(WriteFileAtomic(PlayerPrefs::FilePath(),
                                "{\"handBooster\": {\"type\": \"int\", \"value\": "));
    HeadlessHost host;
    EXPECT_FALSE(PlayerPrefs::HasKey("handBooster"));
    EXPECT_TRUE(Debug::Contains("is damaged"));
    int asideFiles = 0;
    for (auto& entry : std::filesystem::directory_iterator(data.path()))
        if (entry.path().filename().string().find("prefs.json.damaged") == 0) ++asideFiles;
    EXPECT_EQ(asideFiles, 1);
}

// Numbers beyond their type's range (as another program or an earlier release may have
// written them) read as the nearest value of the type, one log line each; the rest of the file
// stays, and nothing is set aside.
TEST(StoreTest, OutOfRangeNumbersReadAsTheNearestValueOfTheirType) {
    testing_support::TempDataFolder data;
    auto fixture = ReadFileText(std::string(VELUNOR_FIXTURE_DIR) + "/prefs/out_of_range.json");
    ASSERT_TRUE(fixture);
    ASSERT_TRUE(WriteFileAtomic(PlayerPrefs::FilePath(), *fixture));
    HeadlessHost host;
    constexpr int INT_HIGHEST = std::numeric_limits<int>::max();
    struct Case {
        const char* key;
        int expected;
    };
    for (const Case& c : {Case{"handBooster", INT_HIGHEST}, Case{"iceTimerBooster", INT_HIGHEST},
                          Case{"lowest", std::numeric_limits<int>::min()},
                          Case{"beyond64bits", INT_HIGHEST}, Case{"music_status", 0}}) {
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, 7), c.expected) << c.key;
    }
    EXPECT_EQ(PlayerPrefs::GetFloat("SoundVolume"), std::numeric_limits<float>::max());
    EXPECT_EQ(PlayerPrefs::GetFloat("belowFloats"), std::numeric_limits<float>::lowest());
    EXPECT_FALSE(PlayerPrefs::HasKey("CS_GameHighScore")) << "a null float reads as absent";
    EXPECT_EQ(Debug::Count("Preference \""), 7u);
    EXPECT_TRUE(
        Debug::Contains("\"iceTimerBooster\" in " + PlayerPrefs::FilePath() +
                        " holds 4294967298, outside the int range; it reads as 2147483647"));
    EXPECT_FALSE(Debug::Contains("damaged"));
}

// JSON has no NaN or infinities; a value the reader would refuse is never written, so one odd
// float cannot cost the boosters and the switches at the next start.
TEST(StoreTest, NonFiniteFloatsAreWrittenAsValuesTheReaderTakes) {
    testing_support::TempDataFolder data;
    {
        HeadlessHost host;
        PlayerPrefs::SetInt("handBooster", 6);
        PlayerPrefs::SetFloat("up", std::numeric_limits<float>::infinity());
        PlayerPrefs::SetFloat("down", -std::numeric_limits<float>::infinity());
        PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        host.RunFrames(1);
    }
    HeadlessHost host;
    EXPECT_FALSE(Debug::Contains("damaged"));
    EXPECT_EQ(PlayerPrefs::GetInt("handBooster"), 6);
    EXPECT_EQ(PlayerPrefs::GetFloat("up"), std::numeric_limits<float>::max());
    EXPECT_EQ(PlayerPrefs::GetFloat("down"), std::numeric_limits<float>::lowest());
    EXPECT_EQ(PlayerPrefs::GetFloat("nan", 5), 0);
}

TEST(StoreTest, WritingTheValueAKeyHoldsChangesNothing) {
    testing_support::TempDataFolder data;
    HeadlessHost host;
    PlayerPrefs::SetInt("handBooster", 5);
    PlayerPrefs::SetFloat("SoundVolume", std::numeric_limits<float>::quiet_NaN());
    PlayerPrefs::SetString("name", "ស្រី");
    host.RunFrames(1);
    ASSERT_FALSE(PlayerPrefs::dirty());
    PlayerPrefs::SetInt("handBooster", 5);
    PlayerPrefs::SetFloat("SoundVolume", std::numeric_limits<float>::quiet_NaN());
    PlayerPrefs::SetString("name", "ស្រី");
    PlayerPrefs::DeleteKey("absent");
    EXPECT_FALSE(PlayerPrefs::dirty());
    PlayerPrefs::SetFloat("handBooster", 5);  // the same number as another type is a change
    EXPECT_TRUE(PlayerPrefs::dirty());
}

// A prefs.json that is there but cannot be read (here a folder in its place; a file without
// read permission goes the same way) never stops the engine and is never written over.
TEST(StoreTest, UnreadablePreferencesRunOnDefaultsAndAreNotWrittenOver) {
    testing_support::TempDataFolder data;
    SaveStatus::Reset();
    std::filesystem::create_directories(PlayerPrefs::FilePath());
    {
        HeadlessHost host;  // the engine reads the preferences as it starts
        EXPECT_EQ(PlayerPrefs::GetInt("handBooster", 2), 2);
        EXPECT_EQ(Debug::Count("Preferences file " + PlayerPrefs::FilePath() +
                               " cannot be read (it is a folder)"),
                  1u);
        PlayerPrefs::SetInt("handBooster", 9);
        host.RunFrames(10);
        EXPECT_EQ(PlayerPrefs::GetInt("handBooster"), 9) << "the run goes on with its changes";
    }
    EXPECT_TRUE(std::filesystem::is_directory(PlayerPrefs::FilePath()));
    EXPECT_EQ(SaveStatus::Unsaved(), std::vector<std::string>{PlayerPrefs::FilePath()});
    EXPECT_EQ(Debug::Count("Preferences"), 1u) << "one line for the whole run";
}

// A folder that cannot be written costs one log line, not one per frame; the game runs on, the
// run knows its preferences are not saved, and a later write that succeeds makes up for it.
TEST(StoreTest, AnUnwritableFolderIsLoggedOnceAndRetriedLater) {
    testing_support::TempDataFolder data;
    SaveStatus::Reset();
    ASSERT_TRUE(WriteFileAtomic(data.File("blocker"), "a file where a folder should be"));
    SetPersistentDataPath(data.File("blocker/velunor"));
    HeadlessHost host;
    PlayerPrefs::SetInt("handBooster", 4);
    host.RunFrames(300);
    EXPECT_EQ(Debug::Count("Preferences could not be written to " + PlayerPrefs::FilePath()), 1u);
    EXPECT_FALSE(SaveStatus::AllSaved());
    EXPECT_TRUE(PlayerPrefs::dirty());

    std::filesystem::remove(data.File("blocker"));
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(SaveStatus::AllSaved());
    EXPECT_TRUE(
        Debug::Contains("Preferences are written to " + PlayerPrefs::FilePath() + " again"));
}

// A write that fails at any step (a full disk, a refused chmod) leaves the old file and no
// temporary behind: a retry must not eat the space a full disk has left.
TEST(StoreTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    testing_support::TempDataFolder data;
    const std::string file = data.File("folder/saved.gd");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    const struct {
        WriteStep step;
        int code;
    } faults[] = {{WriteStep::Chmod, EPERM},
                  {WriteStep::Write, ENOSPC},
                  {WriteStep::Fsync, EIO},
                  {WriteStep::Close, EDQUOT},
                  {WriteStep::Rename, EXDEV}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault.step));
        FailWritesAt(fault.step, fault.code);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(file, "new", &error));
        FailWritesAt(WriteStep::None);
        EXPECT_EQ(error, std::strerror(fault.code));
        EXPECT_EQ(ReadFileText(file), "old");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data.File("folder")))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"saved.gd"});
    }
    EXPECT_TRUE(WriteFileAtomic(file, "new"));
    EXPECT_EQ(ReadFileText(file), "new");
}

// Preferences that cannot be written are tried again after a while, not at every frame.
TEST(StoreTest, AFailingPreferencesWriteBacksOff) {
    testing_support::TempDataFolder data;
    SaveStatus::Reset();
    HeadlessHost host;
    PlayerPrefs::SetInt("handBooster", 1);
    host.RunFrames(1);
    ASSERT_FALSE(PlayerPrefs::dirty());
    FailWritesAt(WriteStep::Fsync, ENOSPC);
    PlayerPrefs::SetInt("handBooster", 2);
    const std::size_t before = WriteAttempts();
    host.RunFrames(300);
    const std::size_t attempts = WriteAttempts() - before;
    FailWritesAt(WriteStep::None);
    EXPECT_GE(attempts, 1u);
    EXPECT_LT(attempts, 10u) << "retried at almost every frame";
    EXPECT_FALSE(SaveStatus::AllSaved());
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(SaveStatus::AllSaved());
}

// The cache and state folders follow XDG (a relative value is ignored); a data folder that is
// given keeps them; what earlier releases left in the data folder is moved once.
TEST(StoreTest, CacheAndLogFoldersFollowXdgAndOldFilesMoveThere) {
    testing_support::TempDataFolder data;
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<SavedVariable> saved;
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "VELUNOR_DATA_DIR"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    auto set = [](const char* name, const std::string& value) {
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    };
    ::unsetenv("VELUNOR_DATA_DIR");
    const std::string home = data.File("home");
    struct Case {
        std::string dataHome, cacheHome, stateHome;
        std::string data, cache, state;
    };
    const Case cases[] = {
        {"", "", "", home + "/.local/share/velunor", home + "/.cache/velunor",
         home + "/.local/state/velunor"},
        {data.File("d"), data.File("c"), data.File("s"), data.File("d") + "/velunor",
         data.File("c") + "/velunor", data.File("s") + "/velunor"},
        {"rel/d", "rel/c", "rel/s", home + "/.local/share/velunor", home + "/.cache/velunor",
         home + "/.local/state/velunor"},
    };
    set("HOME", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataHome);
        set("XDG_DATA_HOME", c.dataHome);
        set("XDG_CACHE_HOME", c.cacheHome);
        set("XDG_STATE_HOME", c.stateHome);
        ResetPersistentDataPath();
        EXPECT_EQ(PersistentDataPath(), c.data);
        EXPECT_EQ(CachePath(), c.cache);
        EXPECT_EQ(StatePath(), c.state);
    }

    // An earlier release's files in the data folder: moved once, a name already taken stays.
    set("XDG_DATA_HOME", "");
    set("XDG_CACHE_HOME", "");
    set("XDG_STATE_HOME", "");
    ResetPersistentDataPath();
    const std::string old = PersistentDataPath();
    ASSERT_TRUE(WriteFileAtomic(old + "/FacebookProfile/42.png", "picture"));
    ASSERT_TRUE(WriteFileAtomic(old + "/velunor.log", "old log"));
    ASSERT_TRUE(WriteFileAtomic(old + "/velunor.log.1", "older log"));
    ASSERT_TRUE(WriteFileAtomic(StatePath() + "/velunor.log.1", "already there"));
    EXPECT_TRUE(MoveFilesToTheirFolders().empty());
    EXPECT_EQ(ReadFileText(CachePath() + "/FacebookProfile/42.png"), "picture");
    EXPECT_EQ(ReadFileText(StatePath() + "/velunor.log"), "old log");
    EXPECT_EQ(ReadFileText(StatePath() + "/velunor.log.1"), "already there");
    EXPECT_EQ(ReadFileText(old + "/velunor.log.1"), "older log");
    EXPECT_FALSE(std::filesystem::exists(old + "/FacebookProfile"));
    EXPECT_FALSE(std::filesystem::exists(old + "/velunor.log"));
    EXPECT_TRUE(MoveFilesToTheirFolders().empty()) << "a second run finds nothing to move";

    // A data folder that is given holds everything, as before.
    set("VELUNOR_DATA_DIR", data.File("given"));
    EXPECT_EQ(CachePath(), data.File("given"));
    EXPECT_EQ(StatePath(), data.File("given"));
    ::unsetenv("VELUNOR_DATA_DIR");
    SetPersistentDataPath(data.File("chosen"));
    EXPECT_EQ(CachePath(), data.File("chosen"));
    EXPECT_EQ(StatePath(), data.File("chosen"));

    for (const SavedVariable& v : saved) set(v.name, v.value.value_or(""));
    SetPersistentDataPath(data.path());
}

TEST(StoreTest, DamagedPreferencesInTheSameSecondEachKeepACopy) {
    testing_support::TempDataFolder data;
    // Copies already named for this second and the next two, so every new copy needs "-2" or
    // more whenever the test runs.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::vector<std::string> earlier;
    for (long long t = now; t < now + 3; ++t) {
        earlier.push_back(PlayerPrefs::FilePath() + ".damaged-" + std::to_string(t));
        ASSERT_TRUE(WriteFileAtomic(earlier.back(), "earlier copy"));
    }
    for (const char* damaged : {"{\"first\": ", "[\"second\"]"}) {
        ASSERT_TRUE(WriteFileAtomic(PlayerPrefs::FilePath(), damaged));
        PlayerPrefs::Reload();
    }
    for (const auto& path : earlier) EXPECT_EQ(ReadFileText(path), "earlier copy") << path;
    std::set<std::string> kept;
    for (auto& entry : std::filesystem::directory_iterator(data.path())) {
        auto text = ReadFileText(entry.path().string());
        if (text && *text != "earlier copy") kept.insert(*text);
    }
    EXPECT_EQ(kept, (std::set<std::string>{"{\"first\": ", "[\"second\"]"}));
}

TEST(StoreTest, AtomicWritesGoThroughLinksKeepPermissionsAndSweepStaleTemporaries) {
    testing_support::TempDataFolder data;
    namespace fs = std::filesystem;
    const std::string folder = data.File("fresh");
    fs::create_directories(folder);
    // Left by interrupted writes of an earlier run, and files that only look alike.
    auto make = [&](const std::string& name, bool stale) {
        std::ofstream(folder + "/" + name) << "x";
        if (stale)
            fs::last_write_time(folder + "/" + name,
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    make(".prefs.json.tmp123456", true);
    make(".saveddata_dictionary_KM.gd.tmp7", true);
    make(".prefs.json.tmp99", false);  // young: may be a write in progress
    make("notes.tmp1", true);
    make(".prefs.json.tmpx", true);

    // The first write into the folder clears its own stale temporaries, and only those.
    ASSERT_TRUE(WriteFileAtomic(folder + "/real.gd", "content"));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{".prefs.json.tmp99", "notes.tmp1", ".prefs.json.tmpx",
                                           "real.gd"}));

    // A link is written through; the replaced file keeps its permission bits.
    fs::permissions(folder + "/real.gd", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.gd", folder + "/link.gd");
    ASSERT_TRUE(WriteFileAtomic(folder + "/link.gd", "new content"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder + "/link.gd")));
    EXPECT_EQ(ReadFileText(folder + "/real.gd"), "new content");
    EXPECT_EQ(fs::status(folder + "/real.gd").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A browser host copies the data folder out after each change the stores make: the hook must
// hear every file that really changed, by the path the change went to, and no failed write.
TEST(StoreTest, TheWrittenHookHearsEachChangedFileAndNoFailedWrite) {
    testing_support::TempDataFolder data;
    namespace fs = std::filesystem;
    std::vector<std::string> heard;
    SetFileWrittenHook([&heard](const std::string& path) { heard.push_back(path); });
    const std::string folder = data.File("hooked");
    fs::create_directories(folder + "/a-folder");
    fs::create_symlink("target.gd", folder + "/link.gd");

    ASSERT_TRUE(WriteFileAtomic(folder + "/prefs.json", "{}"));
    ASSERT_TRUE(WriteFileAtomic(folder + "/link.gd", "through the link"));
    EXPECT_FALSE(WriteFileAtomic(folder + "/a-folder", "not over a folder"));
    auto aside = SetAsideDamagedFile(folder + "/prefs.json", nullptr, 1234);
    EXPECT_FALSE(SetAsideDamagedFile(folder + "/missing.gd", nullptr, 1234));
    SetFileWrittenHook({});
    ASSERT_TRUE(WriteFileAtomic(folder + "/after.gd", "unheard"));

    ASSERT_TRUE(aside);
    EXPECT_EQ(heard,
              (std::vector<std::string>{folder + "/prefs.json", folder + "/target.gd", *aside}));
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

// A whole reply logged as one line once made the rolled-over file six times its bound: lines are
// cut to a readable length, and a file never holds more than its bound.
TEST(StoreTest, LongLinesAreCutAndTheRollOverHolds) {
    testing_support::TempDataFolder data;
    const std::string path = data.File("velunor.log");
    Debug::ClearLog();
    ASSERT_TRUE(Debug::SetLogFile(path, 4096));
    const std::string reply(5'000'000, 'r');
    for (int i = 0; i < 5; ++i) Debug::Log(reply);
    // The cut falls before a character, never inside it: "ក" is three bytes.
    std::string khmer(Debug::MAX_LINE_BYTES - 1, 'k');
    for (int i = 0; i < 10; ++i) khmer += "ក";
    Debug::Log(khmer);
    ASSERT_TRUE(Debug::SetLogFile(path, 100));  // a bound smaller than one line
    Debug::Log(reply);
    Debug::SetLogFile("", 0);

    const auto& lines = Debug::Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(Debug::MAX_LINE_BYTES, 'r') + "\xE2\x80\xA6 (" +
                            std::to_string(5'000'000 - Debug::MAX_LINE_BYTES) + " more bytes)");
    EXPECT_EQ(lines[5],
              std::string(Debug::MAX_LINE_BYTES - 1, 'k') + "\xE2\x80\xA6 (30 more bytes)");
    EXPECT_LE(std::filesystem::file_size(path), 100u);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 4096u);
}

}  // namespace
