// The level generator, the length filter and the word provider, run the way a developer runs
// them: by opening the scene that carries them.

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/text/utf8.h"
#include "test_support.h"
#include "tools/gen_level.h"
#include "tools/test_controller.h"
#include "tools/tool_scenes.h"
#include "tools/word_provider.h"

using namespace platform;
using namespace Velunor::Tools;

namespace {

// Resources of a tiny alphabet: "a" attaches to the letter before it, everything else counts.
class LevelToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The data path is set before any resource is written or scene opened. Resources live in
        // `res` inside the temporary folder, while `total_list.txt` and the level files sit one
        // step above it.
        SetDataPath(data.File("res"));
        WriteResource("special_char", "a\n");
    }

    // An ASSERT in a helper leaves only the helper. After a failed write the test is marked failed
    // but carries on with its remaining lines.
    void WriteResource(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFileAtomic(data.File("res/" + name), text));
    }
    void WritePersistent(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFileAtomic(data.File(name), text));
    }
    std::vector<std::string> LevelFile(int level) const {
        auto text = ReadFileText(data.File(std::to_string(level) + ".txt"));
        // A missing file gives one marker word instead of an empty list, so it can't pass for a
        // level that drew nothing. In the first test the marker would also push the total above
        // 45.
        if (!text) return {"<missing>"};
        if (text->empty()) return {};
        return text::SplitLines(*text);
    }
    void OpenScene(HeadlessHost& host, const char* scene) {
        // Scenes are registered before one is loaded by name. Input files and the random seed must
        // be in place before this call, because the tests look at the results as soon as it
        // returns.
        RegisterToolScenes(host.engine());
        ASSERT_TRUE(host.engine().LoadSceneNow(scene));
        host.RunFrames(1);
    }

    // Googletest builds a new fixture for each test, so no list or level file carries over from
    // one test to the next.
    testing_support::TempDataFolder data;
};

// A word of `length` letters spelling `number` in the letters b…z, with an attached "a" now
// and then that must not count.
std::string WordOfLength(int length, int number) {
    std::string w;
    // The lowest base-25 digit comes first: length 3 and number 200 give digits 0, 8, 0 and so
    // "bjb". Different numbers give different words only below 25 to the power of `length`.
    for (int k = 0; k < length; ++k, number /= 25) w += static_cast<char>('b' + number % 25);
    // The second letter decides. Length 2 and number 100 give "bf"; 'f' is 102, divisible by 3, so
    // the word becomes "bfa" and must still measure 2.
    if (w.size() > 1 && w[1] % 3 == 0) w += 'a';
    return w;
}

TEST_F(LevelToolsTest, LevelsTakeTheLengthsTheyAskForWhileThePoolLasts) {
    std::vector<std::string> pool;
    // Numbers 100 to 103 all have 'f' as second letter, so each of these four words carries the
    // uncounted "a".
    for (int i = 0; i < 4; ++i) pool.push_back(WordOfLength(2, 100 + i));
    // The table asks for 42 words of length 3 over all levels, two more than the 40 given here, so
    // this length runs out too.
    for (int i = 0; i < 40; ++i) pool.push_back(WordOfLength(3, 200 + i));
    pool.push_back(WordOfLength(4, 300));
    pool.push_back("q");           // length 1
    pool.push_back("qqqqqqqqqq");  // length 10
    pool.push_back("");
    std::string text;
    for (const auto& w : pool) text += w + "\n";
    WritePersistent("total_list.txt", text);
    // Both lists exist here, and the persistent one must win. "never" is looked for among the
    // drawn words below.
    WriteResource("limon", "never\nused\n");
    Random::InitState(7);

    HeadlessHost host;
    OpenScene(host, GEN_LEVEL_SCENE);

    KRO_StringService measure;
    // The same attached letter as in `special_char`, so lengths here are measured by the rule the
    // fixture sets up.
    measure.SetReferences({"a"});
    std::vector<std::string> level1 = LevelFile(1);
    ASSERT_EQ(level1.size(), 9u) << "four words of length 2 and five of length 3";
    // A level file lists its shorter words first, so the four of length 2 fill indexes 0 to 3.
    for (std::size_t k = 0; k < level1.size(); ++k)
        EXPECT_EQ(measure.GetLength(level1[k]), k < 4 ? 2 : 3);
    std::vector<std::string> level2 = LevelFile(2);
    ASSERT_EQ(level2.size(), 5u) << "no length 2 left; four of length 3, the one of length 4";
    EXPECT_EQ(measure.GetLength(level2.back()), 4);

    // A multiset keeps repeats, so a word drawn twice raises the count. The comparison with a set
    // further down then shows that none was.
    std::multiset<std::string> drawn;
    for (int level = 1; level <= LEVEL_COUNT; ++level)
        for (const std::string& w : LevelFile(level)) drawn.insert(w);
    EXPECT_EQ(drawn.size(), 4u + 40u + 1u) << "every usable word once, nothing else";
    for (const char* never : {"q", "qqqqqqqqqq", "", "never"})
        EXPECT_EQ(drawn.count(never), 0u) << never;
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), drawn.size());

    auto* gen = GameObject::Find("GenLevel")->GetComponent<GenLevel>();
    std::vector<std::string> left = gen->words;
    // The pool was shuffled, so what is left has no fixed order until it is sorted.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"", "", "q", "qqqqqqqqqq"}))
        << "drawn words leave the pool (the list's last line feed gives one more empty entry)";
}

