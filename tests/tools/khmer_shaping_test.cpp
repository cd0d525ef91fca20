// The shaping check: every Khmer word and tile the game ships shapes cleanly in the fonts the
// window draws with, and the tiles side by side are the word's glyphs.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/store/file_io.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"
#include "tools/khmer_shaping.h"

using Velunor::Tools::KhmerShaper;

namespace {

std::string Resource(const std::string& name) {
    return platform::ReadFileText(std::string(VELUNOR_SOURCE_RESOURCE_DIR) + "/" + name)
        .value_or("");
}

TEST(KhmerShapingTest, FindsDottedCirclesMissingGlyphsAndTilesThatAreNotTheWord) {
    std::string error;
    const auto shaper = KhmerShaper::Load(KhmerShaper::DefaultFonts(), &error);
    ASSERT_TRUE(shaper) << error;
    struct Case {
        const char* what;
        std::string word;
        std::vector<std::string> tiles;
        const char* fault;  // part of the reason, or nullptr when it shapes cleanly
    };
    for (const Case& c : std::vector<Case>{
             {"a word and its syllables", "ភ្នំពេញ", {"ភ្នំ", "ពេញ"}, nullptr},
             {"Latin letters and digits are in the font too", "A1", {"A", "1"}, nullptr},
             {"a subscript alone has no letter", "ខេត្ត", {"ខេ", "ត", "្ត"}, "dotted circle"},
             {"a mark that starts the word", "ំក", {"ំក"}, "dotted circle"},
             {"a character the font has not", "ក\u0D05", {"ក", "\u0D05"}, "missing glyph"},
             {"a tile read on its own", "ប្រារព្ធ", {"ប្រា", "រ", "ឰ"}, "other glyphs"},
         }) {
        auto fault = shaper->Check(c.word, c.tiles);
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.what << ": " << *fault;
        } else {
            ASSERT_TRUE(fault) << c.what;
            EXPECT_NE(fault->find(c.fault), std::string::npos) << c.what << ": " << *fault;
        }
    }
}

TEST(KhmerShapingTest, AFontThatCannotBeReadIsRefusedWithItsName) {
    std::string error;
    EXPECT_FALSE(KhmerShaper::Load({"no-such-font.ttf"}, &error));
    EXPECT_NE(error.find("no-such-font.ttf"), std::string::npos) << error;
    EXPECT_FALSE(KhmerShaper::Load({}, &error));
    EXPECT_NE(error.find("fonts-khmeros"), std::string::npos) << error;
}

// Every shipped word shaped whole and every shipped tile (its slice of the word's Unicode)
// shaped alone: no dotted circle, no missing glyph, and the tiles' glyphs are the word's.
TEST(KhmerShapingTest, EveryShippedWordAndTileShapesCleanly) {
    std::string error;
    const auto shaper = KhmerShaper::Load(KhmerShaper::DefaultFonts(), &error);
    ASSERT_TRUE(shaper) << error;
    ASSERT_EQ(KhmerShaper::DefaultFonts().size(), 2u) << "Khmer OS and Khmer OS System";
    auto json = nlohmann::json::parse(Resource("level-data.json"), nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    const Velunor::PieceCutter cutter(platform::text::SplitLines(Resource("characters.txt")));
    std::size_t words = 0;
    for (const auto& level : json.at("levels")) {
        for (const std::string& word : level.at("words").get<std::vector<std::string>>()) {
            const std::vector<std::string> pieces = cutter.Cut(word, true);
            std::string why;
            auto tiles = Velunor::PiecesUnicode(word, pieces, &why);
            ASSERT_TRUE(tiles) << word << ": " << why;
            const std::string unicode = platform::text::LegacyKhmerToUnicode(word);
            auto fault = shaper->Check(unicode, *tiles);
            EXPECT_FALSE(fault) << word << ": " << *fault;
            ++words;
        }
    }
    EXPECT_GT(words, 500u);
}

}  // namespace
