// The game's command as a player or a script runs it: the options, the headless bot through the
// menus for a number of stages, one stage opened directly, and runs that go on from the last.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_setup.h"
#include "app/autoplay.h"
#include "platform/engine/debug.h"
#include "platform/net/reachability.h"
#include "platform/services/admob_sdk.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "screens/menu_test_support.h"
#include "test_support.h"

namespace {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const char* const ENGLISH_WORDS[] = {"CAT", "DOG", "COW", "PIG", "HEN", "OWL", "RAT",
                                     "BEE", "ANT", "FOX", "ELK", "YAK", "EMU", "EEL",
                                     "APE", "BAT", "COD", "GNU", "KOI", "RAM"};

class VelunorCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Base letters only, one piece per letter; three-letter words give a 15 s countdown.
        platform::SetDataPath(data.File("res"));
        std::string letters;
        for (char c : std::string("bcdfghjklmnpqrstvxyz")) letters += std::string(1, c) + "\n";
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/characters.txt"), letters));
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/special_char.txt"), "a\ne\n"));
        // Sixty stages, as shipped, of which the first three and the last have words: the map
        // offers levels the table lacks.
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/level-data.json"), R"({"levels": [
            {"level": 1, "words": ["kmn", "bcd", "fgh"]},
            {"level": 2, "words": ["jkl", "mnp", "qrs", "tvx"]},
            {"level": 3, "words": ["bdf", "ghj"]},
            {"level": 60, "words": ["dfg", "hjk"]}
        ]})"));
        // Twenty dictionary words: two English levels.
        std::string dictionary = "{";
        for (int i = 0; i < 20; ++i)
            dictionary += std::string(i ? "," : "") + "\"eg" + std::to_string(i) +
                          "\": {\"def\": \"a word\", \"word\": \"" + ENGLISH_WORDS[i] + "\"}";
        ASSERT_TRUE(
            platform::WriteFileAtomic(data.File("res/DataEn/WordList.json"), dictionary + "}"));
        platform::Network::SetOverride(true);
        ResetAdSimulation();
    }
    void TearDown() override {
        platform::Network::SetOverride(std::nullopt);
        ResetAdSimulation();
    }

    Result Run(const std::vector<std::string>& args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        Result r;
        r.code = RunVelunorCommand(args, out, err);
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }

    testing_support::TempDataFolder data;
};

TEST_F(VelunorCommandTest, PlaysStagesThroughTheMenusAndTheNextRunGoesOn) {
    Result first = Run({"--headless", "--autoplay", "2", "--data-dir", data.path(), "--seed", "4"});
    EXPECT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("Khmer stage 1 (1 of 2): 3 words\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Khmer stage 2 (2 of 2): 4 words\n"), std::string::npos);
    EXPECT_EQ(Count(first.out, "\nword "), 7);
    EXPECT_EQ(Count(first.out, "(not solved)"), 0);
    EXPECT_NE(first.out.find("victory: score 300, medals 1, unlocked level 2 ("),
              std::string::npos);
    EXPECT_NE(first.out.find("victory: score 400, medals 2, unlocked level 3 ("),
              std::string::npos);
    EXPECT_NE(first.out.rfind("the back key twice closed the app\n"), std::string::npos);

    Result second = Run({"--autoplay", "1", "--data-dir", data.path()});
    EXPECT_EQ(second.code, 0) << second.out;
    EXPECT_NE(second.out.find("Khmer stage 3 (1 of 1): 2 words\n"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("medals 3, unlocked level 4 ("), std::string::npos);
}

TEST_F(VelunorCommandTest, WithoutOptionsPlaysThreeKhmerStages) {
    Result r = Run({});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Count(r.out, "Khmer stage "), 3) << r.out;
    EXPECT_NE(r.out.find("Khmer stage 3 (3 of 3): 2 words\n"), std::string::npos);
    EXPECT_EQ(Count(r.out, "victory: "), 3);
    // One interstitial after each victory, each watched to its end.
    EXPECT_EQ(platform::AdMobSimulation::CountCalls("InterstitialAd.Show"), 3u);
}

