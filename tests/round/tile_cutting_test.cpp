// How words are cut into tile pieces, and the content authors' "pieces" tool.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/text/utf8.h"
#include "round/pieces_tool.h"
#include "round/tile_cutting.h"
#include "test_support.h"

using Velunor::CutWord;
using Pieces = std::vector<std::string>;

namespace {

// A handful of base letters, as the "characters" table lists them (one per line).
const std::vector<std::string> BASE = {"k", "m", "n", "s", "v", "P", "f",
                                       "C", "g", "b", "l", "r", "T"};

struct CutCase {
    const char* what;
    const char* word;
    Pieces pieces;
};

TEST(TileCuttingTest, KhmerPiecesFollowTheFontsGlyphs) {
    const std::vector<CutCase> cases = {
        {"letters alone", "kmn", {"k", "m", "n"}},
        {"a letter takes the marks after it", "k\u00DCa", {"k\u00DCa"}},
        {"marks go to the letter before them", "km<\u00FACa", {"k", "m<\u00FA", "Ca"}},
        {"lead vowel, letter, ending", "eka", {"eka"}},
        {"an ending sign after the ending joins", "ekaH", {"ekaH"}},
        {"\":\" is an ending sign too", "eka:n", {"eka:", "n"}},
        {"ending found: no marks after it", "ekaM", {"eka", "M"}},
        {"the scan stops at the second letter", "ekna", {"ek", "na"}},
        {"lead vowel and subscript RO take the letter", "eRkM", {"eRkM"}},
        {"lead vowel, RO, letter, ending", "eRkam", {"eRka", "m"}},
        {"RO as a lead sign takes the letter and its marks", "Rku", {"Rku"}},
        {"short BA takes the next character", ")an", {")a", "n"}},
        {"a lead vowel without ending takes the letter and its marks",
         "\u00E9f\u00B6",
         {"\u00E9f\u00B6"}},
        {"two lead vowels in a word", "esovePA", {"eso", "v", "ePA"}},
        {"last character a lead vowel", "ke", {"k", "e"}},
        {"last character a lead sign", "kR", {"k", "R"}},
        {"ending six characters ahead joins", "e11111a", {"e11111a"}},
        {"ending seven characters ahead does not", "e111111a", {"e1", "1", "1", "1", "1", "1a"}},
        {"one character", "k", {"k"}},
        {"empty word", "", {}},
        {"characters beyond Latin-1", "k\u2018a", {"k\u2018a"}},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(CutWord(c.word, true, BASE), c.pieces) << c.what << ": " << c.word;
        std::string joined;
        for (const std::string& p : CutWord(c.word, true, BASE)) joined += p;
        EXPECT_EQ(joined, c.word) << c.what;
    }
}

// The font's variant glyphs belong to the class of the glyph they are a form of; the split NYO
// under a lead vowel is part of its letter. Cut with the shipped "characters" table.
TEST(TileCuttingTest, VariantGlyphsJoinTheClassOfTheGlyphTheyVary) {
    const auto table =
        platform::ReadFileText(std::string(VELUNOR_SOURCE_RESOURCE_DIR) + "/characters.txt");
    ASSERT_TRUE(table);
    const std::vector<std::string> letters = platform::text::SplitLines(*table);
    const std::vector<CutCase> cases = {
        {"ROBAT ’ is an attached mark (ធម៌)", "Fm’", {"F", "m’"}},
        {"ROBAT inside a word (ព័ត៌មាន)", "B½t’man", {"B½", "t’", "ma", "n"}},
        {"raised NIKAHIT ¿ after a shifter (អ៊ុំ)", "G‘u¿", {"G‘u¿"}},
        {"raised NIKAHIT without a vowel (អ៊ំ)", "G‘¿", {"G‘¿"}},
        {"raised I í (ប៊ិក)", "b‘ík", {"b‘í", "k"}},
        {"raised II Í (ប៊ី)", "b‘Í", {"b‘Í"}},
        {"raised Y å", "b‘åk", {"b‘å", "k"}},
        {"raised YY Å", "b‘Åk", {"b‘Å", "k"}},
        {"raised II in ើ on ប៊ (ប៊ើ)", "eb‘Ík", {"eb‘Í", "k"}},
        {"I + TOANDAKHIAT × (កេរ្តិ៍)", "ekrþ×", {"ek", "rþ×"}},
        {"large COENG NYO Ø (បញ្ញា)", "bBaØa", {"b", "BaØa"}},
        {"short Ó ends ឿ (គ្រឿង)", "eRKÓg", {"eRKÓ", "g"}},
        {"short ó ends ៀ (ចម្រៀង)", "ceRmóg", {"c", "eRmó", "g"}},
        {"short ó takes an ending sign after it", "eRmóH", {"eRmóH"}},
        {"short ó out of a lead vowel's reach is a mark", "kó", {"kó"}},
        {"tall COENG RO ® leads its letter (ស្ត្រី)", "®sþI", {"®sþI"}},
        {"tall COENG RO after a syllable (សាស្ត្រ)", "sa®sþ", {"sa", "®sþ"}},
        {"lead vowel, ® and letter without ending", "e®sþk", {"e®sþ", "k"}},
        {"split NYO under a lead vowel (បញ្ចេញ)", "beBa©j", {"b", "eBa©", "j"}},
        {"split NYO, then a second letter (សញ្ចេតនា)", "seBa©tna", {"s", "eBa©", "t", "na"}},
        {"split NYO with the ending sign of េះ (បញ្ឆេះ)", "beBaäH", {"b", "eBaäH"}},
        {"split NYO before the large Ø under a lead vowel (បញ្ញើ)", "beBaØI", {"b", "eBaØI"}},
        {"split NYO, tall RO and short ó (កញ្ច្រៀវ)", "ke®Ba©óv", {"k", "e®Ba©ó", "v"}},
        {"PO + AA stays the ending of ោ (ចំពោះ)", "cMeBaH", {"cM", "eBaH"}},
        {"PO, its own subscript, then the ending (ព្យោ)", "eB\u00FCak", {"eB\u00FCa", "k"}},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(CutWord(c.word, true, letters), c.pieces) << c.what << ": " << c.word;
}

TEST(TileCuttingTest, EveryAttachedMarkJoinsTheLetterBeforeItAndNothingElseDoes) {
    // The font's 53 attached marks. A mark left out would give a tile with a broken glyph, a
    // character wrongly listed would glue two tiles together.
    const std::u32string marks =
        U"+,:;<HIJMSUVWY_aiuw¢£¤¥§©³µ¶½¾"
        U"ÁÄÆÇÐÑÖÚÜÞßáäæ"
        U"çðñöøúüþ‘";
    ASSERT_EQ(marks.size(), 53u);
    // Every character of the font's range, and the quote marks beyond it.
    std::u32string all;
    for (char32_t c = 0x21; c <= 0xFF; ++c) all.push_back(c);
    all += U"‘’“”";
    // The font's variant forms of those marks (raised, large, short) attach the same way.
    const std::u32string variants = U"’¿íÍåÅ×ØÓó";
    const std::u32string leads = U"eéER®)";  // these take the character after them instead
    for (char32_t c : all) {
        if (leads.find(c) != std::u32string::npos) continue;
        std::string mark = platform::text::EncodeUtf8(std::u32string(1, c));
        bool attached =
            marks.find(c) != std::u32string::npos || variants.find(c) != std::u32string::npos;
        Pieces expected = attached ? Pieces{"k" + mark, "m"} : Pieces{"k", mark, "m"};
        EXPECT_EQ(CutWord("k" + mark + "m", true, BASE), expected)
            << "U+" << std::hex << static_cast<unsigned>(c);
        // Marks also follow one another: a letter takes all of them.
        if (attached) {
            EXPECT_EQ(CutWord("k" + mark + mark, true, BASE), (Pieces{"k" + mark + mark}));
        }
    }
}

TEST(TileCuttingTest, EnglishHasOnePiecePerCharacter) {
    EXPECT_EQ(CutWord("CAT", false, BASE), (Pieces{"C", "A", "T"}));
    // Khmer rules never apply in the English game.
    EXPECT_EQ(CutWord("EKA", false, BASE), (Pieces{"E", "K", "A"}));
    EXPECT_EQ(CutWord("", false, BASE), Pieces{});
}

TEST(TileCuttingTest, BaseLetterTableEntriesMustBeSingleCharacters) {
    // A table written with CR LF line ends lists "k\r", which is no letter: the scan then passes
    // "k" and "n" without counting them and reaches the ending.
    EXPECT_EQ(CutWord("ekna", true, {"k\r", "n\r"}), (Pieces{"ekna"}));
    EXPECT_EQ(CutWord("ekna", true, {"k", "n"}), (Pieces{"ek", "na"}));
    EXPECT_EQ(CutWord("ekna", true, {"kn", ""}), (Pieces{"ekna"}));
}

TEST(TileCuttingTest, InvalidBytesAreCharactersOfTheirOwn) {
    // A stray byte decodes as U+FFFD: one piece, never a crash or a split sequence.
    Pieces pieces = CutWord("k\xFFm", true, BASE);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "k");
    EXPECT_EQ(pieces[2], "m");
}

class PiecesToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetDataPath(data.File("res"));
        ASSERT_TRUE(
            platform::WriteFileAtomic(data.File("res/characters.txt"), "k\nm\nn\nv\nP\ns\n"));
    }
    int Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        out.str("");
        err.str("");
        return Velunor::RunPiecesTool(args, in, out, err);
    }
    testing_support::TempDataFolder data;
    std::ostringstream out, err;
};

