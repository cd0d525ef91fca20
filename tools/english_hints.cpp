/*
 * Decides whether a text can serve as the hint for a word, and gives the reason when it cannot.
 * HintFromGloss cuts a WordNet gloss into clauses and takes the first usable one, HintProblem
 * tests that text against the answer token by token, and FindVarietyClashes adds the rules that
 * depend on a word's place in the play order. They share HintTokens as their reading of a text, so
 * a token is a run of lower-case letters throughout. The lexicon carries the shared state:
 * LoadScowl and ParseRelatedWords must fill it before the rules run, since they look up word
 * sizes, spellings and relatives there. In the checks that return an optional problem, nullopt
 * means the text passed.
 */
#include "tools/english_hints.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/store/file_io.h"
#include "platform/text/utf8.h"

namespace Velunor::Tools {

using platform::text::ToLowerInvariant;

namespace {

// Words that carry no meaning of their own in a gloss.
const std::set<std::string, std::less<>> FUNCTION_WORDS = {
    "a",       "an",       "the",     "of",      "in",         "on",      "at",       "to",
    "for",     "by",       "with",    "from",    "into",       "onto",    "out",      "up",
    "down",    "over",     "under",   "about",   "off",        "as",      "or",       "and",
    "but",     "be",       "is",      "are",     "was",        "been",    "being",    "that",
    "which",   "who",      "whom",    "whose",   "this",       "these",   "those",    "it",
    "its",     "one",      "s",       "your",    "yours",      "oneself", "yourself", "something",
    "someone", "somebody", "some",    "any",     "etc",        "not",     "no",       "so",
    "very",    "more",     "most",    "less",    "than",       "such",    "during",   "through",
    "without", "within",   "between", "against", "upon",       "toward",  "towards",  "having",
    "has",     "have",     "do",      "does",    "especially", "usually", "often",    "other",
    "their",   "them",     "they",    "his",     "her",        "him",     "she",      "he",
    "we",      "us",       "you",     "i",       "my",         "our",     "what",     "when",
    "where",   "how",      "all",     "each",    "every",      "can",     "may",      "will",
    "would",   "should",   "could",   "if",      "there",      "own",     "same",     "also"};

// Tokens a hint may not end with: the gloss was cut off mid-phrase.
const std::set<std::string, std::less<>> DANGLING = {
    "a",    "an",    "the",   "of",   "in",    "on",      "at",   "to",      "for",
    "by",   "with",  "from",  "into", "and",   "or",      "as",   "than",    "during",
    "that", "which", "whose", "its",  "their", "between", "such", "without", "upon"};

// Suffixes that make a new word from another: "meaning" + "ful".
constexpr std::string_view DERIVATIONAL_SUFFIXES[] = {
    "ful", "less", "ness", "ly",   "ment", "able", "ible", "ity", "ion", "ation", "er", "or",
    "ist", "ism",  "ship", "hood", "dom",  "ive",  "al",   "ous", "ing", "ed",    "y"};

// Family topics: a token equal to an entry, or starting with an entry that ends in '*'.
constexpr std::string_view SENSITIVE[] = {
    "sexual*", "sexy", "genital*", "penis", "vagina*", "vulva", "testicle*", "scrotum", "breast*",
    "nipple*", "buttock*", "anus", "rectum", "copulat*", "intercourse", "coitus", "erotic*",
    "orgasm*", "seduc*", "prostitut*", "homosexual*", "lesbian*", "pornograph*", "obscen*",
    "vulgar*", "drug", "drugs", "narcotic*", "marijuana", "cannabis", "cocaine", "heroin", "opium",
    "opiate*", "hallucinogen*", "intoxicat*", "alcohol*", "liquor*", "tobacco", "cigar*", "drunk*",
    "kill*", "murder*", "homicid*", "rape", "raping", "tortur*", "suicid*", "slaughter*",
    "massacre*", "assassin*", "execution", "firearm*", "gun", "guns", "gunfire", "gunman", "bomb*",
    "explosive*", "weapon*", "armament*", "ammunition", "excrement", "feces", "faeces", "urin*",
    "defecat*", "vomit*",
    // glosses that mark a sense as offensive, slang, an abbreviation or a brand
    "offensive", "offensively", "derogator*", "disparag*", "uncomplimentary", "slur", "insult*",
    "slang", "abbreviation", "acronym", "initialism", "trademark", "brand"};

// Domains whose senses make technical hints.
const std::set<std::string, std::less<>> TECHNICAL_DOMAINS = {"physics",
                                                              "chemistry",
                                                              "computer_science",
                                                              "computing",
                                                              "computer",
                                                              "law",
                                                              "jurisprudence",
                                                              "military",
                                                              "armed_forces",
                                                              "baseball",
                                                              "mathematics",
                                                              "math",
                                                              "geometry",
                                                              "statistics",
                                                              "medicine",
                                                              "biology",
                                                              "genetics",
                                                              "anatomy",
                                                              "physiology",
                                                              "biochemistry",
                                                              "electronics",
                                                              "engineering",
                                                              "linguistics",
                                                              "grammar",
                                                              "logic",
                                                              "pathology",
                                                              "psychiatry",
                                                              "psychoanalysis",
                                                              "economics",
                                                              "finance",
                                                              "accounting",
                                                              "telecommunication",
                                                              "astronomy",
                                                              "geology",
                                                              "botany",
                                                              "zoology",
                                                              "immunology",
                                                              "nautical",
                                                              "navy",
                                                              "theology",
                                                              "philosophy",
                                                              "architecture",
                                                              "cricket",
                                                              "football",
                                                              "american_football",
                                                              "basketball",
                                                              "golf",
                                                              "tennis",
                                                              "bowling",
                                                              "sport",
                                                              "music",
                                                              "printing",
                                                              "photography",
                                                              "chess",
                                                              "bridge",
                                                              "card_game",
                                                              "poker",
                                                              "meteorology",
                                                              "pharmacology",
                                                              "phonetics",
                                                              "prosody",
                                                              "rhetoric",
                                                              "sociology",
                                                              "psychology"};

// Subjects whose naming in a definition makes it technical or tied to one sport: "a team of
// professional baseball players".
const std::set<std::string, std::less<>> TECHNICAL_SUBJECTS = {
    "baseball",  "batter",      "physics",      "chemistry", "chemical",
    "computing", "computer",    "law",          "legal",     "military",
    "botany",    "mathematics", "mathematical", "geometry",  "statistics"};

// Restrictions to one country, matched with their capitals.
constexpr std::string_view COUNTRY_NAMES[] = {
    "United States", "U.S.",       "US",          "USA",     "America",  "American",
    "Britain",       "British",    "UK",          "England", "Scotland", "Scottish",
    "Wales",         "Welsh",      "Ireland",     "Irish",   "Canada",   "Canadian",
    "Australia",     "Australian", "New Zealand", "India",   "Indian"};

// SCOWL's sizes above "small" (10, 20 and 35) hold rare words, variants and names: a rare word
// read as a word would make a chance compound ("carpet" as car + pet) and excuse rare hint
// words, so they are not read.
constexpr int SCOWL_LARGEST_SIZE = 35;

// Words that name different things in the US and the UK: a hint must read right to both.
const std::set<std::string, std::less<>> DIFFERENT_THINGS = {
    "football", "pants",  "vest",   "pavement",   "subway", "biscuit", "biscuits",
    "chips",    "jumper", "braces", "suspenders", "rubber", "purse"};

// ASCII letters only, whatever the locale. The bytes of an accented UTF-8 letter are not letters
// here, so they split a token.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Commas go along with spaces because cutting a leading bracket can leave one behind: "(of
// animals), wild" becomes ", wild" and then "wild".
std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == ',')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == ',')) s.remove_suffix(1);
    return std::string(s);
}