TEST_F(VelunorCommandTest, LevelOpensOneStageDirectly) {
    Result r = Run({"--level", "2"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.rfind("Khmer stage 2: 4 words\n", 0), 0u) << r.out;
    EXPECT_EQ(Count(r.out, "victory: "), 1);
    EXPECT_EQ(Run({"--level", "9"}).code, 3);  // no such level
    // The stage bot's own form: --autoplay without a count plays the opened stage.
    Result bot = Run({"--headless", "--lang", "km", "--level", "2", "--autoplay", "--seed", "3"});
    EXPECT_EQ(bot.code, 0) << bot.err;
    EXPECT_EQ(bot.out.rfind("Khmer stage 2: 4 words\n", 0), 0u) << bot.out;
}

TEST_F(VelunorCommandTest, ThinkSetsTheBotsPace) {
    Result quick = Run({"--level", "2", "--seed", "3"});
    Result slow = Run({"--level", "2", "--seed", "3", "--think", "0.5"});
    EXPECT_EQ(slow.code, 0) << slow.out;
    auto gameSeconds = [](const std::string& out) {
        std::size_t at = out.find(" frames, ");
        return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + 9);
    };
    // Each swap takes two taps, half a second before each.
    const int swaps = Count(slow.out, "<->");
    ASSERT_GT(swaps, 0);
    EXPECT_GE(gameSeconds(slow.out), gameSeconds(quick.out) + swaps * 2 * 0.5 - 0.5) << slow.out;
}

TEST_F(VelunorCommandTest, AfterTheLastStageTheLanguageIsDone) {
    menu_tests::StoreProgress(Locale::EN, 2, 1);  // English has two levels here
    Result won = Run({"--lang", "en", "--autoplay", "2"});
    EXPECT_EQ(won.code, 0) << won.out;
    // The last level, then (no next one) the last level again.
    EXPECT_EQ(Count(won.out, "English stage 2 ("), 2) << won.out;
    EXPECT_EQ(Count(won.out, "victory: score 1500, medals 2, all levels done ("), 2) << won.out;
    EXPECT_EQ(Count(won.out, "unlocked level"), 0);

    // Play now opens the last level, not the empty one past it.
    Result again = Run({"--lang", "en", "--autoplay", "1"});
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_NE(again.out.find("English stage 2 (1 of 1): 10 words\n"), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("all levels done ("), std::string::npos);
}

TEST_F(VelunorCommandTest, AKhmerLevelAddedToTheDataIsCountedAndPlayedFromTheMap) {
    ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/level-data.json"), R"({"levels": [
        {"level": 1, "words": ["kmn", "bcd", "fgh"]},
        {"level": 60, "words": ["dfg", "hjk"]},
        {"level": 61, "words": ["lmq", "rst"]}
    ]})"));
    // The count the difficulty table reads.
    Result words = Run({"--level", "61", "--words"});
    EXPECT_EQ(words.code, 0) << words.out;
    EXPECT_EQ(words.out.rfind("Khmer level 61 of 61: 2 words\n", 0), 0u) << words.out;

    menu_tests::StoreProgress(Locale::KM, 61, 60);
    Result played = Run({"--autoplay", "1"});
    EXPECT_EQ(played.code, 0) << played.out;
    EXPECT_NE(played.out.find("Khmer stage 61 (1 of 1): 2 words\n"), std::string::npos)
        << played.out;
    EXPECT_NE(played.out.find("victory: score 200, medals 61, all levels done ("),
              std::string::npos);
}

