// The dictionary's pipeline over all of WordNet, one function a stage: the reviewer's files, the
// pool of usable words with their hint options, inflected forms out, one hint each, then the
// words of each length chosen, ranked and settled against the variety rules. What one word's
// senses give is in english_dictionary_senses.cpp.

#include "tools/english_dictionary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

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
// Rounds of pushing out and refilling before the variety rules are taken not to settle.
constexpr int MAX_VARIETY_ROUNDS = 200;

// A word with a sense in these usage domains is left out altogether (a sense in one of the
// wider list of english_dictionary_senses.cpp only gives no hint).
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

bool IsCommon(const EnglishLexicon& lexicon, const std::string& w) {
    auto it = lexicon.scowlSize.find(w);
    return it != lexicon.scowlSize.end() && it->second <= SCOWL_MAX_SIZE;
}

// ---- reading the reviewer's files -----------------------------------------------------------

struct ReviewFiles {
    std::map<std::string, ReviewedSense> reviewed;
    const std::set<std::string, std::less<>>& excluded;
};

std::optional<ReviewFiles> ReadReviewFiles(const EnglishDictionarySources& sources,
                                           std::string* error) {
    std::string parseError;
    auto reviewed = ParseReviewedSenses(sources.senses, &parseError);
    if (!reviewed) {
        if (error) *error = "the reviewed senses: " + parseError;
        return std::nullopt;
    }
    return ReviewFiles{std::move(*reviewed), sources.lexicon->excluded};
}

// ---- the pool: usable words with their hint options -------------------------------------------

// How many lemmas each filter let through or dropped, in the order the steps report them.
struct PoolCounts {
    std::size_t lemmas = 0, common = 0, blocked = 0, adverbs = 0, names = 0, noHint = 0, minor = 0;
};

struct Pool {
    std::map<std::string, Candidate> candidates;
    PoolCounts counts;
    std::vector<std::string> reviewProblems;  // "word: what is wrong with its reviewed line"
};

// Excluded, a function word, an inflection of an excluded word, a left-out topic or a word with
// a sense the game never shows.
bool IsLeftOut(const WordNet& wn, const ReviewFiles& files, const std::string& lemma,
               const std::vector<WordSense>& senses) {
    bool blockedBase = !wn.InflectionBases(lemma, [&](const std::string& b) {
                              return files.excluded.count(b) > 0;
                          }).empty();
    bool badUsage = std::any_of(senses.begin(), senses.end(), [&](const WordSense& s) {
        const Synset* synset = wn.Find(s.pos, s.offset);
        for (const std::string& d : wn.Domains(*synset, ";u"))
            if (BAD_WORD_USAGE.count(d)) return true;
        return false;
    });
    return files.excluded.count(lemma) || FUNCTION_HOMOGRAPHS.count(lemma) || blockedBase ||
           NamesSensitiveTopic(lemma) || badUsage;
}

// The senses most used first: SemCor tags, then noun, verb, adjective, then WordNet's number.
std::vector<WordSense> SensesByUse(const std::vector<WordSense>& senses) {
    std::vector<WordSense> order = senses;
    std::stable_sort(order.begin(), order.end(), [](const WordSense& a, const WordSense& b) {
        if (a.tagCount != b.tagCount) return a.tagCount > b.tagCount;
        if (PosOrder(a.pos) != PosOrder(b.pos)) return PosOrder(a.pos) < PosOrder(b.pos);
        return a.number < b.number;
    });
    return order;
}

// The one option of a reviewed word: its reviewed sense, with the reviewer's wording or the
// sense's own hint. nullopt with what is wrong when the line breaks a rule.
std::optional<Option> ReviewedOption(const EnglishLexicon& lexicon, const std::string& lemma,
                                     const ReviewedSense& r, const std::vector<WordSense>& order,
                                     std::string* problem) {
    const WordSense* sense = lexicon.wordnet->Sense(lemma, r.pos, r.number);
    if (!sense) {
        *problem = "WordNet has no sense " + std::string(1, r.pos) + "." + std::to_string(r.number);
        return std::nullopt;
    }
    Option o;
    o.sense = *sense;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].pos == sense->pos && order[i].number == sense->number) o.index = i;
    std::string why;
    if (!r.wording.empty()) {
        if (auto broken = HintProblem(lexicon, lemma, r.wording)) {
            *problem = "the reviewed wording breaks a rule: " + *broken;
            return std::nullopt;
        }
        o.hint = r.wording;
    } else if (auto hint = SenseHint(lexicon, lemma, *sense, &why)) {
        o.hint = *hint;
    } else {
        *problem = "the reviewed sense " + SenseName(*sense) + " gives no hint: " + why;
        return std::nullopt;
    }
    return o;
}