TEST_F(PiecesToolTest, PrintsPiecesOfArgumentsOrInputLines) {
    EXPECT_EQ(Run({"--km", "esovePA", "k m"}), 0);
    EXPECT_EQ(out.str(), "eso\tv\tePA\nk\tm\n");  // white space goes, as the level loader drops it
    EXPECT_EQ(Run({"--en"}, "cat \r\n\ndog\n"), 0);
    EXPECT_EQ(out.str(), "C\tA\tT\n\nD\tO\tG\n");  // trimmed, upper-cased; empty line kept
}

TEST_F(PiecesToolTest, UnicodePrintsEachTileWithItsSliceOfTheWord) {
    EXPECT_EQ(Run({"--km", "--unicode", "ext\u00FE", "esovePA"}), 0);
    EXPECT_EQ(out.str(),
              "[[\"ex\",\"ខេ\"],[\"t\u00FE\",\"ត្ត\"]]\n"
              "[[\"eso\",\"សៀ\"],[\"v\",\"វ\"],[\"ePA\",\"ភៅ\"]]\n");
    // "ekaM" cuts into "eka" and "M", one syllable (កោំ) apart: no slice, the reason on stderr.
    EXPECT_EQ(Run({"--km", "--unicode"}, "ekaM\nkm\n"), 1);
    EXPECT_EQ(out.str(), "[[\"eka\",null],[\"M\",null]]\n[[\"k\",\"ក\"],[\"m\",\"ម\"]]\n");
    EXPECT_NE(err.str().find("ekaM: the boundary between the tiles \"eka\" and \"M\" falls inside "
                             "the syllable កោំ"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(Run({"--en", "--unicode", "cat"}), 2);
}

TEST_F(PiecesToolTest, RejectsBadUsageAndMissingTable) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"esovePA"}), 2);
    EXPECT_NE(err.str().find("usage"), std::string::npos);
    platform::SetDataPath(data.File("nothing-here"));
    EXPECT_EQ(Run({"--km", "kmn"}), 1);
    EXPECT_NE(err.str().find("characters"), std::string::npos);
    EXPECT_EQ(Run({"--en", "cat"}), 0);  // English needs no table
}

}  // namespace
