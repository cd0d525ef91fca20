#include "tools/english_dictionary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "tools/khmer_levels.h"

namespace Velunor::Tools {

namespace {

constexpr int SCOWL_MAX_SIZE = 35;  // SCOWL "small": sizes 10, 20 and 35
constexpr std::size_t SOFT_MAX_HINT = 80;
constexpr std::size_t SENSES_TRIED = 4;
// How many words of each length to keep: the most frequent ones of that length.
constexpr std::pair<int, std::size_t> QUOTA[] = {{3, 110}, {4, 190}, {5, 210}, {6, 210},
                                                 {7, 190}, {8, 160}, {9, 120}, {10, 90}};
// difficulty = letters + RARITY_WEIGHT * rarity + VAGUE_WEIGHT * (1 - share); rarity is the
// word's frequency percentile in the list (0 the most frequent), share the part of its SemCor
// uses that the hint's sense covers.
constexpr double RARITY_WEIGHT = 3.0;
constexpr double VAGUE_WEIGHT = 1.5;
constexpr double FALLBACK_PENALTY = 0.3;  // log10 frequency taken off a hint of a later sense
// A hint from a sense with less than MIN_SHARE of the tags of the word's most used sense
// misleads (when that sense has at least MIN_TOP_COUNT tags).
constexpr double MIN_SHARE = 0.15;
constexpr int MIN_TOP_COUNT = 4;

// Senses in these usage domains never give the hint; a word with a sense in the last two is
// left out altogether.
const std::set<std::string, std::less<>> BAD_USAGE = {
    "trade_name", "trademark",     "plural",    "archaism",    "acronym",   "combining_form",
    "slang",      "disparagement", "euphemism", "intensifier", "obscenity", "ethnic_slur"};
const std::set<std::string, std::less<>> BAD_WORD_USAGE = {"obscenity", "ethnic_slur"};

// Function words that WordNet also lists as nouns or verbs ("can" a container, "will" a
// faculty): the language model counts them in their function-word use.
const std::set<std::string, std::less<>> FUNCTION_HOMOGRAPHS = {
    "all",    "another", "any",  "are",  "but",      "bye",        "can",     "could", "despite",
    "either", "few",     "how",  "may",  "might",    "must",       "neither", "off",   "out",
    "shall",  "should",  "that", "what", "whatever", "whatsoever", "when",    "where", "which",
    "while",  "who",     "why",  "will", "would",    "wow",        "yet"};

int PosOrder(WordNetPos pos) {
    switch (pos) {
        case 'n':
            return 0;
        case 'v':
            return 1;
        case 'a':
            return 2;
        default:
            return 3;
    }
}

bool PlainWord(std::string_view w) {
    return w.size() >= static_cast<std::size_t>(ENGLISH_MIN_LETTERS) &&
           w.size() <= static_cast<std::size_t>(ENGLISH_MAX_LETTERS) &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

struct Option {
    WordSense sense;
    std::string hint;
    std::size_t index = 0;  // position among the word's senses by use
};

struct Candidate {
    std::string word;
    std::vector<Option> options;
    int wordTags = 0;
    int senseCount = 0;
    bool reviewed = false;
    double log10p = 0;
    // filled when chosen
    Option chosen;
    double commonness = 0;
};

std::string Count(std::string_view what, std::size_t n) {
    return std::string(what) + "\t" + std::to_string(n);
}

}  // namespace

std::string SenseName(const WordSense& sense) {
    return std::string(1, sense.pos) + "." + std::to_string(sense.number);
}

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
        if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        auto fail =
            [&](const std::string& why) -> std::optional<std::map<std::string, ReviewedSense>> {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        ReviewedSense r;
        r.line = number;
        r.word = fields[0];
        if (!PlainWord(r.word))
            return fail("\"" + r.word + "\" is not a word of 3 to 10 letters a-z");
        if (fields.size() < 2 || fields.size() > 3)
            return fail("expected \"word<TAB>sense\" with an optional wording after a tab");
        const std::string& sense = fields[1];
        if (sense == "-") {
            r.drop = true;
            if (fields.size() == 3) return fail("a left-out word takes no wording");
        } else {
            if (sense.size() < 3 || sense[1] != '.' ||
                std::string_view("nva").find(sense[0]) == std::string_view::npos)
                return fail("the sense \"" + sense + "\" is not n.N, v.N or a.N");
            r.pos = sense[0];
            auto [numEnd, ec] =
                std::from_chars(sense.data() + 2, sense.data() + sense.size(), r.number);
            if (ec != std::errc() || numEnd != sense.data() + sense.size() || r.number < 1)
                return fail("the sense \"" + sense + "\" has no sense number");
            if (fields.size() == 3) {
                r.wording = fields[2];
                if (r.wording.empty()) return fail("an empty wording");
            }
        }
        if (auto [it, added] = out.emplace(r.word, r); !added)
            return fail("\"" + r.word + "\" is already reviewed on line " +
                        std::to_string(it->second.line));
    }
    return out;
}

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
    for (const std::string& clause : DefinitionClauses(synset->gloss)) definition += clause + "; ";
    if (NamesSensitiveTopic(definition)) return refuse("a topic the game leaves out");
    if (NamesOneCountry(definition)) return refuse("a sense of one country");
    if (NamesTechnicalSubject(definition)) return refuse("a technical definition");
    std::string why;
    auto hint = HintFromGloss(synset->gloss, &why);
    if (!hint) return refuse(why);
    auto problem = HintProblem(lexicon, word, *hint);
    if (problem && hint->find('(') != std::string::npos) {
        // an aside may be what breaks the rule: "(as opposed to a woman)" for "man"
        std::string shorter = WithoutAsides(*hint);
        if (!HintProblem(lexicon, word, shorter)) return shorter;
    }
    if (problem) return refuse(*problem);
    return hint;
}