// The options of a word without a reviewed line: the hints of its first SENSES_TRIED senses by
// use, a short one first when the first is long.
std::vector<Option> TriedOptions(const EnglishLexicon& lexicon, const std::string& lemma,
                                 const std::vector<WordSense>& order) {
    std::vector<Option> options;
    for (std::size_t i = 0; i < order.size() && i < SENSES_TRIED; ++i) {
        if (auto hint = SenseHint(lexicon, lemma, order[i], nullptr))
            options.push_back({order[i], *hint, i});
    }
    if (options.empty()) return options;
    // prefer a short gloss of a sense at least half as used
    if (options[0].hint.size() > SOFT_MAX_HINT) {
        for (std::size_t i = 1; i < options.size(); ++i) {
            if (options[i].hint.size() <= SOFT_MAX_HINT &&
                options[i].sense.tagCount * 2 >= options[0].sense.tagCount) {
                std::rotate(options.begin(), options.begin() + static_cast<long>(i),
                            options.begin() + static_cast<long>(i) + 1);
                break;
            }
        }
    }
    return options;
}

// Only a minor sense gives a hint: "hot" -> "violent activity".
bool OnlyMinorSenseHints(const std::vector<WordSense>& order, const std::vector<Option>& options) {
    return order[0].tagCount >= MIN_TOP_COUNT &&
           options[0].sense.tagCount < MIN_SHARE * order[0].tagCount;
}

Pool GatherPool(const EnglishLexicon& lexicon, const ReviewFiles& files) {
    const WordNet& wn = *lexicon.wordnet;
    Pool pool;
    PoolCounts& n = pool.counts;
    for (const auto& lemmaSenses : wn.AllSenses()) {
        // named, not bound: lambdas below capture them
        const std::string& lemma = lemmaSenses.first;
        const std::vector<WordSense>& senses = lemmaSenses.second;
        if (!IsDictionaryWord(lemma)) continue;
        ++n.lemmas;
        if (!IsCommon(lexicon, lemma)) continue;
        ++n.common;
        auto review = files.reviewed.find(lemma);
        const ReviewedSense* reviewed = review == files.reviewed.end() ? nullptr : &review->second;
        if (IsLeftOut(wn, files, lemma, senses) || (reviewed && reviewed->drop)) {
            ++n.blocked;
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
            ++n.adverbs;
            continue;
        }
        if (std::none_of(senses.begin(), senses.end(), [&](const WordSense& s) {
                return WordNet::LemmaInSynset(*wn.Find(s.pos, s.offset), lemma) == lemma;
            })) {
            ++n.names;
            continue;
        }
        std::vector<WordSense> order = SensesByUse(senses);
        if (reviewed) {
            std::string problem;
            auto option = ReviewedOption(lexicon, lemma, *reviewed, order, &problem);
            if (!option) {
                pool.reviewProblems.push_back(lemma + ": " + problem);
                continue;
            }
            c.options.push_back(std::move(*option));
            c.reviewed = true;
        } else {
            c.options = TriedOptions(lexicon, lemma, order);
            if (c.options.empty()) {
                ++n.noHint;
                continue;
            }
            if (OnlyMinorSenseHints(order, c.options)) {
                ++n.minor;
                continue;
            }
        }
        pool.candidates.emplace(lemma, std::move(c));
    }
    return pool;
}

