// UTF-8 helpers that the text measure and the word loaders stand on.

#include <gtest/gtest.h>

#include "platform/text/utf8.h"

using namespace platform::text;

TEST(Utf8Test, BadBytesBecomeReplacementCharactersOneEach) {
    EXPECT_EQ(DecodeUtf8("a\xC3"), (std::u32string{U'a', 0xFFFD}));
    EXPECT_EQ(DecodeUtf8("\xE1\x9E"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(DecodeUtf8("\xC0\x80"), (std::u32string{0xFFFD, 0xFFFD})) << "overlong NUL";
    // The surrogates U+D800 to U+DFFF are no characters; U+D7FF and U+E000 around them are.
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD})) << "U+D800";
    EXPECT_EQ(DecodeUtf8("\xED\xBF\xBF"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD})) << "U+DFFF";
    EXPECT_EQ(DecodeUtf8("\xED\x9F\xBF\xEE\x80\x80"), (std::u32string{0xD7FF, 0xE000}));
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("ក‘é")), "ក‘é");
}

TEST(Utf8Test, LengthsAreCountedInUtf16Units) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("kក"), 2u);
    EXPECT_EQ(Utf16Length("😀"), 2u);  // outside the BMP: a surrogate pair
    EXPECT_EQ(ToUtf16("😀"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Utf8Test, LinesTrimAndCase) {
    EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitLines("a\r\nb\n"), (std::vector<std::string>{"a\r", "b", ""}));
    EXPECT_EQ(Trim("\u00A0 cat\t\u3000"), "cat");
    EXPECT_EQ(Trim(" \u200B "), "\u200B") << "ZWSP is not white space for trimming";
    EXPECT_EQ(ToUpperInvariant("straße cat"), "STRAßE CAT");
}

TEST(Utf8Test, LowerCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerInvariant("Straße CAT-9 ÀB"), "straße cat-9 Àb");
}
