// The English dictionary generator: TSV rows in rank order become eg0, eg1, ... and every broken
// row is refused with its line number.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/words.h"
#include "platform/store/file_io.h"
#include "tools/english_word_list.h"

using Velunor::Tools::BuildEnglishWordList;

namespace {

TEST(EnglishWordListTest, EntriesFollowTheRankNotTheRowOrder) {
    // The ranks 10, 1 and 7 are out of order and have gaps. They serve for sorting alone: rank 1
    // becomes eg0, rank 7 eg1 and rank 10 eg2.
    const std::string tsv =
        "word\tdefinition\trank\n"
        "car\ta motor vehicle with four wheels\t10\n"
        "yes\tan affirmative\t1\n"
        "Paris\tthe capital of France, \"the city of light\"\t7\n";
    std::string error;
    auto text = BuildEnglishWordList(tsv, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(text->back(), '\n');

    // Member order is what a reviewer sees in diffs, so read the text with its order kept.
    auto doc = nlohmann::ordered_json::parse(*text);
    std::vector<std::string> keys;
    for (auto& [key, value] : doc.items()) {
        keys.push_back(key);
        std::vector<std::string> members;
        for (auto& [member, ignored] : value.items()) members.push_back(member);
        // Within an entry "def" comes before "word", and a change of that order would touch every
        // entry in a diff.
        EXPECT_EQ(members, (std::vector<std::string>{"def", "word"})) << key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"eg0", "eg1", "eg2"}));
    EXPECT_EQ(doc["eg0"]["word"], "yes");
    EXPECT_EQ(doc["eg1"]["word"], "Paris") << "letter case is kept";
    EXPECT_EQ(doc["eg1"]["def"], "the capital of France, \"the city of light\"");
    EXPECT_EQ(doc["eg2"]["word"], "car");

    // The game's own reader takes the text as it is.
    std::string readError;
    std::vector<std::string> warnings;
    auto dictionary = ParseWordDictionary(*text, &readError, &warnings);
    ASSERT_TRUE(dictionary) << readError;
    // Being readable is not enough: the reader must also have nothing to warn about.
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(dictionary->at("eg2").def, "a motor vehicle with four wheels");
}

TEST(EnglishWordListTest, AcceptsWindowsLineEndsAByteOrderMarkAndOtherColumnOrders) {
    // If the byte order mark stayed, the first column would not be called "rank" and the header
    // would be refused. The column "note" is not needed and is ignored, but its empty field in the
    // last row still holds its place, so "an affirmative" stays under "definition".
    const std::string tsv =
        "\xEF\xBB\xBFrank\tword\tnote\tdefinition\r\n"
        "2\ttwo\tx\tbeing one more than one\r\n"
        "\r\n"
        "1\tyes\t\tan affirmative\r\n";
    std::string error;
    auto entries = Velunor::Tools::ParseEnglishWordTsv(tsv, &error);
    ASSERT_TRUE(entries) << error;
    // The blank line between the rows gives no entry and no error.
    ASSERT_EQ(entries->size(), 2u);
    // The parser already returns the entries sorted by rank, though rank 2 comes first in the
    // text.
    EXPECT_EQ((*entries)[0].word, "yes");
    EXPECT_EQ((*entries)[0].definition, "an affirmative") << "no CR left on the last field";
    EXPECT_EQ((*entries)[1].rank, 2u);
}

TEST(EnglishWordListTest, MalformedInputIsRefusedWithItsLine) {
    const std::string header = "word\tdefinition\trank\n";
    const std::string good = "yes\tan affirmative\t1\n";
    struct Case {
        const char* what;
        std::string tsv;
        std::string expected;  // part of the error text
    };
    // The duplicate cases name both lines, the repeated one and the first. A rank made of digits
    // that is too large has its own message, while "-2", "2a" and an empty rank are refused as
    // they stand. In the UTF-8 case the byte C3 opens a two-byte character, and the tab after it
    // cannot complete one.
    const std::vector<Case> cases = {
        {"missing field", header + good + "two\t2\n",
         "line 3: expected 3 tab-separated fields, found 2"},
        {"extra field", header + "two\tone more than one\t2\tx\n", "line 2: expected 3"},
        {"rank not a number", header + good + "two\tone more than one\tsecond\n",
         "line 3: the rank \"second\""},
        {"negative rank", header + "two\tone more than one\t-2\n", "line 2: the rank \"-2\""},
        {"rank with trailing text", header + "two\tone more than one\t2a\n",
         "line 2: the rank \"2a\""},
        {"empty rank", header + "two\tone more than one\t\n", "line 2: the rank \"\""},
        {"rank too large", header + "two\tone more than one\t99999999999999999999999\n",
         "line 2: the rank 99999999999999999999999 is too large"},
        {"duplicate rank", header + good + "two\tone more than one\t1\n",
         "line 3: the rank 1 is already used on line 2"},
        {"duplicate word", header + good + "yes\tagreed\t2\n",
         "line 3: the word \"yes\" is already listed on line 2"},
        {"empty word", header + "\tone more than one\t2\n", "line 2: the word is empty"},
        {"empty definition", header + "two\t\t2\n", "line 2: the word \"two\" has no definition"},
        {"broken UTF-8", header + "caf\xC3\tcoffee house\t2\n",
         "line 2: the row is not valid UTF-8"},
        {"header without rank", "word\tdefinition\n" + std::string("yes\tan affirmative\n"),
         "line 1: the header has no column \"rank\""},
        {"header names a column twice", "word\tword\tdefinition\trank\n",
         "line 1: the header names the column \"word\" twice"},
        {"header only", header, "no words"},
        {"empty text", "", "no header"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto text = BuildEnglishWordList(c.tsv, &error);
        // One bad row refuses the whole text, even when good rows come before it, so no shortened
        // list is returned.
        EXPECT_FALSE(text) << c.what;
        // The expected text is a part of the message, so the wording around it may change as long
        // as the line and the cause remain.
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.what << ": got \"" << error << "\"";
    }
}

}  // namespace