// An inflected form of a common word goes (glasses: glass, kept: keep, later: late), so the list
// never holds a word and its plural or past tense. Returns how many went.
std::size_t DropInflectedForms(const EnglishLexicon& lexicon,
                               std::map<std::string, Candidate>& pool) {
    std::vector<std::string> byLength;
    for (const auto& [w, c] : pool) byLength.push_back(w);
    std::stable_sort(
        byLength.begin(), byLength.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    auto isCommon = [&](const std::string& w) { return IsCommon(lexicon, w); };
    std::size_t inflected = 0;
    for (const std::string& w : byLength) {
        if (!lexicon.wordnet->InflectionBases(w, isCommon).empty()) {
            pool.erase(w);
            ++inflected;
        }
    }
    return inflected;
}

// ---- one hint each ----------------------------------------------------------------------------

// Chooses each candidate's hint and commonness; returns the candidates most frequent first.
std::vector<Candidate*> ChooseHints(const EnglishLexicon& lexicon,
                                    std::map<std::string, Candidate>& pool) {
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
    return byFrequency;
}

// ---- ordering into levels ---------------------------------------------------------------------

bool MoreCommon(const Candidate* a, const Candidate* b) {
    return a->commonness != b->commonness ? a->commonness > b->commonness : a->word < b->word;
}

// The QUOTA most common words of each length, leaving out those pushed out so far.
std::optional<std::vector<Candidate*>> ChooseByLength(const std::vector<Candidate*>& byFrequency,
                                                      const std::set<std::string>& pushedOut,
                                                      std::string* error) {
    std::vector<Candidate*> chosen;
    for (auto [letters, quota] : QUOTA) {
        std::vector<Candidate*> ofLength;
        for (Candidate* c : byFrequency)
            if (static_cast<int>(c->word.size()) == letters && !pushedOut.count(c->word))
                ofLength.push_back(c);
        std::stable_sort(ofLength.begin(), ofLength.end(), MoreCommon);
        if (ofLength.size() < quota) {
            if (error)
                *error = "only " + std::to_string(ofLength.size()) + " usable words of " +
                         std::to_string(letters) + " letters";
            return std::nullopt;
        }
        chosen.insert(chosen.end(), ofLength.begin(), ofLength.begin() + static_cast<long>(quota));
    }
    return chosen;
}

// Hard three-letter words of the early levels move after them, two a level from the first level
// after, in their order; the other words keep theirs.
void MoveHardWordsLater(const EnglishLexicon& lexicon,
                        std::vector<EnglishDictionaryEntry>& entries) {
    const std::size_t early = LATE_HARD_WORD_LEVEL * LEVEL_SIZE;
    std::vector<EnglishDictionaryEntry> first, moved, rest;
    for (EnglishDictionaryEntry& e : entries) {
        if (first.size() < early)
            (IsHardThreeLetterWord(lexicon, e.word) ? moved : first).push_back(std::move(e));
        else
            rest.push_back(std::move(e));
    }
    entries = std::move(first);
    std::size_t next = 0;
    for (EnglishDictionaryEntry& e : moved) {
        for (std::size_t k = 0; k + 1 < LEVEL_SIZE / 2 && next < rest.size(); ++k)
            entries.push_back(std::move(rest[next++]));
        entries.push_back(std::move(e));
    }
    for (; next < rest.size(); ++next) entries.push_back(std::move(rest[next]));
}

// The chosen words as entries in play order: ranked by commonness for their rarity, then by
// difficulty, hard three-letter words moved later.
std::vector<EnglishDictionaryEntry> PlayOrder(const EnglishLexicon& lexicon,
                                              std::vector<Candidate*> ranked) {
    std::stable_sort(ranked.begin(), ranked.end(), MoreCommon);
    std::vector<EnglishDictionaryEntry> entries;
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
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EnglishDictionaryEntry& a, const EnglishDictionaryEntry& b) {
                         return a.difficulty != b.difficulty ? a.difficulty < b.difficulty
                                                             : a.word < b.word;
                     });
    MoveHardWordsLater(lexicon, entries);
    return entries;
}