// The index must give exactly what scanning the shuffled pool from the front gives.
TEST_F(LevelToolsTest, TheLengthIndexDrawsWhatTheFrontScanDraws) {
    // A generator of its own with a fixed seed gives the same pool on every run and leaves the
    // engine's random sequence alone.
    std::mt19937 random(99);
    std::vector<std::string> pool;
    for (int i = 0; i < 4000; ++i) {
        // Lengths run from 1 to 11, so the pool also holds words too short and too long for any
        // level.
        int length = 1 + static_cast<int>(random() % 11);
        // Short words repeat: at length 1, numbers 0 and 25 both spell "b". Both ways of drawing
        // must therefore agree on equal entries as well.
        pool.push_back(WordOfLength(length, i));
    }
    WriteResource("limon", [&] {
        std::string t;
        // No line feed follows the last word. One would add an empty entry to the generator's
        // pool, and its shuffle would no longer match the replay over `pool`.
        for (std::size_t i = 0; i < pool.size(); ++i) t += (i ? "\n" : "") + pool[i];
        return t;
    }());

    Random::InitState(1234);
    HeadlessHost host;
    OpenScene(host, GEN_LEVEL_SCENE);

    // The generator's shuffle, replayed on the same random sequence.
    Random::InitState(1234);
    std::vector<std::string> shuffled = pool;
    // Each position is swapped with itself or a later one. The upper bound of `Range` is
    // exclusive, so it can be the size; changing the bounds or the order of calls would break the
    // replay.
    for (int i = 0; i < static_cast<int>(shuffled.size()); ++i)
        std::swap(shuffled[static_cast<std::size_t>(i)],
                  shuffled[static_cast<std::size_t>(
                      Random::Range(i, static_cast<int>(shuffled.size())))]);
    KRO_StringService measure;
    measure.SetReferences({"a"});
    // Each function takes its drawn words out of the vector it is given, so each needs its own
    // copy. The leftovers are compared afterwards, order included.
    std::vector<std::string> byIndex = shuffled, byScan = shuffled;
    auto indexed = DrawLevels(byIndex, measure);
    auto scanned = DrawLevelsByRescan(byScan, measure);
    EXPECT_EQ(indexed, scanned);
    EXPECT_EQ(byIndex, byScan);
    // Level files are numbered from 1 and the drawn lists from 0. This ties the files the scene
    // wrote to the replayed draw.
    for (int level = 1; level <= LEVEL_COUNT; ++level)
        EXPECT_EQ(LevelFile(level), scanned[static_cast<std::size_t>(level - 1)])
            << "level " << level;
    EXPECT_EQ(GameObject::Find("GenLevel")->GetComponent<GenLevel>()->words, byScan);
}