TEST_F(VelunorCommandTest, AStageWithoutWordsEndsEveryFlowWithThree) {
    // The map offers level 4, which the level data lacks.
    menu_tests::StoreProgress(Locale::KM, 3, 2);
    Result menus = Run({"--autoplay", "3"});
    EXPECT_EQ(menus.code, 3) << menus.out;
    EXPECT_NE(menus.out.find("victory: score 200, medals 3, unlocked level 4 ("), std::string::npos)
        << menus.out;
    EXPECT_NE(menus.out.find("autoplay: Khmer stage 4 has no words\n"), std::string::npos);
    EXPECT_EQ(Count(menus.out, "game over"), 0);

    Result next = Run({"--autoplay", "1"});  // straight from the map
    EXPECT_EQ(next.code, 3) << next.out;
    EXPECT_EQ(Count(next.out, "Khmer stage "), 1) << next.out;  // only the message

    EXPECT_EQ(Run({"--level", "4"}).code, 3);
    Result words = Run({"--level", "4", "--words"});
    EXPECT_EQ(words.code, 3) << words.out;
    EXPECT_NE(words.out.find("has no words"), std::string::npos);
    EXPECT_EQ(Run({"--level", "3", "--words"}).code, 0);
}

TEST_F(VelunorCommandTest, AdsAndNetworkOptionsSteerTheRun) {
    Result r = Run({"--ads", "admob=empty", "--network", "off", "--autoplay", "1"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(platform::Network::Override(), std::optional<bool>(false));
    EXPECT_EQ(platform::AdMobSimulation::CountCalls("InterstitialAd.Show"), 0u);
    EXPECT_NE(r.out.find("victory: "), std::string::npos);
    Result words = Run({"--network", "auto", "--words"});
    EXPECT_EQ(words.code, 0) << words.err;
    EXPECT_EQ(words.out.rfind("Khmer level 1 of 60: 3 words\n", 0), 0u) << words.out;
    EXPECT_EQ(platform::Network::Override(), std::nullopt);
}

// Standard output is the bot's account of the game; the developer log (the simulated SDKs'
// lines and the like) goes to the data folder's log file, and to stderr only with --verbose.
TEST_F(VelunorCommandTest, TheDeveloperLogGoesToTheDataFolderAndToStderrOnlyWhenVerbose) {
    const std::string sdkLine = "Chartboost didInitialize";
    Result quiet = Run({"--headless", "--autoplay", "1", "--data-dir", data.path()});
    EXPECT_EQ(quiet.code, 0) << quiet.out;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(Count(quiet.out, sdkLine), 0) << quiet.out;
    EXPECT_NE(quiet.out.find("victory: "), std::string::npos) << quiet.out;
    const std::string logged = platform::ReadFileText(data.File("velunor.log")).value_or("");
    EXPECT_EQ(Count(logged, sdkLine), 1) << logged;

    Result verbose = Run({"--headless", "--autoplay", "1", "--data-dir", data.path(), "--verbose"});
    EXPECT_EQ(verbose.code, 0) << verbose.out;
    EXPECT_EQ(Count(verbose.err, sdkLine), 1) << verbose.err;
    EXPECT_EQ(Count(verbose.out, sdkLine), 0);
    // The second run is appended to the first one's log.
    EXPECT_EQ(Count(platform::ReadFileText(data.File("velunor.log")).value_or(""), sdkLine), 2);
    EXPECT_FALSE(platform::Debug::Echo()) << "the run leaves the log as it found it";
}

TEST_F(VelunorCommandTest, RefusedOptionsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{"--ads", "admob"}, "velunor: ads option \"admob\" is not key=value\n"},
        {{"--ads", "viewer=sleepy"}, "velunor: ads option viewer does not take \"sleepy\""},
        {{"--network", "maybe"}, "velunor: --network takes on, off or auto\n"},
        {{"--autoplay", "0"}, "velunor: --autoplay takes a number of stages, 1 or more\n"},
        {{"--autoplay", "x"}, "velunor: --autoplay takes a number of stages, 1 or more\n"},
        {{"--level", "2", "--autoplay", "2"},
         "velunor: --autoplay N plays N stages through the menus"},
        {{"--lang", "fr"}, "velunor: --lang takes km or en\n"},
        {{"--think", "-1"}, "velunor: --think takes seconds from 0 to 60\n"},
        {{"--think", "2s"}, "velunor: --think takes seconds from 0 to 60\n"},
        {{"--think", "nan"}, "velunor: --think takes seconds from 0 to 60\n"},
        {{"--think", "61"}, "velunor: --think takes seconds from 0 to 60\n"},
        {{"--think"}, "velunor: --think needs a value\n"},
        {{"--fast"}, "velunor: unknown option --fast (velunor --help lists the options)\n"},
        {{"--data-dir", ""},
         "velunor: --data-dir takes a folder; an empty name would put the files in the root "
         "folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Result r = Run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
        EXPECT_EQ(Count(r.err, "\n"), 1) << "one line, not the usage: " << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A refused --ads text is the whole message: one line, nothing steered.
    EXPECT_EQ(Count(Run({"--ads", "length=-1"}).err, "\n"), 1);
    EXPECT_FLOAT_EQ(platform::AdMobSimulation::GetSteering().adSeconds, 5);
}

// Every option is checked before the game creates anything: a refused command line leaves no
// data folder, log or preferences behind, in the folder it names or in the default one.
TEST_F(VelunorCommandTest, ARefusedOptionLeavesNoFileBehind) {
    const std::string named = data.File("named");
    const std::string aFile = data.File("a-file");
    ASSERT_TRUE(platform::WriteFileAtomic(aFile, "not a folder"));
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{"--seed", "x"}, "--seed takes a whole number\n"},
        {{"--think", "99"}, "--think takes seconds from 0 to 60\n"},
        {{"--ads", "admob=sometimes"}, "ads option admob does not take \"sometimes\""},
        {{"--level", "2", "--words", "--autoplay", "2"}, "--autoplay N plays N stages"},
        {{"--leaderboard", "--level", "1"}, "--leaderboard only shows the leaderboard"},
        {{"--server", "nonsense"}, "--server takes a web address"},
        {{"--name", " \t"}, "--name takes the name shown on the leaderboard: "},
        {{"--name", std::string(33, 'a')}, "--name takes the name shown on the leaderboard: "},
        {{"--name", "Dara", "--level", "1"}, "--name logs in through the start menu"},
        {{"--resources", data.File("missing")},
         "--resources takes the folder of the game's resources: " + data.File("missing") +
             " is not a folder\n"},
        {{"--resources", aFile},
         "--resources takes the folder of the game's resources: " + aFile + " is not a folder\n"},
        {{"--screenshots", aFile}, "--screenshots takes a folder: " + aFile + " is a file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        platform::SetPersistentDataPath(data.path());  // the default folder of these runs
        std::vector<std::string> withFolder = {"--data-dir", named};
        withFolder.insert(withFolder.end(), c.args.begin(), c.args.end());
        for (const auto& args : {c.args, withFolder}) {
            Result r = Run(args);
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err.rfind("velunor: " + c.reason, 0), 0u) << r.err;
        }
        EXPECT_FALSE(std::filesystem::exists(named));
        for (const char* file : {"velunor.log", "prefs.json", "saveddata_dictionary_KM.gd"})
            EXPECT_FALSE(std::filesystem::exists(data.File(file))) << file;
    }
    // The same folders with usable options: the run makes its files there.
    EXPECT_EQ(Run({"--data-dir", named, "--level", "1", "--resources", data.File("res")}).code, 0);
    EXPECT_TRUE(std::filesystem::exists(named + "/velunor.log"));
}