// Drops a space at the start, after another space or after "(", and one before ")". So "a  man (
// tall )" becomes "a man (tall)". Trim then removes what is left at the ends.
std::string CollapseSpaces(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '(')) continue;
        if (c == ')' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    return Trim(out);
}

}  // namespace

// Copies what lies outside brackets, nested ones included: "a man (tall) who runs" becomes "a man
// who runs", the double space closed by CollapseSpaces. A ")" without an opening one is kept, so
// BrokenTextProblem can still find it; after an unclosed "(" the rest of the text is lost.
std::string WithoutAsides(std::string_view s) {
    std::string out;
    int depth = 0;
    for (char c : s) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return CollapseSpaces(out);
}

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// A first clause that only says how the word is used.
bool IsUsageNote(std::string_view clause) {
    std::string c = ToLowerInvariant(clause);
    if (!c.empty() && c.front() == '(') c.erase(0, 1);
    // The leads are tried once each in this order and cut off, so "often used of cattle" is tested
    // as "used of cattle" and caught by the notes below.
    for (std::string_view lead : {"usually ", "often ", "sometimes ", "chiefly ", "especially "})
        if (StartsWith(c, lead)) c.erase(0, lead.size());
    if (StartsWith(c, "as of ")) return true;  // "as of a utility"
    for (std::string_view note : {"used of ", "used for ", "used with ", "used in ", "used as ",
                                  "used to ", "used after ", "used before ", "used chiefly "})
        if (StartsWith(c, note)) return true;
    // "primarily spatial sense"
    if (c.size() > 6 && c.substr(c.size() - 6) == " sense" && HintTokens(c).size() <= 3)
        return true;
    return c == "used" || StartsWith(c, "the letter") || StartsWith(c, "a letter") ||
           StartsWith(c, "the name of") || StartsWith(c, "negation") ||
           StartsWith(c, "extended meanings");
}

// Too thin to guess from: one word ("bad" for "sorry"), or one content word and particles
// ("engage in").
bool IsThin(std::string_view clause) {
    // "engage in" has one content word and ends in a function word, so it is thin; "a dog" also
    // has one but ends in it, so it passes. An empty text has no content word and is thin too.
    std::vector<std::string> tokens = HintTokens(clause);
    std::size_t content = 0;
    for (const std::string& t : tokens) content += IsFunctionWord(t) ? 0 : 1;
    return content == 0 || tokens.size() == 1 || (content == 1 && IsFunctionWord(tokens.back()));
}

}  // namespace

