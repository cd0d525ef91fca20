// Limon legacy Khmer text to Unicode and back.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"

using namespace platform::text;

namespace {

struct Pair {
    const char* legacy;
    const char* unicode;
    // A hand-typed alternative spelling: it reads correctly, but a writer produces the form
    // the font needs (suI, m:üag, RtÚv) instead.
    bool typedForm;
};

// Legacy strings taken from documents, typed text and other converters, with their readings.
const Pair PAIRS[] = {
    {"TYl)anBanmassMrab;kMritTI", "ទួលបានពានមាសសំរាប់កំរិតទី", false},
    {"BinÞú ", "ពិន្ទុ ", false},
    {"TTYl)anBanmassRmab;kRmitTI", "ទទួលបានពានមាសសម្រាប់កម្រិតទី", false},
    {"eRkam", "ក្រោម", false},
    {"RbeTs", "ប្រទេស", false},
    {"Exµr", "ខ្មែរ", false},
    {"éf¶", "ថ្ងៃ", false},
    {"esovePA", "សៀវភៅ", false},
    {"elI", "លើ", false},
    {"etO", "តឿ", false},
    {"cMeBaH", "ចំពោះ", false},
    {"eRbI", "ប្រើ", false},
    {"ERb", "ប្រែ", false},
    {"®sþI", "ស្ត្រី", false},
    {"kSRt", "ក្សត្រ", false},
    {"ke®Ba©óv", "កញ្ច្រៀវ", false},
    {"eRKÓg", "គ្រឿង", false},
    {")an", "បាន", false},
    {"b,a", "ប្បា", false},
    {"R)ak;", "ប្រាក់", false},
    {")aþ", "ប្តា", false},
    {"e)A:", "ប៉ៅ", false},
    {")a:r:asuIt", "ប៉ារ៉ាស៊ីត", false},
    {"bBa¢I", "បញ្ជី", false},
    {"bBaØa", "បញ្ញា", false},
    {"beBa©j", "បញ្ចេញ", false},
    {"beBaØI", "បញ្ញើ", false},
    {"Büa)al", "ព្យាបាល", false},
    {"´", "ខ្ញុំ", false},
    {"b£", "ឫ", false},
    {"b¤", "ឬ", false},
    {"B£", "ឭ", false},
    {"B¤", "ឮ", false},
    {"]u", "ឩ", false},
    {"]_", "ឳ", false},
    {"]‘", "ឨ", false},  // ] with TRIISAP: not ឧ with a stray sign
    {"suI", "ស៊ី", false},
    {"s‘I", "ស៊ី", true},
    {"buI", "ប៉ី", false},
    {"b‘Í", "ប៊ី", false},
    {"b‘å", "ប៊ឹ", false},  // the raised Y after TRIISAP, as for ី
    {"esuIb", "ស៊ើប", false},
    {"nMbu½g", "នំប៉័ង", false},
    {"nSúI", "ន្ស៊ី", false},
    {"júaM", "ញ៉ាំ", false},
    {"jum", "ញ៉ម", false},
    {"xñú", "ខ្នុ", false},
    {"RtÚ", "ត្រូ", false},
    {"BüÜ", "ព្យួ", false},
    {"LÚ", "ឡូ", false},
    {"G‘u¿", "អ៊ុំ", false},
    {"G‘¿", "អ៊ំ", false},
    {"kuM", "កុំ", false},
    {"karN_", "ការណ៍", false},
    {"ekrþ×", "កេរ្តិ៍", false},
    {"[", "ឱ្យ", false},
    {"Fm’", "ធម៌", false},
    {"0123456789", "០១២៣៤៥៦៧៨៩", false},
    {"b:uEnþ", "ប៉ុន្តែ", false},
    {"m:üag", "ម៉្យាង", false},
    {"mü:ag", "ម៉្យាង", true},
    {"R)arB§", "ប្រារព្ធ", false},
    {"B§d¾", "ឰដ៏", false},
    {"km<úCa", "កម្ពុជា", false},
    {"PñMeBj", "ភ្នំពេញ", false},
    {"XøaMg", "ឃ្លាំង", false},
    {"GaluymIjuÚm", "អាលុយមីញ៉ូម", false},
    {"Rkmrdæb,evNI", "ក្រមរដ្ឋប្បវេណី", false},
    {"RkmenH bBaØtþGMBIeKalkarN_TUeTA", "ក្រមនេះ បញ្ញត្តអំពីគោលការណ៍ទូទៅ", false},
    {"maRta 336>-", "មាត្រា ៣៣៦.-", false},
    {"sVIkarRtUvKña .", "ស្វីការត្រូវគ្នា ។", true},
    {"lk;eRKÓgGKÁisnI", "លក់គ្រឿងអគ្គិសនី", false},
    {"éf¶ExqñaMkMeNIt", "ថ្ងៃខែឆ្នាំកំណើត", false},
};

TEST(LegacyKhmerTest, ReadsEveryKnownPair) {
    for (const Pair& p : PAIRS) EXPECT_EQ(LegacyKhmerToUnicode(p.legacy), p.unicode) << p.legacy;
}

TEST(LegacyKhmerTest, WritesEveryKnownPairWithTheFontsGlyphVariants) {
    int typed = 0;
    for (const Pair& p : PAIRS) {
        if (p.typedForm) {
            ++typed;
            EXPECT_NE(UnicodeToLegacyKhmer(p.unicode), p.legacy) << p.unicode;
            EXPECT_EQ(LegacyKhmerToUnicode(UnicodeToLegacyKhmer(p.unicode)), p.unicode)
                << p.unicode;
            continue;
        }
        EXPECT_EQ(UnicodeToLegacyKhmer(p.unicode), p.legacy) << p.unicode;
    }
    EXPECT_EQ(typed, 3);
    EXPECT_EQ(UnicodeToLegacyKhmer("ស៊ី"), "suI");
    EXPECT_EQ(UnicodeToLegacyKhmer("ម៉្យាង"), "m:üag");
    EXPECT_EQ(UnicodeToLegacyKhmer("ត្រូវ"), "RtÚv");
}

TEST(LegacyKhmerTest, TheGamesFixedTextsShowAsKhmerWithKhmerDigits) {
    EXPECT_EQ(LegacyKhmerToUnicode("TYl)anBanmassMrab;kMritTI"), "ទួលបានពានមាសសំរាប់កំរិតទី");
    EXPECT_EQ(LegacyKhmerToUnicode("BinÞú "), "ពិន្ទុ ");
    // The game appends numbers in ASCII digits; the font draws them as Khmer digits.
    EXPECT_EQ(LegacyKhmerToUnicode("TYl)anBanmassMrab;kMritTI12"), "ទួលបានពានមាសសំរាប់កំរិតទី១២");
    EXPECT_EQ(LegacyKhmerToUnicode("BinÞú 2024"), "ពិន្ទុ ២០២៤");
}

TEST(LegacyKhmerTest, PunctuationAndDigitsBothWays) {
    struct Case {
        const char* legacy;
        const char* unicode;
    };
    // Read and written alike.
    for (const Case& c : std::vector<Case>{
             {"k ³", "ក ៖"},
             {"k³", "កៈ"},
             {"k.", "ក។"},
             {"k²", "កៗ"},
             {"1¹", "១៛"},
             {"!@#$%^&*(", "123456789"},
             {"/>¡¬¦°¼÷", ",.!()%/+"},
             {"{k}", "“ក”"},
             {"k -=", "ក -="},
         }) {
        EXPECT_EQ(LegacyKhmerToUnicode(c.legacy), c.unicode) << c.legacy;
        EXPECT_EQ(UnicodeToLegacyKhmer(c.unicode), c.legacy) << c.unicode;
    }
    // Written only: Unicode has more characters than the font.
    EXPECT_EQ(UnicodeToLegacyKhmer("ក៕"), "k.");
    EXPECT_EQ(UnicodeToLegacyKhmer("«ក»"), "{k}");
    EXPECT_EQ(UnicodeToLegacyKhmer("ក៘"), "k.l.");
    EXPECT_EQ(UnicodeToLegacyKhmer("ក\u200Bខ\u200Cគ\u200D"), "kxK");
    // BEYYAL is read back as the three characters it is drawn with, which every font has.
    EXPECT_EQ(LegacyKhmerToUnicode(".l."), "។ល។");
    // Only at the start of a word is "B§" the independent vowel.
    EXPECT_EQ(LegacyKhmerToUnicode("k B§d¾"), "ក ឰដ៏");
    EXPECT_EQ(LegacyKhmerToUnicode("kB§"), "កព្ធ");
}

TEST(LegacyKhmerTest, ByteFormsOfTheTwoCharactersOutsideLatin1) {
    // Windows-1252 bytes 0x91/0x92, as read from a file and as mislabelled Latin-1.
    EXPECT_EQ(Windows1252ToUtf8("Fm\x92 s\x91I"), "Fm’ s‘I");
    EXPECT_EQ(LegacyKhmerToUnicode(Windows1252ToUtf8("Fm\x92")), "ធម៌");
    EXPECT_EQ(LegacyKhmerToUnicode("Fm\u0092 s\u0091I"), "ធម៌ ស៊ី");
    EXPECT_EQ(Windows1252ToUtf8("\x80\x81\xE9"), "€\u0081é");
    EXPECT_TRUE(IsValidUtf8("ក‘é"));
    EXPECT_FALSE(IsValidUtf8("Fm\x92"));
    EXPECT_FALSE(IsValidUtf8("\xE1\x9E"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // U+D800 and U+DFFF are surrogates
    EXPECT_FALSE(IsValidUtf8("\xED\xBF\xBF"));
    EXPECT_TRUE(IsValidUtf8("\xED\x9F\xBF\xEE\x80\x80"));  // U+D7FF, U+E000
}

TEST(LegacyKhmerTest, NormalisesSpellingsTheFontCannotTellApart) {
    struct Case {
        const char* typed;
        const char* normal;
    };
    for (const Case& c : std::vector<Case>{
             {"ម្ដាយ", "ម្តាយ"},
             {"ឲ្យ", "ឱ្យ"},
             {"ឲ\u200C្យ", "ឱ្យ"},
             {"ឲ", "ឲ"},
             {"ន្រ្ត", "ន្ត្រ"},
             {"ស្រ្តី", "ស្ត្រី"},
             {"ខែ្មរ", "ខ្មែរ"},
             {"ខ្មែរ", "ខ្មែរ"},
             {"បុ័ង", "ប៉័ង"},
             {"ម៉្យាង", "ម៉្យាង"},  // a subscript after a shifter stays
             {"ក\u200Bខ", "កខ"},
             // ឲ with a vowel or sign typed before its ្យ: the final form in one pass.
             {"ឲេ្យ", "ឱ្យេ"},
             {"ឲ៑្យ", "ឱ្យ៑"},
         }) {
        EXPECT_EQ(NormalizeKhmerSpelling(c.typed), c.normal) << c.typed;
        EXPECT_EQ(NormalizeKhmerSpelling(c.normal), c.normal) << c.typed;
        EXPECT_EQ(UnicodeToLegacyKhmer(c.typed), UnicodeToLegacyKhmer(c.normal)) << c.typed;
    }
    EXPECT_EQ(UnicodeToLegacyKhmer("ស្រ្តី"), "®sþI");
    EXPECT_EQ(UnicodeToLegacyKhmer("ខែ្មរ"), "Exµr");
}

TEST(LegacyKhmerTest, CharactersWithoutLimonMeaningPassThrough) {
    for (const char* text :
         {"\"", "'", "?", "~", "\u00A0", "\u00AD", "¨", "À", "ÿ", "€", "\u0085", "中", "😀"}) {
        EXPECT_EQ(LegacyKhmerToUnicode(text), text) << text;
        EXPECT_EQ(LegacyKhmerToUnicode(std::string("k") + text + "k"),
                  std::string("ក") + text + "ក")
            << text;
    }
    // Latin letters and Latin zero have no Limon form; they are left for the caller to see.
    EXPECT_EQ(UnicodeToLegacyKhmer("ok0"), "ok0");
    EXPECT_EQ(UnicodeToLegacyKhmer("中😀"), "中😀");
}

TEST(LegacyKhmerTest, LoneMarksAndStrayPiecesAreKept) {
    // Limon: marks with no letter before them still come out, in Unicode order.
    EXPECT_EQ(LegacyKhmerToUnicode("a"), "ា");
    EXPECT_EQ(LegacyKhmerToUnicode("e"), "េ");
    EXPECT_EQ(LegacyKhmerToUnicode("R"), "្រ");
    EXPECT_EQ(LegacyKhmerToUnicode("u:"), "៉ុ");
    EXPECT_EQ(LegacyKhmerToUnicode("ek e"), "កេ េ");
    // Unicode: stray subscripts and marks become their own glyphs.
    EXPECT_EQ(UnicodeToLegacyKhmer("្ក"), "á");
    EXPECT_EQ(UnicodeToLegacyKhmer("ើ"), "eI");
    EXPECT_EQ(UnicodeToLegacyKhmer("ំ៉"), "M:");
    EXPECT_EQ(UnicodeToLegacyKhmer("ក្"), "k\u17D2");
    EXPECT_EQ(UnicodeToLegacyKhmer("ក្ខ្គ្ឃ"), "kçÁÇ") << "a third subscript is written in place";
}

// Reads a word list of the tools' source data (tools/data/); empty when it cannot be read.
std::vector<std::string> ReadWords(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELUNOR_SOURCE_DATA_DIR) / name);
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) words.push_back(line);
    return words;
}