// --help prints the usage on standard output and plays nothing; the usage names every option.
TEST_F(VelunorCommandTest, HelpPrintsTheUsageWithEveryOption) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        Result r = Run({help});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: velunor ", 0), 0u) << r.out;
        for (const char* option :
             {"--headless", "--window WxH", "--screenshots DIR", "--lang km|en", "--autoplay [N]",
              "--level N", "--words", "--think SECONDS", "--data-dir DIR", "--resources DIR",
              "--seed S", "--ads TEXT", "--network on|off|auto", "--verbose", "--leaderboard",
              "--server URL", "--pictures URL", "--name NAME", "--help"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        // The leaderboard never opens a window, so its usage line asks for no --headless.
        EXPECT_NE(r.out.find("velunor --leaderboard [--lang km|en]"), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(data.File("saveddata_dictionary_KM.gd")));
    }
}

// Progress that cannot be saved never stops the game, but the run ends with its own exit code
// and names the files, so that a script can tell.
TEST_F(VelunorCommandTest, ARunThatCouldNotSaveEndsWithFourAndNamesTheFiles) {
    ASSERT_TRUE(platform::WriteFileAtomic(data.File("blocker"), "a file where a folder should be"));
    struct Case {
        const char* name;
        std::string dataDir;
        std::string inTheWay;  // made a folder before the run
        std::string unsaved;
    };
    const Case cases[] = {
        {"progress file cannot be opened", data.File("a"),
         data.File("a/saveddata_dictionary_KM.gd"), data.File("a/saveddata_dictionary_KM.gd")},
        {"preferences cannot be opened", data.File("b"), data.File("b/prefs.json"),
         data.File("b/prefs.json")},
        {"folder cannot be written", data.File("blocker/velunor"), "",
         data.File("blocker/velunor/saveddata_dictionary_KM.gd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.inTheWay.empty()) std::filesystem::create_directories(c.inTheWay);
        Result r = Run({"--level", "1", "--data-dir", c.dataDir});
        EXPECT_EQ(r.code, 4) << r.out << r.err;
        EXPECT_NE(r.out.find("victory: "), std::string::npos) << "the stage is played all the same";
        EXPECT_NE(r.err.find("velunor: progress could not be saved to " + c.unsaved + "\n"),
                  std::string::npos)
            << r.err;
        if (!c.inTheWay.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.inTheWay));
        }
    }
    // A lost stage whose high score could not be saved is a run that could not save all the
    // same (the bot's pace loses the stage after a word or two).
    std::filesystem::create_directories(data.File("lost/prefs.json"));
    Result lost =
        Run({"--level", "1", "--seed", "1", "--think", "5", "--data-dir", data.File("lost")});
    EXPECT_NE(lost.out.find("game over: score 100"), std::string::npos) << lost.out;
    EXPECT_EQ(lost.code, 4) << lost.err;
    // The next run with a folder it can write ends as usual.
    EXPECT_EQ(Run({"--level", "1", "--data-dir", data.File("c")}).code, 0);
}