// Builds a word's relatives on first use and keeps them, because TokenRevealsWord asks for the
// same words again and again. The call is const but may still write to the cache. TokenRevealsWord
// holds the returned reference while it asks for other words, so the container must keep
// references valid as it grows.
const std::set<std::string>& EnglishLexicon::RelativesOf(const std::string& word) const {
    auto it = relatives.find(word);
    if (it == relatives.end()) {
        std::set<std::string> all = wordnet->Relatives(word);
        if (auto extra = extraRelatives.find(word); extra != extraRelatives.end())
            all.insert(extra->second.begin(), extra->second.end());
        it = relatives.emplace(word, std::move(all)).first;
    }
    return it->second;
}

// Reads the hand-made pairs of related words, two to a line, into the lexicon. Comments and blank
// lines are skipped but counted, so the line number in the error is the one in the file. Pairs
// read before a bad line stay in the lexicon.
bool ParseRelatedWords(std::string_view text, EnglishLexicon& lexicon, std::string* error) {
    std::size_t pos = 0, number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::vector<std::string> words = HintTokens(line);
        if (words.empty()) continue;
        // The word count alone is not enough: HintTokens lowers capitals and splits at other
        // characters, so "e-mail" would pass as the two words "e" and "mail". The carriage return
        // is allowed for files with Windows line ends.
        bool plain =
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz \t\r") == std::string_view::npos;
        if (words.size() != 2 || !plain) {
            if (error)
                *error = "line " + std::to_string(number) + ": expected two lower-case words";
            return false;
        }
        // Stored in both directions, so the pair is found whichever of the two is the answer and
        // whichever stands in the hint.
        lexicon.extraRelatives[words[0]].insert(words[1]);
        lexicon.extraRelatives[words[1]].insert(words[0]);
    }
    // Sets cached before this call lack the new pairs, so they are dropped and built again on
    // demand. References from earlier RelativesOf calls end here.
    lexicon.relatives.clear();
    return true;
}

// Gives one line for each entry that breaks a rule, in list order and with the first broken rule
// only. An empty result means that every hint passed.
std::vector<std::string> HintProblems(const EnglishLexicon& lexicon,
                                      const std::vector<EnglishWordEntry>& entries) {
    std::vector<std::string> out;
    for (const EnglishWordEntry& e : entries)
        if (auto problem = HintProblem(lexicon, e.word, e.definition))
            out.push_back(e.word + ": " + *problem);
    return out;
}

// Fills scowlSize from the "english-words.N" files and americanSize from "american-words.N", then
// finds the spellings listed as British alone. Files with other names are passed over. On failure
// the lexicon may already hold part of the lists.
bool LoadScowl(const std::string& folder, EnglishLexicon& lexicon, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The order in which a folder is listed is not fixed. The result does not depend on it,
    // because a word keeps its smallest size and the British words are compared after the loop.
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (error) *error = "cannot read the folder " + folder;
        return false;
    }
    std::set<std::string> british;
    std::map<std::string, int>& american = lexicon.americanSize;
    bool foundEnglish = false;
    for (const fs::directory_entry& entry : it) {
        std::string name = entry.path().filename().string();
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        std::string stem = name.substr(0, dot);
        int size = 0;
        // The part after the last dot must be a number to its end: "english-words.20" gives 20,
        // while a name ending in ".txt" or ".20a" is skipped.
        auto [end, err] = std::from_chars(name.data() + dot + 1, name.data() + name.size(), size);
        if (err != std::errc() || end != name.data() + name.size()) continue;
        if (size > SCOWL_LARGEST_SIZE) continue;  // the larger sizes are rare words and names
        std::map<std::string, int>* sizes = &lexicon.scowlSize;
        if (stem == "american-words")
            sizes = &american;
        else if (stem != "english-words" && stem != "british-words")
            continue;
        auto text = platform::ReadFileText(entry.path().string());
        if (!text) {
            if (error) *error = "cannot read " + entry.path().string();
            return false;
        }
        // Only the general list is required. Without it the compound and rarity rules would have
        // almost no words to look up, so a folder that lacks it is refused below.
        foundEnglish = foundEnglish || stem == "english-words";
        std::size_t pos = 0;
        while (pos < text->size()) {
            std::size_t nl = text->find('\n', pos);
            if (nl == std::string::npos) nl = text->size();
            std::string word = text->substr(pos, nl - pos);
            pos = nl + 1;
            if (!word.empty() && word.back() == '\r') word.pop_back();
            // Only plain lower-case words matter; the lists are Latin-1 and hold names too.
            if (word.empty() ||
                !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                continue;
            if (stem == "british-words") {
                british.insert(word);
            } else {
                // A word can stand in more than one file. The smallest size wins, so a word in the
                // lists of 10 and 35 counts as 10, the more common.
                auto [slot, added] = sizes->emplace(word, size);
                if (!added) slot->second = std::min(slot->second, size);
            }
        }
    }
    if (!foundEnglish) {
        if (error) *error = folder + " holds no english-words.N lists";
        return false;
    }
    // Has to wait until every file is read, or a British word could be marked before the list that
    // also holds it as general or American is seen. A word in any of those lists, at the sizes
    // read, is not British only.
    for (const std::string& w : british)
        if (!american.count(w) && !lexicon.scowlSize.count(w)) lexicon.britishOnly.insert(w);
    return true;
}