TEST_F(LevelToolsTest, TheCompositionTableHasTenWordsPerLevel) {
    // Words of measured length 2 to 9 that each of the 60 levels draws.
    const LevelComposition expected[LEVEL_COUNT] = {
        {5, 5, 0, 0, 0, 0, 0, 0}, {5, 4, 1, 0, 0, 0, 0, 0},
        {4, 4, 2, 0, 0, 0, 0, 0}, {4, 3, 2, 1, 0, 0, 0, 0},  // 1-4
        {3, 3, 2, 2, 0, 0, 0, 0}, {3, 2, 2, 2, 1, 0, 0, 0},
        {2, 2, 2, 2, 2, 0, 0, 0}, {1, 2, 2, 2, 2, 1, 0, 0},  // 5-8
        {0, 2, 2, 2, 2, 2, 0, 0}, {0, 1, 2, 2, 2, 2, 1, 0},
        {0, 0, 2, 2, 2, 2, 2, 0}, {0, 0, 1, 2, 2, 2, 2, 1},  // 9-12
        {0, 0, 0, 2, 2, 2, 2, 2}, {1, 0, 0, 0, 2, 2, 2, 3},
        {1, 1, 0, 0, 1, 2, 2, 3}, {1, 1, 1, 0, 1, 1, 2, 3},  // 13-16
        {1, 1, 1, 1, 1, 1, 1, 3}, {1, 1, 1, 1, 0, 1, 2, 3},
        {1, 1, 1, 1, 1, 0, 2, 3}, {1, 1, 0, 0, 0, 3, 2, 3},  // 17-20
        {0, 0, 0, 0, 3, 3, 2, 2}, {0, 0, 0, 3, 0, 3, 2, 2},
        {0, 0, 3, 0, 0, 1, 3, 3}, {0, 3, 0, 0, 0, 0, 4, 3},  // 21-24
        {3, 0, 0, 0, 0, 0, 3, 4}, {3, 0, 0, 0, 0, 0, 3, 4},
        {0, 2, 3, 0, 0, 4, 0, 1}, {0, 2, 3, 2, 0, 2, 0, 1},  // 25-28
        {0, 1, 2, 3, 3, 0, 0, 1}, {0, 0, 2, 3, 3, 1, 0, 1},
        {0, 0, 3, 3, 3, 1, 0, 0}, {0, 0, 3, 3, 4, 0, 0, 0},  // 29-32
        {0, 0, 2, 4, 4, 0, 0, 0}, {0, 0, 2, 2, 6, 0, 0, 0},
        {0, 0, 2, 2, 4, 2, 0, 0}, {0, 0, 2, 2, 1, 2, 1, 2},  // 33-36
        {0, 0, 2, 2, 0, 2, 2, 2}, {0, 0, 2, 0, 2, 2, 2, 2},
        {0, 0, 0, 2, 0, 4, 2, 2}, {0, 0, 0, 2, 0, 4, 0, 4},  // 37-40
        {0, 0, 0, 2, 3, 2, 0, 3}, {0, 0, 0, 2, 2, 3, 0, 3},
        {0, 0, 0, 2, 2, 0, 3, 3}, {0, 0, 0, 2, 0, 2, 3, 3},  // 41-44
        {0, 0, 0, 2, 1, 1, 4, 2}, {0, 0, 0, 2, 1, 1, 3, 3},
        {0, 0, 0, 1, 1, 1, 3, 4}, {0, 0, 0, 1, 3, 0, 0, 6},  // 45-48
        {0, 0, 0, 1, 2, 0, 6, 1}, {0, 0, 0, 1, 1, 0, 6, 2},
        {0, 0, 0, 1, 1, 1, 4, 3}, {0, 0, 1, 1, 1, 1, 3, 3},  // 49-52
        {0, 0, 1, 4, 1, 1, 1, 2}, {0, 0, 1, 1, 4, 1, 1, 2},
        {0, 0, 1, 1, 3, 0, 2, 3}, {0, 0, 0, 0, 3, 0, 3, 4},  // 53-56
        {0, 0, 0, 0, 2, 1, 3, 4}, {0, 0, 0, 0, 0, 1, 4, 5},
        {0, 0, 0, 0, 0, 0, 4, 6}, {0, 0, 0, 0, 0, 0, 5, 5},  // 57-60
    };
    // Column i stands for length i + 2, so level 1 asks for five words of length 2 and five of
    // length 3. Changing a row fails here even if it still adds up to ten.
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        EXPECT_EQ(LEVEL_COMPOSITION[level], expected[level]) << "level " << level + 1;
        int sum = 0;
        for (int n : LEVEL_COMPOSITION[level]) sum += n;
        // Ten is what a level asks for, not what it must get: with too few words of a length its
        // file is shorter, as with the nine words in the first test.
        EXPECT_EQ(sum, 10) << "level " << level + 1;
    }
}