std::optional<EnglishDictionary> BuildEnglishDictionary(const EnglishDictionarySources& sources,
                                                        std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<EnglishDictionary> {
        if (error) *error = why;
        return std::nullopt;
    };
    const EnglishLexicon& lexicon = *sources.lexicon;
    const WordNet& wn = *lexicon.wordnet;
    std::string parseError;
    auto reviewed = ParseReviewedSenses(sources.senses, &parseError);
    if (!reviewed) return fail("the reviewed senses: " + parseError);
    std::set<std::string, std::less<>> excluded;
    for (const std::string& w : ParseWordList(sources.excluded)) excluded.insert(w);

    EnglishDictionary dictionary;
    auto isCommon = [&](const std::string& w) {
        auto it = lexicon.scowlSize.find(w);
        return it != lexicon.scowlSize.end() && it->second <= SCOWL_MAX_SIZE;
    };
    std::size_t lemmas = 0, common = 0, blocked = 0, adverbs = 0, names = 0, noHint = 0, minor = 0;
    std::vector<std::string> reviewProblems;
    std::map<std::string, Candidate> pool;
    for (const auto& lemmaSenses : wn.AllSenses()) {
        // named, not bound: lambdas below capture them
        const std::string& lemma = lemmaSenses.first;
        const std::vector<WordSense>& senses = lemmaSenses.second;
        if (!PlainWord(lemma)) continue;
        ++lemmas;
        if (!isCommon(lemma)) continue;
        ++common;
        auto review = reviewed->find(lemma);
        bool blockedBase = !wn.InflectionBases(lemma, [&](const std::string& b) {
                                  return excluded.count(b) > 0;
                              }).empty();
        bool badUsage = std::any_of(senses.begin(), senses.end(), [&](const WordSense& s) {
            const Synset* synset = wn.Find(s.pos, s.offset);
            for (const std::string& d : wn.Domains(*synset, ";u"))
                if (BAD_WORD_USAGE.count(d)) return true;
            return false;
        });
        if (excluded.count(lemma) || FUNCTION_HOMOGRAPHS.count(lemma) || blockedBase ||
            NamesSensitiveTopic(lemma) || badUsage ||
            (review != reviewed->end() && review->second.drop)) {
            ++blocked;
            continue;
        }
        Candidate c;
        c.word = lemma;
        c.senseCount = static_cast<int>(senses.size());
        int adverbTags = 0;
        for (const WordSense& s : senses) {
            c.wordTags += s.tagCount;
            if (s.pos == 'r') adverbTags += s.tagCount;
        }
        if (c.wordTags >= 3 && adverbTags * 2 >= c.wordTags) {
            ++adverbs;
            continue;
        }
        if (std::none_of(senses.begin(), senses.end(), [&](const WordSense& s) {
                return WordNet::LemmaInSynset(*wn.Find(s.pos, s.offset), lemma) == lemma;
            })) {
            ++names;
            continue;
        }
        std::vector<WordSense> order = senses;
        std::stable_sort(order.begin(), order.end(), [](const WordSense& a, const WordSense& b) {
            if (a.tagCount != b.tagCount) return a.tagCount > b.tagCount;
            if (PosOrder(a.pos) != PosOrder(b.pos)) return PosOrder(a.pos) < PosOrder(b.pos);
            return a.number < b.number;
        });
        if (review != reviewed->end()) {
            const ReviewedSense& r = review->second;
            const WordSense* sense = wn.Sense(lemma, r.pos, r.number);
            if (!sense) {
                reviewProblems.push_back(lemma + ": WordNet has no sense " + r.pos + "." +
                                         std::to_string(r.number));
                continue;
            }
            Option o;
            o.sense = *sense;
            for (std::size_t i = 0; i < order.size(); ++i)
                if (order[i].pos == sense->pos && order[i].number == sense->number) o.index = i;
            std::string why;
            if (!r.wording.empty()) {
                if (auto problem = HintProblem(lexicon, lemma, r.wording)) {
                    reviewProblems.push_back(lemma +
                                             ": the reviewed wording breaks a rule: " + *problem);
                    continue;
                }
                o.hint = r.wording;
            } else if (auto hint = SenseHint(lexicon, lemma, *sense, &why)) {
                o.hint = *hint;
            } else {
                reviewProblems.push_back(lemma + ": the reviewed sense " + SenseName(*sense) +
                                         " gives no hint: " + why);
                continue;
            }
            c.options.push_back(std::move(o));
            c.reviewed = true;
        } else {
            for (std::size_t i = 0; i < order.size() && i < SENSES_TRIED; ++i) {
                if (auto hint = SenseHint(lexicon, lemma, order[i], nullptr))
                    c.options.push_back({order[i], *hint, i});
            }
            if (c.options.empty()) {
                ++noHint;
                continue;
            }
            // prefer a short gloss of a sense at least half as used
            if (c.options[0].hint.size() > SOFT_MAX_HINT) {
                for (std::size_t i = 1; i < c.options.size(); ++i) {
                    if (c.options[i].hint.size() <= SOFT_MAX_HINT &&
                        c.options[i].sense.tagCount * 2 >= c.options[0].sense.tagCount) {
                        std::rotate(c.options.begin(), c.options.begin() + static_cast<long>(i),
                                    c.options.begin() + static_cast<long>(i) + 1);
                        break;
                    }
                }
            }
            if (order[0].tagCount >= MIN_TOP_COUNT &&
                c.options[0].sense.tagCount < MIN_SHARE * order[0].tagCount) {
                ++minor;  // only a minor sense gives a hint: "hot" -> "violent activity"
                continue;
            }
        }
        pool.emplace(lemma, std::move(c));
    }
    if (!reviewProblems.empty()) {
        std::string all = "the reviewed senses do not fit the rules:";
        for (const std::string& p : reviewProblems) all += "\n  " + p;
        return fail(all);
    }
    dictionary.steps.push_back(Count("WordNet lemmas of 3-10 letters a-z", lemmas));
    dictionary.steps.push_back(Count("... also in SCOWL sizes 10-35", common));
    dictionary.steps.push_back(Count("drop: excluded, function word or left-out topic", blocked));
    dictionary.steps.push_back(Count("drop: mainly an adverb", adverbs));
    dictionary.steps.push_back(Count("drop: a name only", names));
    dictionary.steps.push_back(Count("drop: no sense gives a usable hint", noHint));
    dictionary.steps.push_back(Count("drop: only a minor sense gives a usable hint", minor));

    // An inflected form of a common word goes (glasses: glass, kept: keep, later: late), so the
    // list never holds a word and its plural or past tense.
    std::vector<std::string> byLength;
    for (const auto& [w, c] : pool) byLength.push_back(w);
    std::stable_sort(
        byLength.begin(), byLength.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::size_t inflected = 0;
    for (const std::string& w : byLength) {
        if (!wn.InflectionBases(w, isCommon).empty()) {
            pool.erase(w);
            ++inflected;
        }
    }
    dictionary.steps.push_back(Count("drop: an inflected form of another word", inflected));
    dictionary.steps.push_back(Count("pool", pool.size()));

    std::vector<Candidate*> byFrequency;
    for (auto& [w, c] : pool) {
        c.log10p = lexicon.log10p(w);
        byFrequency.push_back(&c);
    }
    auto moreFrequent = [](const Candidate* a, const Candidate* b) {
        return a->log10p != b->log10p ? a->log10p > b->log10p : a->word < b->word;
    };
    std::sort(byFrequency.begin(), byFrequency.end(), moreFrequent);
    // Synonyms share a gloss (car, automobile): the more frequent word keeps it, the other takes
    // its next hint when that is not a minor sense.
    std::set<std::string> usedHints;
    for (Candidate* c : byFrequency) {
        const Option& best = c->options[0];
        const Option* pick = &best;
        for (const Option& o : c->options) {
            if (usedHints.count(o.hint)) continue;
            if (&o == &best || o.sense.tagCount >= MIN_SHARE * best.sense.tagCount) pick = &o;
            break;
        }
        c->chosen = *pick;
        usedHints.insert(pick->hint);
        c->commonness = c->log10p - (c->chosen.index ? FALLBACK_PENALTY : 0.0);
    }

    // Choose and rank; the variety rules may then push words out, and the next ones come in.
    std::set<std::string> pushedOut;
    for (int round = 0;; ++round) {
        std::vector<Candidate*> chosen;
        for (auto [letters, quota] : QUOTA) {
            std::vector<Candidate*> ofLength;
            for (Candidate* c : byFrequency)
                if (static_cast<int>(c->word.size()) == letters && !pushedOut.count(c->word))
                    ofLength.push_back(c);
            std::stable_sort(
                ofLength.begin(), ofLength.end(), [](const Candidate* a, const Candidate* b) {
                    return a->commonness != b->commonness ? a->commonness > b->commonness
                                                          : a->word < b->word;
                });
            if (ofLength.size() < quota)
                return fail("only " + std::to_string(ofLength.size()) + " usable words of " +
                            std::to_string(letters) + " letters");
            chosen.insert(chosen.end(), ofLength.begin(),
                          ofLength.begin() + static_cast<long>(quota));
        }
        std::vector<Candidate*> ranked = chosen;
        std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate* a, const Candidate* b) {
            return a->commonness != b->commonness ? a->commonness > b->commonness
                                                  : a->word < b->word;
        });
        dictionary.entries.clear();
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            const Candidate& c = *ranked[i];
            EnglishDictionaryEntry e;
            e.word = c.word;
            e.hint = c.chosen.hint;
            e.sense = c.chosen.sense;
            e.wordTags = c.wordTags;
            e.share = c.wordTags ? static_cast<double>(c.chosen.sense.tagCount) / c.wordTags
                                 : 1.0 / std::max(1, c.senseCount);
            e.log10p = c.log10p;
            double rarity = static_cast<double>(i) / static_cast<double>(ranked.size() - 1);
            e.difficulty = static_cast<double>(c.word.size()) + RARITY_WEIGHT * rarity +
                           VAGUE_WEIGHT * (1 - e.share);
            e.reviewed = c.reviewed;
            dictionary.entries.push_back(std::move(e));
        }
        std::stable_sort(dictionary.entries.begin(), dictionary.entries.end(),
                         [](const EnglishDictionaryEntry& a, const EnglishDictionaryEntry& b) {
                             return a.difficulty != b.difficulty ? a.difficulty < b.difficulty
                                                                 : a.word < b.word;
                         });
        // The later entry of each clash goes.
        std::size_t before = pushedOut.size();
        std::vector<EnglishWordEntry> list = DictionaryWordEntries(dictionary);
        for (const VarietyClash& clash : FindVarietyClashes(lexicon, list))
            pushedOut.insert(list[clash.later].word);
        if (pushedOut.size() == before) break;
        if (round > 200) return fail("the variety rules do not settle");
    }
    dictionary.steps.push_back(Count("pushed out by the variety rules", pushedOut.size()));
    dictionary.steps.push_back(Count("written", dictionary.entries.size()));
    for (const EnglishDictionaryEntry& e : dictionary.entries)
        if (!e.reviewed) dictionary.unreviewed.push_back(e.word);
    return dictionary;
}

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

std::vector<EnglishWordEntry> DictionaryWordEntries(const EnglishDictionary& dictionary) {
    std::vector<EnglishWordEntry> out;
    for (std::size_t i = 0; i < dictionary.entries.size(); ++i)
        out.push_back({dictionary.entries[i].word, dictionary.entries[i].hint, i + 1});
    return out;
}

std::string EnglishDictionaryReview(const EnglishDictionary& dictionary) {
    std::string out = "rank\tlevel\tword\tsense\treviewed\tshare\tlog10p\thint\n";
    char number[32];
    for (std::size_t i = 0; i < dictionary.entries.size(); ++i) {
        const EnglishDictionaryEntry& e = dictionary.entries[i];
        out += std::to_string(i + 1) + "\t" + std::to_string(i / LEVEL_SIZE + 1) + "\t" + e.word +
               "\t" + SenseName(e.sense) + "\t" + (e.reviewed ? "yes" : "no") + "\t";
        std::snprintf(number, sizeof number, "%.2f\t%.2f", e.share, e.log10p);
        out += std::string(number) + "\t" + e.hint + "\n";
    }
    return out;
}

}  // namespace Velunor::Tools