// Anything that is not an ASCII letter ends a token, digits and apostrophes included: "a dog's 2
// ears" gives a, dog, s, ears. This is why "s" stands among the function words.
std::vector<std::string> HintTokens(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (IsLetter(c)) {
            current += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (!current.empty()) {
            // A moved-from string holds an unspecified value, so it has to be cleared before the
            // next token is collected.
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// The set is in lower case, so the token must be too, as those from HintTokens are.
bool IsFunctionWord(std::string_view token) {
    return FUNCTION_WORDS.count(token) > 0;
}

// Splits a gloss at the semicolons outside brackets and quotation marks and leaves out the example
// sentences. From: a fruit (red; sweet); "eat it; now", it returns the one clause "a fruit (red;
// sweet)". An unclosed bracket or quotation mark keeps the rest of the gloss in one clause.
std::vector<std::string> DefinitionClauses(std::string_view gloss) {
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    bool quoted = false;
    auto flush = [&] {
        std::string clause = Trim(current);
        current.clear();
        // An example is known by the quotation mark it opens with. A clause that quotes something
        // further on is still a definition and is kept.
        if (!clause.empty() && clause.front() != '"') out.push_back(clause);
    };
    for (char c : gloss) {
        if (c == '"') quoted = !quoted;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == ';' && depth == 0 && !quoted) {
            flush();
            continue;
        }
        current += c;
    }
    // The last clause has no semicolon after it and would be lost without this call.
    flush();
    return out;
}

// A clause that does not serve usually passes the turn to the next one, but a subject label or a
// cut list ends the search, since these spoil the whole gloss. The answer is not known here, so
// the caller still has to run HintProblem on the result.
std::optional<std::string> HintFromGloss(std::string_view gloss, std::string* reason) {
    auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    std::vector<std::string> clauses = DefinitionClauses(gloss);
    if (clauses.empty()) return refuse("the gloss has no definition");
    std::string why = "no clause of the gloss serves";
    // Looks no further than the third clause. If none serves, `why` holds the reason of the last
    // one tried.
    for (std::size_t i = 0; i < clauses.size() && i < 3; ++i) {
        std::string clause = clauses[i];
        if (clause.front() == '(') {
            std::size_t close = clause.find(')');
            if (close == std::string::npos) {
                why = "an unclosed bracket";
                continue;
            }
            std::string label = ToLowerInvariant(clause.substr(1, close - 1));
            // Tells a limit on use from a subject label. "(of animals) living wild" loses its
            // bracket and goes on as "living wild", while "(physics) a force" is refused outright.
            bool restriction = false;
            for (std::string_view lead :
                 {"of ", "usually ", "often ", "sometimes ", "especially ", "as ", "in ", "with ",
                  "on ", "for ", "followed by", "preceded by", "used ", "when "})
                restriction = restriction || StartsWith(label, lead);
            if (!restriction) return refuse("the gloss is labelled \"(" + label + ")\"");
            // If the clause was nothing but the bracket, it is empty now; IsThin rejects it below
            // and the next clause gets its turn.
            clause = Trim(clause.substr(close + 1));
        }
        if (IsUsageNote(clause)) {
            why = "a usage note";
            continue;
        }
        // Keeps what stands before a list: "a tool for cutting: knives, saws" becomes "a tool for
        // cutting". "made of: wood" would leave "made of", which ends in mid-phrase, so the gloss
        // is refused.
        if (std::size_t colon = clause.find(": "); colon != std::string::npos) {
            std::string head = Trim(clause.substr(0, colon));
            std::vector<std::string> tokens = HintTokens(head);
            // the clauses after it are the list's items, not definitions
            if (tokens.empty() || DANGLING.count(tokens.back()))
                return refuse("the gloss is cut at a list (\"" + head + ":\")");
            clause = head;
        }
        clause = CollapseSpaces(clause);
        // Asides are given up only when the clause is long and at least two words remain without
        // them. The result may still be over 80 characters; HintProblem sets the hard limit of
        // 100.
        if (clause.size() > 80) {
            std::string shorter = WithoutAsides(clause);
            if (HintTokens(shorter).size() >= 2) clause = shorter;
        }
        if (IsThin(clause)) {
            why = "too thin to guess from";
            continue;
        }
        if (auto broken = BrokenTextProblem(clause)) {
            why = *broken;
            continue;
        }
        return clause;
    }
    return refuse(why);
}

// Entries with a star match the start of a token and the others the whole token: "cigar*" finds
// "cigarette", but "drug" does not find "drugstore". The stars must therefore stay on stems that
// begin no harmless word.
bool NamesSensitiveTopic(std::string_view text) {
    std::vector<std::string> tokens = HintTokens(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        for (std::string_view entry : SENSITIVE) {
            bool prefix = entry.back() == '*';
            std::string_view stem = prefix ? entry.substr(0, entry.size() - 1) : entry;
            if (prefix ? StartsWith(t, stem) : t == stem) return true;
        }
        // "sex" counts at the end of the text, before "act" or before a token that starts with
        // "organ". The end is tested first, which keeps the look at the next token inside the
        // list.
        if (t == "sex" && (i + 1 == tokens.size() || tokens[i + 1] == "act" ||
                           StartsWith(tokens[i + 1], "organ")))
            return true;
        if (t == "sex" && i > 0 && tokens[i - 1] == "have") return true;
    }
    return false;
}

// Works on the raw text and not on tokens, because capitals matter: "US" is the country and "us" a
// pronoun. It also lets names with dots or a space match.
bool NamesOneCountry(std::string_view text) {
    for (std::string_view name : COUNTRY_NAMES) {
        for (std::size_t at = text.find(name); at != std::string_view::npos;
             at = text.find(name, at + 1)) {
            // A name must not touch another letter on either side, so "Indiana" matches neither
            // "India" nor "Indian". After such a false match the search goes on, since the real
            // name may follow.
            bool startOk = at == 0 || !IsLetter(text[at - 1]);
            std::size_t end = at + name.size();
            bool endOk = end >= text.size() || !IsLetter(text[end]);
            if (startOk && endOk) return true;
        }
    }
    return false;
}

// The name must match in full and in WordNet's form, lower case with underscores, as in
// "computer_science".
bool IsTechnicalDomain(std::string_view domain) {
    return TECHNICAL_DOMAINS.count(domain) > 0;
}

// Compares whole tokens, so "lawn" is not taken for "law". An inflected form counts only if it is
// listed itself.
bool NamesTechnicalSubject(std::string_view text) {
    for (const std::string& t : HintTokens(text))
        if (TECHNICAL_SUBJECTS.count(t)) return true;
    return false;
}

// Tells whether a hint token would hand the player the answer. The tests go from the same word
// through inflection and word family to likeness of spelling, and one match is enough. Both words
// must be in lower case. FindVarietyClashes uses it too, to see whether a hint names another word
// of the level.
bool TokenRevealsWord(const EnglishLexicon& lexicon, std::string_view word,
                      std::string_view token) {
    // Single letters, such as the "s" left from "dog's", say nothing about the answer.
    if (token.size() < 2) return false;
    const WordNet& wn = *lexicon.wordnet;
    const std::string w(word), t(token);
    if (t == w) return true;
    // The token itself is added to its base forms so that the loops below treat it like them and
    // need no separate case.
    std::set<std::string> tokenBases = wn.BaseForms(t);
    tokenBases.insert(t);
    if (tokenBases.count(w)) return true;  // an inflection: angrier, spoke
    // derivation, one step from the word or from a form of the token: anger, speech, loss
    const std::set<std::string>& relatives = lexicon.RelativesOf(w);
    for (const std::string& b : tokenBases) {
        if (relatives.count(b)) return true;
        const std::set<std::string>& theirs = lexicon.RelativesOf(b);
        if (theirs.count(w)) return true;
        // two words derived from one: successful / succeed (both from success)
        for (const std::string& r : theirs)
            if (relatives.count(r)) return true;
    }
    // the word with a derivational suffix: mean / meaningful, lead / leadership
    for (std::string_view suffix : DERIVATIONAL_SUFFIXES) {
        if (t.size() == w.size() + suffix.size() && StartsWith(t, w) &&
            std::string_view(t).substr(w.size()) == suffix)
            return true;
        // The other direction, with the token's base forms: "teaching" leads to "teach", and
        // "teach" with "er" is the answer "teacher". The base needs three letters, so "so" does
        // not match "soy" here.
        for (const std::string& b : tokenBases)
            if (w.size() == b.size() + suffix.size() && b.size() >= 3 && StartsWith(w, b) &&
                std::string_view(w).substr(b.size()) == suffix)
                return true;
    }
    // one word the beginning or end of the other ("over" / overcome, "mind" / remind, "across" /
    // cross), or a long shared beginning, the stem ("producing" / productive); a function word
    // is chance unless it begins the word ("something" / thing, "very" / recovery)
    const std::size_t longer = std::max(t.size(), w.size()), shorter = std::min(t.size(), w.size());
    if (!IsFunctionWord(t) || (t.size() < w.size() && StartsWith(w, t))) {
        const std::string_view inner =
            t.size() < w.size() ? std::string_view(t) : std::string_view(w);
        const std::string_view outer =
            t.size() < w.size() ? std::string_view(w) : std::string_view(t);
        // The shorter word must make up at least half of the longer: "mind" in "remind" gives 2 *
        // 4 >= 6 and "over" in "overcome" just reaches 8 >= 8, but "over" in "overlooked" has 8
        // against 10 and passes this test by.
        if (shorter >= WHOLE_WORD_MIN_LETTERS && 2 * shorter >= longer &&
            (StartsWith(outer, inner) || outer.substr(longer - shorter) == inner))
            return true;
        std::size_t prefix = 0;
        while (prefix < shorter && t[prefix] == w[prefix]) ++prefix;
        // "producing" and "productive" share "produc", six letters; 2 * 6 >= 10, so they count as
        // one stem. Without the half rule, long words with a short common beginning would be
        // refused by chance.
        if (prefix >= STEM_MIN_LETTERS && 2 * prefix >= longer) return true;
    }
    // the word with a negative prefix: fair / unfair, able / unable
    for (std::string_view prefix : {"un", "in", "im", "il", "ir", "dis", "non", "mis"}) {
        // At least three letters must remain after the prefix, so a short word that merely starts
        // with "in" or "un" is not taken apart.
        if (t.size() > prefix.size() + 2 && StartsWith(t, prefix) && t.substr(prefix.size()) == w)
            return true;
        if (w.size() > prefix.size() + 2 && StartsWith(w, prefix) && w.substr(prefix.size()) == t)
            return true;
    }
    // compounds with another common word: sun + light, bed + room, birth + day
    auto isWord = [&](std::string_view piece) {
        return piece.size() >= 3 && lexicon.scowlSize.count(std::string(piece)) > 0;
    };
    // A compound counts only if the other piece is a listed word too: "sunlight" gives away "sun"
    // because "light" is one. The branch below does the same when the answer is the longer word,
    // and there the token needs three letters.
    if (t.size() > w.size() && !IsFunctionWord(t)) {
        if (StartsWith(t, w) && isWord(std::string_view(t).substr(w.size()))) return true;
        if (t.substr(t.size() - w.size()) == w &&
            isWord(std::string_view(t).substr(0, t.size() - w.size())))
            return true;
    } else if (w.size() > t.size() && !IsFunctionWord(t) && t.size() >= 3) {
        if (StartsWith(w, t) && isWord(std::string_view(w).substr(t.size()))) return true;
        if (w.substr(w.size() - t.size()) == t &&
            isWord(std::string_view(w).substr(0, w.size() - t.size())))
            return true;
    }
    return false;
}

// Applies to the words of a hint, so that a word kept out as an answer does not come back in a
// definition. The exception for "sex" comes before the lookup, or an excluded entry for it would
// override the finer rule of NamesSensitiveTopic.
bool IsExcludedToken(const EnglishLexicon& lexicon, std::string_view token) {
    // the topic rule reads "sex" in its context: "the sex that can have babies" is fine
    if (token == "sex") return false;
    if (lexicon.excluded.count(token)) return true;
    // an inflection of a left-out word, with part-of-speech checks: "butter" is no "butt"
    const auto left = lexicon.wordnet->InflectionBases(
        token, [&](const std::string& b) { return lexicon.excluded.count(b) > 0; });
    return !left.empty();
}

// Compares the exact token, which is why "biscuit" and "biscuits" are listed separately.
bool NamesDifferentThings(std::string_view token) {
    return DIFFERENT_THINGS.count(token) > 0;
}

// Three letters leave little to work with, so a rare word of that length is hard to guess. The
// values are base-10 logarithms: lower means rarer, and one exactly at the limit is not hard.
bool IsHardThreeLetterWord(const EnglishLexicon& lexicon, std::string_view word) {
    return word.size() == 3 && lexicon.log10p(std::string(word)) < HARD_THREE_LETTER_LOG10P;
}

// A number word is known by a synonym in WordNet written in digits, as "12" beside "twelve". The
// test for an empty lemma is needed because all_of is true for an empty range.
bool IsNumberWord(const WordNet& wordnet, std::string_view word) {
    for (const WordSense& s : wordnet.Senses(word)) {
        const Synset* synset = wordnet.Find(s.pos, s.offset);
        if (!synset) continue;
        for (const std::string& lemma : synset->words)
            if (!lemma.empty() && std::all_of(lemma.begin(), lemma.end(),
                                              [](char c) { return c >= '0' && c <= '9'; }))
                return true;
    }
    return false;
}

// A token counts as frequent as its best-known form, so a seldom used plural is not held against a
// common noun. A base form has to be in the SCOWL lists, which keeps a chance base from lending
// its frequency.
double TokenLog10p(const EnglishLexicon& lexicon, std::string_view token) {
    double best = lexicon.log10p(std::string(token));
    for (const std::string& b : lexicon.wordnet->BaseForms(token))
        if (lexicon.scowlSize.count(b)) best = std::max(best, lexicon.log10p(b));
    return best;
}

// The smallest size among the token and its base forms, where smaller means more common. 99 stands
// for "not listed" and lies above the sizes LoadScowl reads, so an unlisted word counts as less
// common than a listed one. The American list is searched too, for spellings the general list
// lacks.
int TokenScowlSize(const EnglishLexicon& lexicon, std::string_view token) {
    int best = 99;
    auto look = [&](const std::string& w) {
        for (const auto* sizes : {&lexicon.scowlSize, &lexicon.americanSize})
            if (auto it = sizes->find(w); it != sizes->end()) best = std::min(best, it->second);
    };
    look(std::string(token));
    for (const std::string& b : lexicon.wordnet->BaseForms(token)) look(b);
    return best;
}

// Finds signs that a text was cut or pieced together badly: unbalanced brackets or quotation
// marks, an ending in mid-phrase, and neighbouring words that do not follow each other in English.
// It needs no lexicon, so HintFromGloss can use it to move on to the next clause.
std::optional<std::string> BrokenTextProblem(std::string_view hint) {
    int depth = 0, quotes = 0;
    for (char c : hint) {
        if (c == '(') ++depth;
        // The depth is lowered only for a ")", and going below zero is reported at once. Counting
        // alone would accept ")(", which ends at zero.
        if (c == ')' && --depth < 0) return "a closing bracket without an opening one";
        if (c == '"') ++quotes;
    }
    if (depth != 0) return "an unclosed bracket";
    if (quotes % 2) return "an unclosed quotation mark";
    std::string_view rest = hint;
    while (!rest.empty() && (rest.back() == ')' || rest.back() == ' ')) rest.remove_suffix(1);
    std::vector<std::string> tokens = HintTokens(rest);
    if (tokens.empty()) return "no words";
    // Stricter than grammar asks: "a place to sit in" is refused as well, since its end looks the
    // same as a cut.
    if (DANGLING.count(tokens.back())) return "cut off after \"" + tokens.back() + "\"";
    static const std::set<std::string, std::less<>> articles = {"a", "an", "the"};
    static const std::set<std::string, std::less<>> prepositions = {"during", "of",   "by",
                                                                    "for",    "from", "with"};
    std::vector<std::string> raw;  // words as written, digits kept
    {
        std::string current;
        for (char c : hint) {
            if (IsLetter(c) || (c >= '0' && c <= '9'))
                current += c;
            else if (!current.empty())
                raw.push_back(std::move(current)), current.clear();
        }
        if (!current.empty()) raw.push_back(current);
    }
    for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
        std::string a = ToLowerInvariant(raw[i]), b = ToLowerInvariant(raw[i + 1]);
        // Catches what remains when a word has dropped out, such as "the of" or "a and".
        // Punctuation between the two is not seen here.
        if (articles.count(a) &&
            (articles.count(b) || prepositions.count(b) || b == "and" || b == "or" || b == "is"))
            return "\"" + a + " " + b + "\"";
        if (prepositions.count(a) && prepositions.count(b)) return "\"" + a + " " + b + "\"";
        // "a 270 degrees", "a 73-136 knots": an article before numbers and a plural
        if (a == "a" && !b.empty() && b[0] >= '0' && b[0] <= '9' && b != "1") {
            // Steps over the numbers to the word they count. "a 73-136 knots" gives 73 and 136,
            // then "knots" with its plural "s", and is refused; "a 12 inch ruler" stops at "inch"
            // and passes.
            std::size_t k = i + 1;
            while (k < raw.size() && raw[k][0] >= '0' && raw[k][0] <= '9') ++k;
            // More than two letters are asked for so that "is" or "as" after a number is not read
            // as a plural.
            if (k < raw.size() && raw[k].size() > 2 && raw[k].back() == 's')
                return "\"a " + b + " " + raw[k] + "\"";
        }
    }
    return std::nullopt;
}

// The full test of a hint for one answer, and the same for a gloss and for a finished list. Rules
// on the text as a whole come first and then those on its tokens; the first broken rule is
// returned. Rules that depend on the level are left to LevelHintProblem.
std::optional<std::string> HintProblem(const EnglishLexicon& lexicon, std::string_view word,
                                       std::string_view hint) {
    if (hint.empty()) return "no hint";
    if (hint.size() > 100) return "longer than 100 characters";
    if (auto broken = BrokenTextProblem(hint)) return "broken text: " + *broken;
    if (IsThin(hint)) return "too thin to guess from";
    if (NamesSensitiveTopic(hint)) return "a topic the game leaves out";
    if (NamesOneCountry(hint)) return "a sense of one country";
    // Digits would give a number word away without sharing a letter with it: "the cardinal number
    // that is the sum of 11 and 1" for "twelve".
    if (IsNumberWord(*lexicon.wordnet, word) &&
        std::any_of(hint.begin(), hint.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "digits in the hint of a number word";
    const double answer = lexicon.log10p(std::string(word));
    for (const std::string& t : HintTokens(hint)) {
        if (TokenRevealsWord(lexicon, word, t)) return "gives the word away with \"" + t + "\"";
        if (lexicon.britishOnly.count(t)) return "British spelling \"" + t + "\"";
        if (NamesDifferentThings(t))
            return "\"" + t + "\" names different things in the US and the UK";
        if (IsExcludedToken(lexicon, t)) return "\"" + t + "\" is a word the game leaves out";
        // Function words skip the rarity test alone. The tests above still apply to them, because
        // "something" can give away "thing".
        if (IsFunctionWord(t)) continue;
        // Both must hold: the token is outside the common sizes and also much less frequent than
        // the answer. A rare answer may thus have a fairly rare word in its hint. The margin is in
        // powers of ten, so a difference of 1 means ten times less frequent.
        if (TokenScowlSize(lexicon, t) > COMMON_SCOWL_SIZE &&
            TokenLog10p(lexicon, t) < answer - RARE_MARGIN)
            return "\"" + t + "\" is much rarer than the word";
    }
    return std::nullopt;
}

// Adds what the first levels ask beyond HintProblem, which has to be run as well. Levels count
// from 1, and those after BEGINNER_LEVELS pass without a look at the hint.
std::optional<std::string> LevelHintProblem(const EnglishLexicon& lexicon, std::string_view word,
                                            std::string_view hint, int level) {
    if (level > BEGINNER_LEVELS) return std::nullopt;
    if (hint.size() > BEGINNER_MAX_HINT)
        return "longer than " + std::to_string(BEGINNER_MAX_HINT) + " characters";
    const double answer = lexicon.log10p(std::string(word));
    for (const std::string& t : HintTokens(hint)) {
        if (IsFunctionWord(t)) continue;
        // The same margin as in HintProblem but with the beginners' size limit, so the two rules
        // can be set apart from each other.
        if (TokenScowlSize(lexicon, t) > BEGINNER_SCOWL_SIZE &&
            TokenLog10p(lexicon, t) < answer - RARE_MARGIN)
            return "\"" + t + "\" is much rarer than the word";
    }
    return std::nullopt;
}

// Checks a list in play order, where an entry's index decides its level, so moving an entry can
// both solve a clash and cause one. A clash between two entries carries the index of the later
// one. The flag at its end is true when the word or hint does not suit its level, and false when
// it clashes with another entry.
std::vector<VarietyClash> FindVarietyClashes(const EnglishLexicon& lexicon,
                                             const std::vector<EnglishWordEntry>& entries) {
    std::vector<VarietyClash> clashes;
    // With ten words a level, indexes 0 to 9 are level 1 and index 10 starts level 2.
    auto level = [](std::size_t i) { return static_cast<int>(i / LEVEL_SIZE) + 1; };
    auto where = [&](std::size_t i) {
        return "\"" + entries[i].word + "\" (level " + std::to_string(level(i)) + ")";
    };
    std::map<std::string, std::size_t> firstWithHint;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EnglishWordEntry& e = entries[i];
        if (auto problem = LevelHintProblem(lexicon, e.word, e.definition, level(i)))
            clashes.push_back({i, where(i) + ": a beginner's hint " + *problem, true});
        if (level(i) <= LATE_HARD_WORD_LEVEL && IsHardThreeLetterWord(lexicon, e.word))
            clashes.push_back({i,
                               where(i) + ": a hard three-letter word before level " +
                                   std::to_string(LATE_HARD_WORD_LEVEL + 1),
                               true});
        // emplace keeps the first entry with a hint, so a third use is also reported against the
        // first. Unlike the checks below, this one covers the whole list, and the texts must be
        // identical.
        auto [it, added] = firstWithHint.emplace(e.definition, i);
        if (!added)
            clashes.push_back({i, where(i) + " has the hint of " + where(it->second), false});
    }
    for (std::size_t start = 0; start < entries.size(); start += LEVEL_SIZE) {
        // The last level may be short, so its end is held to the size of the list.
        std::size_t end = std::min(entries.size(), start + LEVEL_SIZE);
        for (std::size_t i = start; i < end; ++i) {
            std::string letters = entries[i].word;
            // Anagrams have the same letters once sorted: "earth" and "heart" both become "aehrt".
            std::sort(letters.begin(), letters.end());
            std::vector<std::string> tokens = HintTokens(entries[i].definition);
            // Goes over both orders of a pair, since the hint of the first may name the second or
            // the other way round. Being anagrams is mutual, so that test asks for j > i and
            // reports the pair once.
            for (std::size_t j = start; j < end; ++j) {
                if (j == i) continue;
                std::string other = entries[j].word;
                std::sort(other.begin(), other.end());
                if (j > i && other == letters)
                    clashes.push_back({j,
                                       "level " + std::to_string(level(i)) +
                                           " holds the anagrams \"" + entries[i].word +
                                           "\" and \"" + entries[j].word + "\"",
                                       false});
                for (const std::string& t : tokens) {
                    if (TokenRevealsWord(lexicon, entries[j].word, t)) {
                        clashes.push_back({std::max(i, j),
                                           "the hint of \"" + entries[i].word + "\" names \"" +
                                               entries[j].word + "\" of the same level (\"" + t +
                                               "\")",
                                           false});
                        // One telling token is enough; without the break a hint could be reported
                        // several times against the same word.
                        break;
                    }
                }
            }
        }
    }
    return clashes;
}

// The texts alone, for callers that report clashes and do not move entries. They keep the order of
// FindVarietyClashes: first the findings on single entries and repeated hints, then those within
// each level.
std::vector<std::string> VarietyProblems(const EnglishLexicon& lexicon,
                                         const std::vector<EnglishWordEntry>& entries) {
    std::vector<std::string> problems;
    for (VarietyClash& clash : FindVarietyClashes(lexicon, entries))
        problems.push_back(std::move(clash.problem));
    return problems;
}

}  // namespace Velunor::Tools