TEST(LegacyKhmerTest, EveryListedWordSurvivesTheTripToLimonAndBack) {
    // Two entries are themselves misspellings that Limon draws like another word.
    const std::map<std::string, std::string> knownExceptions = {
        // A bad conversion of ឰដ៏…: "B§" at the start of a word is the independent vowel.
        {"ព្ធដ៏កាលនោះ", "ឰដ៏កាលនោះ"},
        // ញ with subscript NO is drawn PO + subscript + AA-tail, which reads as ព្នា.
        {"ចតុកោណញ្នយកែង", "ចតុកោណព្នាយកែង"},
    };
    std::size_t checked = 0;
    for (const char* list : {"khmer-words.txt", "khmer-words-long.txt"}) {
        std::vector<std::string> words = ReadWords(list);
        ASSERT_FALSE(words.empty()) << "cannot read " << list;
        for (const std::string& word : words) {
            std::string back = LegacyKhmerToUnicode(UnicodeToLegacyKhmer(word));
            auto known = knownExceptions.find(word);
            if (known != knownExceptions.end()) {
                EXPECT_EQ(back, known->second) << word;
            } else {
                EXPECT_EQ(back, NormalizeKhmerSpelling(word))
                    << word << " as " << UnicodeToLegacyKhmer(word);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 11944u + 1999u);
}

// Each syllable of the reading says which Limon characters it was made from: a piece of a word
// read in its place, not on its own.
TEST(LegacyKhmerTest, EachSyllableKnowsTheLimonCharactersItCameFrom) {
    struct Case {
        const char* legacy;
        std::vector<std::pair<std::string, std::string>> parts;  // Limon characters, Unicode
    };
    for (const Case& c : std::vector<Case>{
             // Inside a word "B§" is ព្ធ; read alone it would be ឰ.
             {"R)arB§", {{"R)a", "ប្រា"}, {"r", "រ"}, {"B§", "ព្ធ"}}},
             // The split NYO under a lead vowel: the "a" belongs to the letter.
             {"beBa©j", {{"b", "ប"}, {"eBa©", "ញ្ចេ"}, {"j", "ញ"}}},
             {"ke®Ba©óv", {{"k", "ក"}, {"e®Ba©ó", "ញ្ច្រៀ"}, {"v", "វ"}}},
             {"esovePA", {{"eso", "សៀ"}, {"v", "វ"}, {"ePA", "ភៅ"}}},
             {"kSRt", {{"kS", "ក្ស"}, {"Rt", "ត្រ"}}},
             // Characters outside syllables are parts of their own.
             {"k ³1", {{"k", "ក"}, {" ", " "}, {"³", "៖"}, {"1", "១"}}},
             {"", {}},
         }) {
        const std::u32string legacy = DecodeUtf8(c.legacy);
        std::vector<std::pair<std::string, std::string>> parts;
        for (const LegacyKhmerPart& part : LegacyKhmerToUnicodeParts(c.legacy))
            parts.emplace_back(EncodeUtf8(legacy.substr(part.legacyFirst, part.legacyCount)),
                               part.unicode);
        EXPECT_EQ(parts, c.parts) << c.legacy;
    }
}

// Random input of three kinds: raw bytes, Limon characters and Khmer code points, each mixed
// with a few characters from elsewhere. The same seed every run, so a failure repeats.
TEST(LegacyKhmerTest, GarbageNeverCrashesOrLoops) {
    std::mt19937 random(20240611);
    std::u32string limon =
        U" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()[]{};:,.<>/|\\"
        U"_+=-`~'\"?‘’¡¢£¤¥¦§¨©«¬®°²³´µ¶¹»¼½¾¿ÁÄÅÆÇÉÍÐÑÓÖ×ØÚÜÞßáäåæçéíðñóöøúüþ\u0091\u0092";
    std::u32string khmer;
    for (char32_t c = 0x1780; c <= 0x17FF; ++c) khmer.push_back(c);
    khmer += U"\u200B\u200C\u200D \u00AB\u00BB1a";
    auto pick = [&random](const std::u32string& from, std::size_t length) {
        std::u32string s;
        for (std::size_t k = 0; k < length; ++k) s.push_back(from[random() % from.size()]);
        return EncodeUtf8(s);
    };
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = random() % 24;
        std::string bytes;
        for (std::size_t k = 0; k < length; ++k)
            bytes.push_back(static_cast<char>(random() & 0xFF));
        for (const std::string& input : {bytes, pick(limon, length), pick(khmer, length)}) {
            std::string unicode = LegacyKhmerToUnicode(input);
            std::string legacy = UnicodeToLegacyKhmer(input);
            std::string normal = NormalizeKhmerSpelling(input);
            ASSERT_TRUE(IsValidUtf8(unicode) && IsValidUtf8(legacy) && IsValidUtf8(normal));
            // Every character comes out as a handful at most: nothing grows without bound.
            const std::size_t limit = 8 * input.size() + 8;
            ASSERT_LE(unicode.size(), limit);
            ASSERT_LE(legacy.size(), limit);
            ASSERT_EQ(NormalizeKhmerSpelling(normal), normal)
                << "normalising twice changes nothing";
            LegacyKhmerToUnicode(legacy);
            UnicodeToLegacyKhmer(unicode);
            // The parts follow each other over the whole input and join to the reading.
            std::size_t next = 0;
            std::string joined;
            for (const LegacyKhmerPart& part : LegacyKhmerToUnicodeParts(input)) {
                ASSERT_EQ(part.legacyFirst, next);
                ASSERT_GT(part.legacyCount, 0u);
                next += part.legacyCount;
                joined += part.unicode;
            }
            ASSERT_EQ(next, DecodeUtf8(input).size());
            ASSERT_EQ(joined, unicode);
        }
    }
}

}  // namespace
