// The game word component's text helpers: its vowel reordering flavour and its list readers.

#include <gtest/gtest.h>

#include "platform/engine/debug.h"
#include "platform/headless/headless_host.h"
#include "platform/store/file_io.h"
#include "round/vln_words.h"
#include "test_support.h"

using namespace platform;

namespace {

// Calls the word component's text helpers directly, on a bare game object instead of in a round.
// Each test sets up a temporary data folder and a headless host first, then the component. The
// vowel cases need no files; the reader cases write word lists between loads, so their order
// matters: each load is judged by what is on disk at that moment.
TEST(VLNWordsTextTest, VowelMovesInFrontOfLetterAndRegisterSign) {
    testing_support::TempDataFolder data;
    HeadlessHost host;
    auto* words = GameObject::Create("Words")->AddComponent<Velunor::VLNWords>();
    EXPECT_EQ(words->CleanString("\u1780\u17C1"), "\u17C1\u1780");
    // The vowel U+17C1 passes both the sign U+17CA and the letter before it, and those two keep
    // their order.
    EXPECT_EQ(words->CleanString("\u1780\u17CA\u17C1"), "\u17C1\u1780\u17CA");
    EXPECT_EQ(words->CleanString("\u1780\u17C1\u1781\u17C2"), "\u17C1\u1780\u17C2\u1781");
    EXPECT_EQ(words->CleanStringOa("\u1780\u17C4"), "\u1780\u17C4");
    EXPECT_EQ(words->ReplaceAt("\u1780\u1781", 1, u'\u1782'), "\u1780\u1782");
}

TEST(VLNWordsTextTest, ReadersPreferTheWorkingListAndTrimTheFirstWords) {
    testing_support::TempDataFolder data;
    HeadlessHost host;
    auto* words = GameObject::Create("Words")->AddComponent<Velunor::VLNWords>();
    SetDataPath(data.File("res"));
    // Neither list exists yet, so the load reports that in the log.
    words->LoadAndGenerateWord(2);
    EXPECT_TRUE(Debug::Contains("MyData is null"));
    ASSERT_TRUE(WriteFileAtomic(data.File("res/limon.txt"), "kk\nxx"));
    words->LoadAndGenerateWord();
    EXPECT_EQ(words->words, (std::vector<std::string>{"kk", "xx"}));
    ASSERT_TRUE(WriteFileAtomic(data.File("total_list.txt"), " a \nb\t\nc"));
    // total_list.txt now wins over limon.txt. A count of 2 takes the first two lines with the
    // blanks around them removed, " a " giving "a".
    words->LoadAndGenerateWord(2);
    EXPECT_EQ(words->words, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Debug::Contains("Word length : 2"));
    // A count of 0 takes the whole list, here three entries.
    words->LoadAndGenerateWord(0);
    EXPECT_EQ(words->words.size(), 3u);
}

}  // namespace
