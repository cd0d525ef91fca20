// The rules a Khmer level word and a level follow: near twins, words inside words, clause
// endings and the standard spelling.

#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "tools/khmer_word_rules.h"

using namespace Velunor::Tools;
using Tiles = std::vector<std::string>;

namespace {

TEST(KhmerWordRulesTest, NearTwinsShareMostTilesOrAllButOneAlike) {
    struct Case {
        const char* what;
        Tiles a, b;
        bool twins;
    };
    for (const Case& c : std::vector<Case>{
             {"7 of the longer word's 9 tiles",
              {"កូ", "ន", "ប្រុ", "ស", "ពៅ", "ប", "ង្អ", "ស់"},
              {"កូ", "ន", "ប្រុ", "ស", "ប", "ង", "ប", "ង្អ", "ស់"},
              true},
             {"one letter apart", {"ក្រុ", "ម"}, {"ក្រុ", "ង"}, true},
             {"one vowel apart", {"ទឹ", "ក"}, {"ទុ", "ក"}, true},
             {"the odd tiles two characters apart", {"ទឹ", "ក"}, {"មុ", "ក"}, false},
             {"3 of 4 tiles", {"កា", "រ", "ងា", "រ"}, {"កា", "រ", "ពា", "រ"}, true},
             {"half of the longer word", {"កា", "រ", "ងា", "រ"}, {"កា", "រ", "ស", "ម"}, false},
             {"a tile twice counts twice", {"ប", "ង", "ប", "ង"}, {"ប", "ប", "ប", "ក"}, false},
             {"nothing shared", {"ក"}, {"ខ"}, false},
         })
        EXPECT_EQ(AreNearTwins(c.a, c.b), c.twins) << c.what;
}

TEST(KhmerWordRulesTest, AWordHoldsAnotherOnlyAsARunOfWholeTiles) {
    EXPECT_TRUE(HoldsAtTileBoundaries({"គេ", "ហ", "ទំ", "ព័", "រ"}, "ទំព័រ"));
    EXPECT_TRUE(HoldsAtTileBoundaries({"មា", "ន", "ប", "ទ", "ពិ", "សោ", "ធ", "ន៍"}, "បទពិសោធន៍"));
    EXPECT_TRUE(
        HoldsAtTileBoundaries({"ស្រែ", "ក", "អ", "ប", "អ", "រ", "សា", "ទ", "រ"}, "អបអរសាទរ"));
    EXPECT_FALSE(HoldsAtTileBoundaries({"កាំ", "បិ", "ត"}, "កាបិ")) << "កា is no tile of កាំ";
    EXPECT_FALSE(HoldsAtTileBoundaries({"ទំ", "ព័", "រ"}, "ទំព័រ")) << "the word itself";
    EXPECT_FALSE(HoldsAtTileBoundaries({"ទំ", "ព័", "រ"}, "ព័រទំ"));
}

TEST(KhmerWordRulesTest, AnEntryEndsInNoClauseWord) {
    const std::unordered_set<std::string> dictionary = {"ចាត់ទុក", "ម្តង",  "ភ្លៀង", "រក",
                                                        "កថា",   "ដដែល", "កន្លែង"};
    EXPECT_EQ(ClauseEnding("ចាត់ទុកថា", dictionary), "ថា");
    EXPECT_EQ(ClauseEnding("សានិយាយម្តងទៀត", dictionary), "ទៀត") << "ends in ម្តង|ទៀត";
    EXPECT_EQ(ClauseEnding("ភ្លៀងហើយ", dictionary), "ហើយ");
    EXPECT_EQ(ClauseEnding("ទេវកថា", dictionary), "") << "ends in the word កថា";
    EXPECT_EQ(ClauseEnding("កន្លែងដដែល", dictionary), "") << "ends in the word ដដែល";
    EXPECT_EQ(ClauseEnding("គាថា", dictionary), "") << "no word before ថា";
    EXPECT_EQ(ClauseEnding("ថា", dictionary), "") << "the word alone";
    EXPECT_EQ(ClauseEnding("ចាត់ទុក", dictionary), "");
    EXPECT_EQ(ClauseEnding("ភ្លៀង្ហើយ", dictionary), "") << "a subscript is no syllable";
    EXPECT_EQ(FewestPieces("ភ្លៀងម្តង", dictionary), 2u);
    EXPECT_EQ(FewestPieces("ម្តង", dictionary), 0u) << "never the word itself";
}

TEST(KhmerWordRulesTest, TheSpellingCheckFindsOldFormsAndMisspeltParts) {
    const KhmerSpellingCheck spelling(
        {"សម្គាល់", "សំគាល់",      "ប័ណ្ណ",  "ខ្លួន",   "ចម្រៀង", "ចំរៀង", "ដើម",        "ទំពាំង",
         "បាយ",   "ទំពាំងបាយជូរ", "បំពាក់", "គ្រឿង",  "សង្ហា",  "រឹម",   "គ្រឿងសង្ហារិម", "ដឹង",
         "ទុក្ខ",   "សុខ",        "ដឹងមុខ", "ដឹងទុក្ខ", "បញ្ជរ",  "អង្គុយ", "ជង្គង់",       "ជំនួយ"},
        {"ប័ណ្ណសំគាល់ខ្លួន", "ដើមទំពាំងបាយជូ", "បំពាក់គ្រឿងសង្ហារឹម", "ដឹងទុក្ខដឹងសុខ", "អង្គុយបញ្ឈរជង្គង់",
         "ដើមទំពាំងបាយជូរ"});
    struct Case {
        const char* word;
        const char* fault;  // part of the reason, nullptr when the word is fine
    };
    for (const Case& c : std::vector<Case>{
             {"ប័ណ្ណសំគាល់ខ្លួន", "old spelling សំគាល់ of សម្គាល់"},
             {"ចំរៀង", "old spelling ចំរៀង of ចម្រៀង"},
             {"សម្គាល់", nullptr},
             {"ជំនួយ", nullptr},  // no ជម្នួយ in the lists
             {"ដើមទំពាំងបាយជូ", "ទំពាំងបាយជូ looks like a misspelling of ទំពាំងបាយជូរ"},
             {"បំពាក់គ្រឿងសង្ហារឹម", "គ្រឿងសង្ហារឹម looks like a misspelling of គ្រឿងសង្ហារិម"},
             {"ដើមទំពាំងបាយជូរ", nullptr},
             // A doublet: ដឹង|សុខ is one letter from ដឹងមុខ, which saves one piece only.
             {"ដឹងទុក្ខដឹងសុខ", nullptr},
             // បញ្ឈរ is no listed word but one letter from បញ្ជរ: a word the lists lack.
             {"អង្គុយបញ្ឈរជង្គង់", nullptr},
             // The agreed list is the standard: its words are checked for old forms only.
             {"ទំពាំងបាយជូរ", nullptr},
         }) {
        const auto fault = spelling.Fault(c.word);
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.word << ": " << *fault;
        } else {
            ASSERT_TRUE(fault) << c.word;
            EXPECT_NE(fault->find(c.fault), std::string::npos) << c.word << ": " << *fault;
        }
    }

    // ជំងឺ is the standard spelling though ជម្ងឺ is listed too: the reviewed list keeps it and
    // its compounds, and only it.
    const KhmerSpellingCheck kept({"ជំងឺ", "ជម្ងឺ", "ចំរៀង", "ចម្រៀង", "មហារីក"}, {"ជំងឺមហារីក"}, {"ជំងឺ"});
    EXPECT_FALSE(kept.Fault("ជំងឺ"));
    EXPECT_FALSE(kept.Fault("ជំងឺមហារីក"));
    EXPECT_TRUE(kept.Fault("ចំរៀង"));
}

}  // namespace