// A game server on this machine needs no other network: with no other interface up, the
// leaderboard of a local server still comes (the loopback interface is always up here).
TEST_F(VelunorCommandTest, ALocalServerCountsTheLoopbackAsANetwork) {
    for (const char* server : {"http://127.0.0.1:9", "http://localhost:9", "http://[::1]:9"}) {
        SCOPED_TRACE(server);
        ASSERT_EQ(Run({"--level", "1", "--words", "--server", server}).code, 0);
        platform::Network::SetOverride(std::nullopt);
        EXPECT_TRUE(platform::Network::IsReachable());
        platform::Network::SetOverride(true);
    }
    platform::Network::SetLoopbackCounts(false);
}

TEST_F(VelunorCommandTest, VersionPrintsTheNameAndVersion) {
    Result r = Run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("velunor ") + VELUNOR_VERSION + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(data.File("velunor.log"))) << "it plays nothing";
}

// Without its resources the game says where it looked, instead of playing empty stages.
TEST_F(VelunorCommandTest, MissingResourcesAreNamedAndEndTheRunWithThree) {
    const std::string missing = data.File("moved-away");
    platform::SetDataPath(missing);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--level", "1"}, {"--autoplay", "1"}, {"--lang", "en", "--level", "1", "--words"}}) {
        SCOPED_TRACE(args[0]);
        Result r = Run(args);
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.err.rfind("velunor: resources not found: " + missing, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