// Choose and order; the variety rules may then push words out, and the next ones come in, until
// no rule is broken. A word that breaks a rule of its level takes its next hint that keeps it,
// else goes; a reviewed one that breaks one once the rest has settled stops the build.
// Fills the dictionary's entries; returns how many words were pushed out.
std::optional<std::size_t> OrderIntoLevels(const EnglishLexicon& lexicon,
                                           const std::vector<Candidate*>& byFrequency,
                                           EnglishDictionary& dictionary, std::string* error) {
    std::map<std::string, Candidate*> byWord;
    for (Candidate* c : byFrequency) byWord[c->word] = c;
    std::set<std::string> pushedOut;
    for (int round = 0;; ++round) {
        auto chosen = ChooseByLength(byFrequency, pushedOut, error);
        if (!chosen) return std::nullopt;
        dictionary.entries = PlayOrder(lexicon, std::move(*chosen));
        std::size_t before = pushedOut.size();
        bool resensed = false;
        std::vector<std::string> reviewedProblems;
        std::vector<EnglishWordEntry> list = DictionaryWordEntries(dictionary);
        for (const VarietyClash& clash : FindVarietyClashes(lexicon, list)) {
            Candidate& c = *byWord.at(list[clash.later].word);
            if (!clash.ofLevel) {
                pushedOut.insert(c.word);  // the later entry of each clash goes
                continue;
            }
            if (c.reviewed) {
                reviewedProblems.push_back(clash.problem);
                continue;
            }
            const int level = static_cast<int>(clash.later / LEVEL_SIZE) + 1;
            auto fits = std::find_if(c.options.begin(), c.options.end(), [&](const Option& o) {
                return o.hint != c.chosen.hint && !LevelHintProblem(lexicon, c.word, o.hint, level);
            });
            if (fits != c.options.end() && !IsHardThreeLetterWord(lexicon, c.word)) {
                c.chosen = *fits;
                resensed = true;
            } else {
                pushedOut.insert(c.word);
            }
        }
        if (pushedOut.size() == before && !resensed) {
            if (reviewedProblems.empty()) return pushedOut.size();
            std::string all = "reviewed senses break a rule of their level:";
            for (const std::string& p : reviewedProblems) all += "\n  " + p;
            if (error) *error = all;
            return std::nullopt;
        }
        if (round > MAX_VARIETY_ROUNDS) {
            if (error) *error = "the variety rules do not settle";
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<EnglishDictionary> BuildEnglishDictionary(const EnglishDictionarySources& sources,
                                                        std::string* error) {
    const EnglishLexicon& lexicon = *sources.lexicon;
    auto files = ReadReviewFiles(sources, error);
    if (!files) return std::nullopt;

    Pool pool = GatherPool(lexicon, *files);
    if (!pool.reviewProblems.empty()) {
        std::string all = "the reviewed senses do not fit the rules:";
        for (const std::string& p : pool.reviewProblems) all += "\n  " + p;
        if (error) *error = all;
        return std::nullopt;
    }
    EnglishDictionary dictionary;
    std::vector<std::string>& steps = dictionary.steps;
    const PoolCounts& n = pool.counts;
    steps.push_back(Count("WordNet lemmas of 3-10 letters a-z", n.lemmas));
    steps.push_back(Count("... also in SCOWL sizes 10-35", n.common));
    steps.push_back(Count("drop: excluded, function word or left-out topic", n.blocked));
    steps.push_back(Count("drop: mainly an adverb", n.adverbs));
    steps.push_back(Count("drop: a name only", n.names));
    steps.push_back(Count("drop: no sense gives a usable hint", n.noHint));
    steps.push_back(Count("drop: only a minor sense gives a usable hint", n.minor));
    std::size_t inflected = DropInflectedForms(lexicon, pool.candidates);
    steps.push_back(Count("drop: an inflected form of another word", inflected));
    steps.push_back(Count("pool", pool.candidates.size()));

    std::vector<Candidate*> byFrequency = ChooseHints(lexicon, pool.candidates);
    auto pushedOut = OrderIntoLevels(lexicon, byFrequency, dictionary, error);
    if (!pushedOut) return std::nullopt;
    steps.push_back(Count("pushed out by the variety rules", *pushedOut));
    steps.push_back(Count("written", dictionary.entries.size()));
    for (const EnglishDictionaryEntry& e : dictionary.entries)
        if (!e.reviewed) dictionary.unreviewed.push_back(e.word);
    return dictionary;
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
