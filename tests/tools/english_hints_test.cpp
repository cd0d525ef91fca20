// The pieces of the English dictionary build on small inputs: the WordNet reader and its
// refusals, gloss trimming, the hint rules, the reviewed-sense file and the sense choice, the rules
// of levels over a list in play order and which SCOWL lists are read.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/english_dictionary.h"
#include "tools/english_hints.h"
#include "tools/english_tool_commands.h"
#include "tools/word_frequency.h"
#include "tools/wordnet.h"

namespace Velunor::Tools {
namespace {

// A tiny WordNet: "angry" linked to "anger" by a derivational pointer, a "power" sense whose
// examples (not its definition) name a weapon, a physics sense, a region sense, a sense whose
// definition is on a left-out topic, and a capitalised name.
WordNetTexts TinyWordNet() {
    // The strings are tied together by synset offsets: an index.sense line gives a key, an offset,
    // a sense number and a tag count, and a pointer names its target by offset. Change an offset
    // in one string and the lines that name it must follow, since Parse refuses a sense that
    // points to no synset.
    WordNetTexts t;
    // The first line starts with spaces, as WordNet's licence lines do, and holds no synset.
    // United_Kingdom and physics have no index.sense line: they are here as targets of the ";r"
    // and ";c" pointers.
    t.dataNoun =
        "  1 This is the licence header\n"
        "00000100 26 n 01 anger 0 001 + 00000500 a 0101 | a strong feeling of displeasure\n"
        "00000200 26 n 01 power 0 000 | possession of controlling influence; \"the gun gave "
        "him power\"\n"
        "00000300 26 n 01 power 0 001 ;c 00000600 n 0000 | the rate of doing work\n"
        "00000400 26 n 01 lift 0 001 ;r 00000700 n 0000 | a device that carries people between "
        "floors\n"
        "00000600 26 n 01 physics 0 000 | the science of matter and energy\n"
        "00000700 26 n 01 United_Kingdom 0 000 | a country in western Europe\n"
        "00000800 26 n 01 Bank 0 000 | a family name\n"
        "00000900 26 n 01 bank 0 000 | a place where you can keep money safely\n"
        "00001000 26 n 01 bank 0 000 | a place where a gun is kept\n";
    // This pointer mirrors the one from "anger" at offset 100, so the derivational link can be
    // followed from either end.
    t.dataAdj =
        "00000500 00 a 01 angry 0 001 + 00000100 n 0101 | feeling or showing anger; \"angry "
        "words\"\n";
    // The digit after "%" is the part of speech, 1 for a noun and 3 for an adjective. The third
    // field, not the order of lines, numbers the senses: the first "bank" line is sense 3, at
    // offset 800, and sense 1 is at offset 900.
    t.senseIndex =
        "anger%1:12:00:: 00000100 1 10\n"
        "angry%3:00:00:: 00000500 1 17\n"
        "power%1:07:00:: 00000200 1 62\n"
        "power%1:19:00:: 00000300 2 13\n"
        "lift%1:06:00:: 00000400 1 3\n"
        "bank%1:18:00:: 00000800 3 0\n"
        "bank%1:06:00:: 00000900 1 20\n"
        "bank%1:06:01:: 00001000 2 2\n";
    t.excNoun = "";
    // An exception line is the inflected form and then its base form.
    t.excVerb = "spoke speak\nchosen choose\n";
    t.excAdj = "angrier angry\n";
    return t;
}

// Builds a fresh lexicon on each call, so a test may replace its frequencies, excluded words or
// sizes without touching another test. The words of the glosses get SCOWL size 10, which keeps
// rarity from being the reason a hint fails.
EnglishLexicon TinyLexicon() {
    std::string error;
    auto wn = WordNet::Parse(TinyWordNet(), &error);
    // ASSERT_TRUE cannot be used here: it leaves the function with a plain return, and this one
    // has to return a lexicon.
    EXPECT_TRUE(wn) << error;
    EnglishLexicon lexicon;
    lexicon.wordnet = std::make_shared<const WordNet>(std::move(*wn));
    for (const char* w : {"feeling", "showing", "strong", "place", "keep", "money", "safely",
                          "possession", "controlling", "influence", "device", "carries", "people",
                          "floors", "rate", "doing", "work"})
        lexicon.scowlSize[w] = 10;
    // One frequency for all words means that no hint word is rarer than its answer. Tests about
    // rarity put their own function here.
    lexicon.log10p = [](const std::string&) { return -4.0; };
    return lexicon;
}

TEST(WordNetTest, ReadsSynsetsSensesPointersAndExceptions) {
    EnglishLexicon lexicon = TinyLexicon();
    const WordNet& wn = *lexicon.wordnet;
    const WordSense* angry = wn.Sense("angry", 'a', 1);
    // The lines below dereference the sense, so a null one has to end the test here.
    ASSERT_NE(angry, nullptr);
    EXPECT_EQ(angry->tagCount, 17);
    // A sense holds the offset of its synset, and Find takes the part of speech with it, since
    // offsets are separate in each data file. The gloss is kept whole, examples included; trimming
    // is left to HintFromGloss.
    EXPECT_EQ(wn.Find('a', angry->offset)->gloss, "feeling or showing anger; \"angry words\"");
    EXPECT_EQ(wn.Relatives("angry"), std::set<std::string>{"anger"});
    EXPECT_EQ(wn.Relatives("anger"), std::set<std::string>{"angry"});
    EXPECT_TRUE(wn.BaseForms("angrier").count("angry"));
    // The base form comes from the verb exceptions alone: "speak" has no synset in this WordNet.
    EXPECT_TRUE(wn.BaseForms("spoke").count("speak"));
    // The offset written "00000300" is looked up as the number 300. Its ";c" pointer leads to
    // offset 600, whose word is "physics".
    EXPECT_EQ(wn.Domains(*wn.Find('n', 300), ";c"), std::set<std::string>{"physics"});
    // "angry" has one sense, and asking for a second gives null instead of the nearest one.
    EXPECT_EQ(wn.Sense("angry", 'a', 2), nullptr);
}

TEST(WordNetTest, MalformedFilesAreRefusedWithFileAndLine) {
    struct Case {
        const char* what;
        // A pointer to member chooses which text of the WordNet the case replaces.
        std::string WordNetTexts::*file;
        std::string text;
        std::string expected;
    };
    // Counts in a line must agree with what follows them: "03" promises three words where one
    // stands, and "002" promises two pointers where one stands. In "01x1" the last field of the
    // pointer is not a hexadecimal number.
    const Case cases[] = {
        {"no gloss bar", &WordNetTexts::dataNoun, "00000100 26 n 01 anger 0 000 a feeling\n",
         "data.noun line 1: no \" | \""},
        {"short head", &WordNetTexts::dataVerb, "00000100 26 | a feeling\n",
         "data.verb line 1: the synset head"},
        {"missing words", &WordNetTexts::dataNoun, "00000100 26 n 03 anger 0 | a feeling\n",
         "fewer words"},
        {"missing pointers", &WordNetTexts::dataNoun,
         "00000100 26 n 01 anger 0 002 + 00000500 a 0101 | a feeling\n", "fewer pointers"},
        {"bad pointer", &WordNetTexts::dataNoun,
         "00000100 26 n 01 anger 0 001 + 00000500 a 01x1 | a feeling\n", "pointer 1 is malformed"},
        {"index fields", &WordNetTexts::senseIndex, "anger%1:12:00:: 00000100 1\n",
         "index.sense line 1: expected"},
        {"index key", &WordNetTexts::senseIndex, "anger 00000100 1 10\n", "no \"lemma%type\""},
        {"index type", &WordNetTexts::senseIndex, "anger%9:12:00:: 00000100 1 10\n",
         "unknown synset type"},
        {"dangling sense", &WordNetTexts::senseIndex, "anger%1:12:00:: 00009999 1 10\n",
         "points to no synset"},
        {"exception", &WordNetTexts::excVerb, "spoke\n", "verb.exc line 1"},
    };
    for (const Case& c : cases) {
        // Starting from the intact texts leaves one broken file per case. Replacing data.noun also
        // leaves index.sense pointing at missing synsets, so the expected messages require the
        // data file's own fault to be reported first.
        WordNetTexts texts = TinyWordNet();
        texts.*c.file = c.text;
        std::string error;
        EXPECT_FALSE(WordNet::Parse(texts, &error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(WordNet::Load("/nonexistent-wordnet-folder", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(EnglishHintsTest, GlossTrimming) {
    struct Case {
        const char* gloss;
        const char* hint;  // nullptr: refused
    };
    // Brackets at the start are treated in two ways: "(of persons)" is dropped and the rest is
    // used, while the subject label "(physics)" refuses the gloss. A colon cuts what follows it,
    // which is fine after "a list of things" but not where a preposition is left hanging.
    const Case cases[] = {
        {"feeling or showing anger; \"angry at the weather\"", "feeling or showing anger"},
        // a usage note or a cut clause is a fragment: the next clause gives the hint
        {"used of physical heat; having a high temperature; \"hot stove\"",
         "having a high temperature"},
        {"as of a utility; give service", "give service"},
        {"behave as expected during of holidays; mark an event with a party",
         "mark an event with a party"},
        {"(of persons) having kindly feelings", "having kindly feelings"},
        // a list that the colon cuts leaves "by" dangling: the sense gives no hint at all
        {"a state of matter distinguished from solid states by: low density; no shape", nullptr},
        {"a list of things: one, two", "a list of things"},
        // subject labels and thin glosses
        {"(physics) the rate of doing work", nullptr},
        {"bad", nullptr},
        {"engage in", nullptr},
        {"primarily spatial sense", nullptr},
        {"the cardinal compass point that is a 270 degrees", nullptr},
        {"a \"loud noise", nullptr},
    };
    for (const Case& c : cases) {
        std::string why;
        auto hint = HintFromGloss(c.gloss, &why);
        if (c.hint) {
            // With the reason as the fallback value, a hint refused by mistake shows why in the
            // failure message.
            EXPECT_EQ(hint.value_or("(refused: " + why + ")"), c.hint) << c.gloss;
        } else {
            EXPECT_FALSE(hint) << c.gloss << " gave \"" << hint.value_or("") << "\"";
            // A refusal must give its reason, because the reason is what tells a person reading
            // the build's output what to change.
            EXPECT_FALSE(why.empty()) << c.gloss;
        }
    }
    // a long clause loses its asides
    auto hint = HintFromGloss(
        "a very long clause about something that goes on and on (with an aside) until it is "
        "longer than eighty characters",
        nullptr);
    // The call passes nullptr for the reason, which a caller that does not want it may do. The
    // hint is checked first because the next line dereferences it.
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->find('('), std::string::npos);
}

TEST(EnglishHintsTest, BrokenText) {
    const char* broken[] = {"a 270 degrees", "winds moving a 73-136 knots",
                            "come in by",    "during of rites",
                            "the the end",   "(an aside",
                            "an aside)",     "one \"quote"};
    // BrokenTextProblem returns the problem it found, so a true result means the text is broken.
    for (const char* text : broken) EXPECT_TRUE(BrokenTextProblem(text)) << text;
    // These are near misses of the broken ones: "a 24-hour period" has a number after its article
    // as "a 270 degrees" does, "out of" puts two prepositions together as "during of" does, and
    // the brackets are closed.
    const char* fine[] = {"a period of 365 days", "a 24-hour period (about a day)",
                          "one of the digits of the foot", "out of the way"};
    for (const char* text : fine) EXPECT_FALSE(BrokenTextProblem(text)) << text;
}

TEST(EnglishHintsTest, TopicsCountriesAndSubjects) {
    EXPECT_TRUE(NamesSensitiveTopic("a device that fires a gun"));
    EXPECT_TRUE(NamesSensitiveTopic("an offensive term for a person"));
    EXPECT_TRUE(NamesSensitiveTopic("to have sex"));
    // The word alone does not decide: "the sex that" means male or female and passes, while "to
    // have sex" above does not.
    EXPECT_FALSE(NamesSensitiveTopic("a person who belongs to the sex that can have babies"));
    EXPECT_TRUE(NamesOneCountry("a United States unit of weight"));
    EXPECT_TRUE(NamesOneCountry("a British coin"));
    EXPECT_FALSE(NamesOneCountry("help us with the bus"));  // "us" is not "US"
    EXPECT_TRUE(NamesTechnicalSubject("a team of professional baseball players"));
    // Domain names are passed as WordNet writes them, with an underscore for the space.
    EXPECT_TRUE(IsTechnicalDomain("computer_science"));
    EXPECT_FALSE(IsTechnicalDomain("cooking"));
}

TEST(EnglishHintsTest, SenseChoiceReadsTheDefinitionAndTheLabels) {
    EnglishLexicon lexicon = TinyLexicon();
    const WordNet& wn = *lexicon.wordnet;
    std::string why;
    // the examples name a weapon, the definition does not: the sense stays usable
    EXPECT_EQ(SenseHint(lexicon, "power", *wn.Sense("power", 'n', 1), &why).value_or(why),
              "possession of controlling influence");
    // Sense 2 is offset 300. Its definition reads well enough; the refusal comes from its ";c"
    // pointer to "physics".
    EXPECT_FALSE(SenseHint(lexicon, "power", *wn.Sense("power", 'n', 2), &why));
    EXPECT_NE(why.find("technical domain physics"), std::string::npos) << why;
    // The ";r" pointer to United_Kingdom marks this as a word of one region, though the definition
    // names no country.
    EXPECT_FALSE(SenseHint(lexicon, "lift", *wn.Sense("lift", 'n', 1), &why));
    EXPECT_NE(why.find("region"), std::string::npos) << why;
    // The index key is in small letters, so what shows a name is the synset's own word, "Bank"
    // with a capital, at offset 800.
    EXPECT_FALSE(SenseHint(lexicon, "bank", *wn.Sense("bank", 'n', 3), &why));
    EXPECT_NE(why.find("name"), std::string::npos) << why;
    // Here the gun is in the definition itself, unlike sense 1 of "power" above, where it stands
    // in an example.
    EXPECT_FALSE(SenseHint(lexicon, "bank", *wn.Sense("bank", 'n', 2), &why));
    EXPECT_NE(why.find("topic"), std::string::npos) << why;
    // "anger" gives "angry" away through WordNet's derivational link
    EXPECT_FALSE(SenseHint(lexicon, "angry", *wn.Sense("angry", 'a', 1), &why));
    EXPECT_NE(why.find("\"anger\""), std::string::npos) << why;
}

TEST(EnglishHintsTest, RareWordsDigitsAndSpelling) {
    EnglishLexicon lexicon = TinyLexicon();
    lexicon.log10p = [](const std::string& w) {
        // The values are base-10 logarithms, so ordinary words at -3.0 are ten times as frequent
        // as "bank" at -4.0. That leaves "febrile" as the one word that can be called rarer.
        return w == "febrile" ? UNKNOWN_LOG10P : w == "bank" ? -4.0 : -3.0;
    };
    lexicon.britishOnly = {"colour"};
    // With a small SCOWL size and an ordinary frequency, "colour" can be refused for its British
    // spelling but not for rarity.
    lexicon.scowlSize["colour"] = 10;
    // An empty fallback makes a hint that passes fail this check, where dereferencing the missing
    // problem would be undefined.
    EXPECT_NE(HintProblem(lexicon, "bank", "a febrile place").value_or("").find("rarer"),
              std::string::npos);
    // a rare word that SCOWL counts as common is not "much rarer"
    lexicon.scowlSize["febrile"] = 20;
    EXPECT_FALSE(HintProblem(lexicon, "bank", "a febrile place"));
    EXPECT_NE(HintProblem(lexicon, "bank", "a place of one colour").value_or("").find("British"),
              std::string::npos);
    // Digits are allowed in a hint: "10" needs no entry in the SCOWL sizes.
    EXPECT_FALSE(HintProblem(lexicon, "bank", "a place with 10 doors"));
}

// Every way a hint gives its word away, the planted faults among them ("spoke" for speak, whose
// WordNet entry has no derivational relatives), and overlaps that are chance.
TEST(EnglishHintsTest, GiveAways) {
    EnglishLexicon lexicon = TinyLexicon();
    lexicon.scowlSize["light"] = 10;
    std::string error;
    // The pair is needed for the "chosen" case, which takes two steps: the verb exceptions lead
    // from "chosen" to "choose", and this pair from "choose" to "choice".
    ASSERT_TRUE(ParseRelatedWords("choose choice\n", lexicon, &error)) << error;
    struct Case {
        const char* word;
        const char* hint;
        const char* token;  // the token that gives it away; nullptr: the hint is fine
    };
    // Shared letters alone do not refuse a hint. "mind" gives away "remind", but "very" is allowed
    // for "recovery"; "across" gives away "cross", but "something" is allowed for "thing". A
    // change to the matching rules has to keep both sides.
    const Case cases[] = {
        {"speak", "what one spoke", "spoke"},                              // an inflection
        {"choice", "the person or thing chosen", "chosen"},                // of a related word
        {"sun", "the sunlight of the day", "sunlight"},                    // a compound
        {"productive", "producing or capable of producing", "producing"},  // the stem
        {"overcome", "win a victory over", "over"},                        // its beginning
        {"remind", "put in the mind of someone", "mind"},                  // its end
        {"replace", "take the place of another", "place"},
        {"resource", "available source of wealth", "source"},
        {"cross", "travel across or pass over", "across"},  // a word ending in it
        {"art", "the part of the show that people see", nullptr},
        {"thing", "something you can hold", nullptr},
        {"recovery", "getting very well again", nullptr},
        {"discount", "an amount taken off the price", nullptr},
        {"think", "use the mind about things", nullptr},
        {"special", "specific to one person", nullptr},
    };
    for (const Case& c : cases) {
        auto problem = HintProblem(lexicon, c.word, c.hint);
        if (c.token) {
            // The whole message is compared, so a hint refused because of some other token fails
            // too.
            EXPECT_EQ(problem.value_or("(passed)"),
                      "gives the word away with \"" + std::string(c.token) + "\"")
                << c.word;
        } else {
            EXPECT_FALSE(problem) << c.word << ": " << *problem;
        }
    }
}

// The family policy covers the hints' words as well as the answers, and a hint reads the same in
// the US and the UK.
TEST(EnglishHintsTest, FamilyWordsAndOneMeaningInHints) {
    EnglishLexicon lexicon = TinyLexicon();
    lexicon.excluded = {"lover", "fat", "sex", "angry", "butt"};
    struct Case {
        const char* word;
        const char* hint;
        const char* expected;  // part of the problem; nullptr: the hint is fine
    };
    // Words are compared whole and by their base forms: "butter" passes although "butt" is left
    // out, while "angrier" is caught through its base "angry". "sex" is on the list as well, yet
    // passes where it means male or female.
    const Case cases[] = {
        {"friend", "a man who is the lover of a girl", "\"lover\" is a word the game leaves out"},
        {"heavy", "a large person who is fat", "\"fat\" is a word the game leaves out"},
        {"female", "a person who belongs to the sex that can have babies", nullptr},
        {"mood", "angrier than before", "\"angrier\" is a word the game leaves out"},
        {"yellow", "the color of the sun and of butter", nullptr},
        {"soccer", "a football game for two teams", "names different things in the US and the UK"},
    };
    for (const Case& c : cases) {
        auto problem = HintProblem(lexicon, c.word, c.hint);
        if (c.expected)
            EXPECT_NE(problem.value_or("").find(c.expected), std::string::npos)
                << c.word << ": " << problem.value_or("(passed)");
        else
            EXPECT_FALSE(problem) << c.word << ": " << *problem;
    }
}

// Beginners' levels: short hints, and only SCOWL's smallest size excuses a much rarer word.
TEST(EnglishHintsTest, BeginnersHints) {
    EnglishLexicon lexicon = TinyLexicon();
    lexicon.log10p = [](const std::string& w) {
        // "feline" and "kitten" are equally rare, a thousand times rarer than "cat", so their
        // SCOWL sizes of 20 and 10 are what sets them apart.
        return w == "cat" ? -3.0 : w == "feline" || w == "kitten" ? -6.0 : -3.5;
    };
    lexicon.scowlSize["feline"] = 20;
    lexicon.scowlSize["kitten"] = 10;
    const std::string sixty(60, 'a');
    struct Case {
        std::string hint;
        int level;
        bool fine;
    };
    // "a pet " has 6 characters, so with all sixty letters the hint is 66 long and too long for
    // beginners; with six letters cut it is exactly 60 and fits. BEGINNER_LEVELS and the level
    // after it test both sides of the border.
    const Case cases[] = {
        {"a feline pet", BEGINNER_LEVELS, false},
        {"a feline pet", BEGINNER_LEVELS + 1, true},
        {"a grown kitten", 1, true},
        {"a pet " + sixty, BEGINNER_LEVELS, false},
        {"a pet " + sixty, BEGINNER_LEVELS + 1, true},
        {"a pet " + sixty.substr(6), 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!LevelHintProblem(lexicon, "cat", c.hint, c.level), c.fine)
            << c.hint << " on level " << c.level;
        // All these hints pass the general rules, so a refusal above can come only from the rules
        // for the level.
        EXPECT_FALSE(HintProblem(lexicon, "cat", c.hint)) << c.hint;
    }
}

// A list in play order: a hint used twice however far apart, a hard three-letter word before level
// 41, a beginner's hint too long; each clash names the entry the build moves.
TEST(EnglishHintsTest, RulesOfTheWholeListAndOfLevels) {
    EnglishLexicon lexicon = TinyLexicon();
    lexicon.log10p = [](const std::string& w) { return w == "ego" ? -5.1 : -4.0; };
    std::vector<EnglishWordEntry> entries;
    for (std::size_t i = 0; i < 50 * LEVEL_SIZE; ++i) {
        // The two middle letters count in base 26: entry 403 gives 15 and 13, so "kpnx". The words
        // stay distinct up to 676 entries, and having four letters they escape the rule on hard
        // three-letter words.
        std::string word = {'k', static_cast<char>('a' + i / 26 % 26),
                            static_cast<char>('a' + i % 26), 'x'};
        entries.push_back({word, "the plain old thing " + word, i + 1});
    }
    // The unchanged list must have no clash, so that a clash found below comes from the one entry
    // a case changes.
    ASSERT_TRUE(FindVarietyClashes(lexicon, entries).empty());
    struct Case {
        const char* what;
        // A position counted from 0, with ten words to a level: 75 is in level 8, 195 in level 20,
        // 205 in level 21 and 405 in level 41.
        std::size_t at;
        std::function<void(EnglishWordEntry&)> change;
        bool clash;
        bool ofLevel;
    };
    // At 62 characters this is just over the 60 that a beginner's hint may have.
    const std::string longHint = "a very long hint that goes on and on about the plain old thing";
    const Case cases[] = {
        {"the hint of entry 3, 40 levels on", 403,
         [&](EnglishWordEntry& e) { e.definition = entries[3].definition; }, true, false},
        {"a hard word in level 8", 75, [](EnglishWordEntry& e) { e.word = "ego"; }, true, true},
        {"a hard word in level 41", 405, [](EnglishWordEntry& e) { e.word = "ego"; }, false, false},
        {"a long hint in level 20", 195, [&](EnglishWordEntry& e) { e.definition = longHint; },
         true, true},
        {"a long hint in level 21", 205, [&](EnglishWordEntry& e) { e.definition = longHint; },
         false, false},
    };
    for (const Case& c : cases) {
        std::vector<EnglishWordEntry> changed = entries;
        c.change(changed[c.at]);
        std::vector<VarietyClash> clashes = FindVarietyClashes(lexicon, changed);
        ASSERT_EQ(clashes.size(), c.clash ? 1u : 0u) << c.what;
        if (!c.clash) continue;
        // The later of two entries with the same hint is the one named, here 403 and not 3.
        EXPECT_EQ(clashes[0].later, c.at) << c.what;
        // ofLevel separates a clash with the level an entry stands in, which a move to a later
        // level can cure, from a hint used twice, which stays a clash however far apart the two
        // are.
        EXPECT_EQ(clashes[0].ofLevel, c.ofLevel) << c.what << ": " << clashes[0].problem;
    }
}

TEST(EnglishHintsTest, ReviewedSenseFile) {
    std::string error;
    auto senses = ParseReviewedSenses(
        "# comment\n"
        "bank\tn.2\n"
        "new\ta.1\thaving just been made   # trailing comment\n"
        "\n"
        "mine\t-\n",
        &error);
    ASSERT_TRUE(senses) << error;
    // Five lines give three senses: the comment and the blank line are skipped.
    ASSERT_EQ(senses->size(), 3u);
    EXPECT_EQ(senses->at("bank").pos, 'n');
    EXPECT_EQ(senses->at("bank").number, 2);
    // The trailing comment goes, and so do the spaces in front of it.
    EXPECT_EQ(senses->at("new").wording, "having just been made");
    EXPECT_TRUE(senses->at("mine").drop);

    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Bank\tn.2\n", "line 1: \"Bank\" is not a word"},
        {"bank\n", "expected \"word<TAB>sense\""},
        {"bank\tx.2\n", "is not n.N"},
        {"bank\tn.\n", "is not n.N"},
        {"bank\tn.two\n", "has no sense number"},
        {"bank\tn.0\n", "has no sense number"},
        {"bank\t-\tsome words\n", "takes no wording"},
        {"bank\tn.1\n\nbank\tn.2\n", "line 3: \"bank\" is already reviewed on line 1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseReviewedSenses(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << ": " << error;
    }
}

TEST(EnglishHintsTest, RelatedWordFile) {
    EnglishLexicon lexicon = TinyLexicon();
    std::string error;
    ASSERT_TRUE(ParseRelatedWords("# pairs\nlose loss\n\n", lexicon, &error)) << error;
    EXPECT_TRUE(lexicon.RelativesOf("loss").count("lose"));
    // One line records the pair in both directions, so either word gives the other away.
    EXPECT_TRUE(lexicon.RelativesOf("lose").count("loss"));
    EXPECT_FALSE(ParseRelatedWords("lose\n", lexicon, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    // A capital letter is refused here, as it is in the reviewed-sense file.
    EXPECT_FALSE(ParseRelatedWords("lose Loss\n", lexicon, &error));
}

TEST(EnglishHintsTest, SourcesThatCannotBeReadAreNamed) {
    std::string error;
    EXPECT_FALSE(LanguageModelFrequency::Open("/nonexistent/en-us.lm.bin", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EnglishLexicon lexicon;
    EXPECT_FALSE(LoadScowl("/nonexistent-scowl-folder", lexicon, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // This folder exists but holds no SCOWL lists, which is reported differently from a folder
    // that cannot be read.
    EXPECT_FALSE(LoadScowl(VELUNOR_FIXTURE_DIR, lexicon, &error));
    EXPECT_NE(error.find("no english-words"), std::string::npos);
}

// Only SCOWL's small sizes are read: the larger ones' rare words would count as common words.
TEST(EnglishHintsTest, ScowlRareWordSizesAreNotRead) {
    EnglishLexicon lexicon;
    std::string error;
    ASSERT_TRUE(LoadScowl(std::string(VELUNOR_FIXTURE_DIR) + "/scowl", lexicon, &error)) << error;
    // The whole map is compared, so a word read from one of the larger lists shows up as an extra
    // key and fails the test.
    EXPECT_EQ(lexicon.scowlSize,
              (std::map<std::string, int>{{"cat", 10}, {"dog", 35}, {"sun", 10}}));
    // American and British spellings are kept apart from the common list: "color" has its size
    // here, and "colour" goes into the set that HintProblem refuses.
    EXPECT_EQ(lexicon.americanSize, (std::map<std::string, int>{{"color", 10}}));
    EXPECT_EQ(lexicon.britishOnly, std::set<std::string>{"colour"});
}

}  // namespace
}  // namespace Velunor::Tools
