// Moving the pre-base vowels of Unicode Khmer in front of their letter.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/vowel_reordering.h"
#include "tools/word_provider.h"

using namespace Velunor::Tools;

namespace {

struct Case {
    const char* input;
    const char* vlnWords;
    const char* wordProvider;
    const char* why;
};

TEST(VowelReorderingTest, MovesPreBaseVowelsInBothFlavours) {
    for (const Case& c : std::vector<Case>{
             {"កេ", "េក", "េក", "letter, vowel"},
             {"ក៊េ", "េក៊", "កេ៊", "a register sign: moved with the letter, or left behind"},
             {"ក៉ែ", "ែក៉", "កែ៉", "the other register sign"},
             {"កេខែ", "េកែខ", "េកែខ", "two syllables"},
             {"េក", "េក", "េក", "a vowel first has nothing to pass"},
             {"៊េ", "៊េ", "េ៊", "nothing before the sign to move past"},
             {"ក្ខេ", "ក្េខ", "ក្េខ", "only past the last character, not the whole cluster"},
             {"ខៃ", "ៃខ", "ៃខ", "AI"},
             {"កោ", "កោ", "កោ", "the split vowel stays"},
             {"abc", "abc", "abc", "nothing to move"},
             {"", "", "", "empty"},
         }) {
        EXPECT_EQ(CleanString(c.input, Flavour::VLNWords), c.vlnWords) << c.why;
        EXPECT_EQ(CleanString(c.input, Flavour::KRO_WordProvider), c.wordProvider) << c.why;
    }
}

TEST(VowelReorderingTest, OneVowelAtATimeAndTheOtherHelpers) {
    EXPECT_EQ(CleanString("កេខែ", VOWEL_SIGN_AE, Flavour::VLNWords), "កេែខ");
    // Each vowel moves one place: the walk goes on after a moved vowel, so two in a row do not
    // leapfrog each other.
    EXPECT_EQ(CleanString("bcaa", u'a', Flavour::KRO_WordProvider), "baac");
    EXPECT_EQ(CleanStringOa("កោេ"), "កោេ");
    EXPECT_EQ(ReplaceAt("កខគ", 1, u'ឃ'), "កឃគ");
    EXPECT_EQ(ReplaceAt("កខគ", 3, u'ឃ'), "កខគ") << "outside the text: unchanged";
    EXPECT_EQ(ReplaceAt("កខគ", -1, u'ឃ'), "កខគ");
    // A vowel moved between the halves of a surrogate pair cannot be written back as UTF-8.
    EXPECT_EQ(CleanString("😀េ", Flavour::KRO_WordProvider), "\uFFFDេ\uFFFD");
}

TEST(VowelReorderingTest, TheWordProviderMembersUseItsFlavour) {
    KRO_WordProvider provider;
    EXPECT_EQ(provider.CleanString("ក៊េ"), "កេ៊");
    EXPECT_EQ(provider.CleanString("ក៊េ", VOWEL_SIGN_E), "កេ៊");
    EXPECT_EQ(provider.CleanStringOa("កោ"), "កោ");
    EXPECT_EQ(provider.ReplaceAt("ab", 0, u'c'), "cb");
}

}  // namespace