// Neither `total_list.txt` nor the `limon` resource exists here.
TEST_F(LevelToolsTest, WithoutAWordListNothingIsGenerated) {
    HeadlessHost host;
    OpenScene(host, GEN_LEVEL_SCENE);
    EXPECT_TRUE(Debug::Contains("MyData is null"));
    EXPECT_FALSE(FileExists(data.File("1.txt")));
}

TEST_F(LevelToolsTest, TheFilterKeepsLengthsTwoToNine) {
    // Measured lengths in order: 1, 2, 2, 9, 10, 0, 3 and 0. Both ends of the range are tried from
    // inside and outside, and "kka" stays because its "a" doesn't count.
    WriteResource("8", "k\nkk\nkka\nkkkkkkkkk\nkkkkkkkkkk\n\nkk\r\naaa\n");
    HeadlessHost host;
    OpenScene(host, TEST_CONTROLLER_SCENE);
    auto* filter = GameObject::Find("TestController")->GetComponent<TestController>();
    // "kk\r" counts its carriage return; "aaa" has no letter at all.
    EXPECT_EQ(filter->goodList, (std::vector<std::string>{"kk", "kka", "kkkkkkkkk", "kk\r"}));
    // Each kept word is followed by a line feed, the last one included.
    EXPECT_EQ(filter->stringResult, "kk\nkka\nkkkkkkkkk\nkk\r\n");
    EXPECT_EQ(TestController::OutputPath(),
              data.File("res") + "/VLNAssets/sandbox/Resources_backup/8_new.txt");
    // The read gives no value when the file is missing, and that never equals a string, so this
    // also checks that the file was written.
    EXPECT_EQ(ReadFileText(TestController::OutputPath()), filter->stringResult);
    EXPECT_TRUE(Debug::Contains("Done"));
}

TEST_F(LevelToolsTest, TheFilterWithoutItsListOnlyLogs) {
    HeadlessHost host;
    OpenScene(host, TEST_CONTROLLER_SCENE);
    EXPECT_TRUE(Debug::Contains("MyData is null"));
    EXPECT_FALSE(FileExists(TestController::OutputPath()));
}

TEST_F(LevelToolsTest, TheWordProviderSkipsWhatItCannotReorderAndStopsAtItsCount) {
    // Accepted: ក, ខ, គេ, ោក (a split vowel first is not looked at). Skipped quietly: a
    // subscript, AU and បា. Skipped with a log line: OO, IE, YA after the first position.
    WriteResource("hello", "ក\nក្ខ\nកោ\nកៅ\nបាន\nខ\nគេ\nឃៀ\nោក\nងឿ\n");
    HeadlessHost host;
    auto* provider = GameObject::Create("WordProvider")->AddComponent<KRO_WordProvider>();
    provider->LoadAndGenerateWord(3);
    EXPECT_TRUE(Debug::Contains("ក\nក្ខ\nកោ")) << "the whole list goes to the log first";
    EXPECT_EQ(Debug::Count("Skip problem"), 1u) << "stopped after គេ, before ឃៀ";

    // The log gathers across calls, so it is cleared before each new count; otherwise the earlier
    // problem would be added to the three expected here.
    Debug::ClearLog();
    provider->LoadAndGenerateWord(0);
    // The three are កោ, ឃៀ and ងឿ.
    EXPECT_EQ(Debug::Count("Skip problem"), 3u) << "0: the whole list";

    Debug::ClearLog();
    OpenScene(host, WORD_PROVIDER_SCENE);
    EXPECT_EQ(Debug::Count("Skip problem"), 3u) << "its scene tries the whole list";

    // With the list removed after earlier successful loads, the next call passes only if it reads
    // the resource again instead of keeping the old text.
    ASSERT_TRUE(std::filesystem::remove(data.File("res/hello")));
    Debug::ClearLog();
    GameObject::Find("WordProvider")->GetComponent<KRO_WordProvider>()->LoadAndGenerateWord(1);
    EXPECT_TRUE(Debug::Contains("MyData is null"));
}

}  // namespace
