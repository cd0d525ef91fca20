// What one word's senses give: the reviewed sense file's lines, the hint a WordNet sense gives or
// the reason it gives none, and the reviewer's account of every sense of a word. The dictionary's
// pipeline over all words (english_dictionary.cpp) builds on these.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "tools/english_dictionary.h"

namespace Velunor::Tools {

namespace {

// Senses in these usage domains never give the hint; a word with a sense in the last two is left
// out of the dictionary altogether (english_dictionary.cpp).
const std::set<std::string, std::less<>> BAD_USAGE = {
    "trade_name", "trademark",     "plural",    "archaism",    "acronym",   "combining_form",
    "slang",      "disparagement", "euphemism", "intensifier", "obscenity", "ethnic_slur"};

}  // namespace

bool IsDictionaryWord(std::string_view w) {
    return w.size() >= static_cast<std::size_t>(ENGLISH_MIN_LETTERS) &&
           w.size() <= static_cast<std::size_t>(ENGLISH_MAX_LETTERS) &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string SenseName(const WordSense& sense) {
    return std::string(1, sense.pos) + "." + std::to_string(sense.number);
}

// Reading stops at the first bad line, with its number and the reason in `error` when that is not
// null; empty text gives an empty map. The word is checked before the field count, so "cat n.1"
// with a space for the tab is reported as a bad word.
std::optional<std::map<std::string, ReviewedSense>> ParseReviewedSenses(std::string_view text,
                                                                        std::string* error) {
    std::map<std::string, ReviewedSense> out;
    std::size_t pos = 0, number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The comment goes before the trailing blanks are stripped, so blanks in front of "#" go
        // too and a wording cannot hold a "#". A tab left at the end is dropped as well, and such
        // a line reads as one without a wording.
        if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        auto fail =
            [&](const std::string& why) -> std::optional<std::map<std::string, ReviewedSense>> {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        std::vector<std::string> fields;
        // Splits at every tab and keeps empty fields, so two tabs in a row give an empty field
        // between them. The last field runs to the end of the line.
        for (std::size_t start = 0;;) {
            std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        ReviewedSense r;
        r.line = number;
        r.word = fields[0];
        if (!IsDictionaryWord(r.word))
            return fail("\"" + r.word + "\" is not a word of 3 to 10 letters a-z");
        if (fields.size() < 2 || fields.size() > 3)
            return fail("expected \"word<TAB>sense\" with an optional wording after a tab");
        const std::string& sense = fields[1];
        if (sense == "-") {
            r.drop = true;
            if (fields.size() == 3) return fail("a left-out word takes no wording");
        } else {
            // Three characters are the least a sense can have: letter, dot and one digit. "r" is
            // not accepted because SenseHint refuses adverb senses.
            if (sense.size() < 3 || sense[1] != '.' ||
                std::string_view("nva").find(sense[0]) == std::string_view::npos)
                return fail("the sense \"" + sense + "\" is not n.N, v.N or a.N");
            r.pos = sense[0];
            auto [numEnd, ec] =
                std::from_chars(sense.data() + 2, sense.data() + sense.size(), r.number);
            // The number must fill the rest of the field: "n.2x" stops at "x", "n.0" is below 1,
            // and a number too large for an int sets `ec`.
            if (ec != std::errc() || numEnd != sense.data() + sense.size() || r.number < 1)
                return fail("the sense \"" + sense + "\" has no sense number");
            if (fields.size() == 3) {
                r.wording = fields[2];
                if (r.wording.empty()) return fail("an empty wording");
            }
        }
        // emplace leaves an existing entry alone, so `it` still points to the first review and
        // gives its line for the message.
        if (auto [it, added] = out.emplace(r.word, r); !added)
            return fail("\"" + r.word + "\" is already reviewed on line " +
                        std::to_string(it->second.line));
    }
    return out;
}

// The checks run from the sense's labels to the definition and then to the hint itself, and the
// first that fails gives the reason. `reason` is written only on a refusal, so it means nothing
// when a hint comes back.
std::optional<std::string> SenseHint(const EnglishLexicon& lexicon, std::string_view word,
                                     const WordSense& sense, std::string* reason) {
    auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    const WordNet& wn = *lexicon.wordnet;
    const Synset* synset = wn.Find(sense.pos, sense.offset);
    if (!synset) return refuse("no synset");
    if (sense.pos == 'r') return refuse("an adverb sense");
    if (WordNet::LemmaInSynset(*synset, word) != word) return refuse("a name (capitalised)");
    for (const std::string& d : wn.Domains(*synset, ";u"))
        if (BAD_USAGE.count(d)) return refuse("usage label " + d);
    for (const std::string& d : wn.Domains(*synset, ";c"))
        if (IsTechnicalDomain(d)) return refuse("technical domain " + d);
    if (!wn.Domains(*synset, ";r").empty()) return refuse("a sense of one region");
    std::string definition;
    // Joins all the definition clauses for the topic checks, although HintFromGloss looks at no
    // more than three. A left-out topic in a later clause therefore still refuses the sense, while
    // a clause that opens with a quotation mark is not read.
    for (const std::string& clause : DefinitionClauses(synset->gloss)) definition += clause + "; ";
    if (NamesSensitiveTopic(definition)) return refuse("a topic the game leaves out");
    if (NamesOneCountry(definition)) return refuse("a sense of one country");
    if (NamesTechnicalSubject(definition)) return refuse("a technical definition");
    std::string why;
    auto hint = HintFromGloss(synset->gloss, &why);
    if (!hint) return refuse(why);
    auto problem = HintProblem(lexicon, word, *hint);
    // The full hint is tried first, so an aside that breaks no rule stays. If the shortened hint
    // fails too, the refusal below names the problem of the full one.
    if (problem && hint->find('(') != std::string::npos) {
        // an aside may be what breaks the rule: "(as opposed to a woman)" for "man"
        std::string shorter = WithoutAsides(*hint);
        if (!HintProblem(lexicon, word, shorter)) return shorter;
    }
    if (problem) return refuse(*problem);
    return hint;
}

// Runs the same SenseHint as the dictionary, so the account matches what the build would decide. A
// sense's line reads like: n.2 (5) [label]: "hint", where 5 is its tag count; a refused sense
// shows the reason instead.
std::string ExplainEnglishWord(const EnglishLexicon& lexicon, std::string_view word) {
    const WordNet& wn = *lexicon.wordnet;
    std::string out = std::string(word) + ":";
    auto size = lexicon.scowlSize.find(std::string(word));
    out += " SCOWL size " +
           (size == lexicon.scowlSize.end() ? std::string("none") : std::to_string(size->second));
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", lexicon.log10p(std::string(word)));
    out += ", log10p " + std::string(number) + "\n";
    for (const WordSense& s : wn.Senses(word)) {
        std::string why;
        auto hint = SenseHint(lexicon, word, s, &why);
        std::string labels;
        for (const char* symbol : {";c", ";u", ";r"})
            for (const std::string& d : wn.Domains(*wn.Find(s.pos, s.offset), symbol))
                labels += " [" + d + "]";
        out += "  " + SenseName(s) + " (" + std::to_string(s.tagCount) + ")" + labels + ": " +
               (hint ? "\"" + *hint + "\"" : "refused: " + why) + "\n";
    }
    return out;
}

}  // namespace Velunor::Tools
