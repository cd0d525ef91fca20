// The game's command as a player or a script runs it: the options, the headless bot through the
// menus for a number of stages, one stage opened directly, and runs that go on from the last.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_setup.h"
#include "app/autoplay.h"
#include "platform/net/reachability.h"
#include "platform/services/admob_sdk.h"
#include "platform/store/file_io.h"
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

class VelunorCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Base letters only, one piece per letter; three-letter words give a 15 s countdown.
        platform::SetDataPath(data.File("res"));
        std::string letters;
        for (char c : std::string("bcdfghjklmnpqrstvxyz")) letters += std::string(1, c) + "\n";
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/characters.txt"), letters));
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/special_char.txt"), "a\ne\n"));
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/level-data.json"), R"({"levels": [
            {"level": 1, "words": ["kmn", "bcd", "fgh"]},
            {"level": 2, "words": ["jkl", "mnp", "qrs", "tvx"]},
            {"level": 3, "words": ["bdf", "ghj"]}
        ]})"));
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
        {{"--level", "2", "--autoplay", "2"}, "velunor: --autoplay N plays N stages through the menus"},
        {{"--lang", "fr"}, "velunor: --lang takes km or en\n"},
        {{"--fast"}, "velunor: unknown option --fast\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Result r = Run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A refused --ads text is the whole message: one line, nothing steered.
    EXPECT_EQ(Count(Run({"--ads", "length=-1"}).err, "\n"), 1);
    EXPECT_FLOAT_EQ(platform::AdMobSimulation::GetSteering().adSeconds, 5);
}

}  // namespace
