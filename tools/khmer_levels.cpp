/*
 * Builds sixty varied Khmer levels from a ranked list, a long list and several reviewed lists.
 * BuildKhmerLevels puts the candidates in order of preference, drops those that fail a check, and
 * files the rest by length; FitLevelRows then adapts the level table to what is there, and
 * DrawVariedLevels fills the levels from an ordered pool. That pool holds pointers into the
 * per-length lists, so those lists must not change once it is being built. Words left out are
 * recorded with the result, and the three functions at the end turn it into JSON, a review table
 * and a summary.
 */
#include "tools/khmer_levels.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/string_service.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"
#include "tools/khmer_word_rules.h"

namespace Velunor::Tools {
namespace {

namespace text = platform::text;

// The long list only fills the lengths the main list is too short of.
constexpr int LONG_LIST_FROM_LENGTH = 8;
// Good words looked for beyond the table's count of each length: the runners-up, which take
// the places of the lengths that have too few words and of words that would break a level's
// variety.
constexpr int RUNNERS_UP = 120;
// Good words of each length the plan leaves unused, for the draw's variety rules.
constexpr int PLAN_RESERVE = 12;
// A word, and the head word of a compound, is used at most once in this many levels in a row.
constexpr std::size_t HEAD_WORD_LEVELS = 10;

struct RankedWord {
    std::string word;
    int score = 0;
};

// Reads the word and the score and drops the column between them. `error` is written without a
// null test, so the caller must pass a real string.
std::optional<std::vector<RankedWord>> ParseRanked(std::string_view tsv, std::string* error) {
    std::vector<std::string> lines = text::SplitLines(tsv);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (lines.empty() || lines[0].rfind("word\tpositions\tscore", 0) != 0) {
        *error = "the ranked list has no \"word, positions, score\" header";
        return std::nullopt;
    }
    std::vector<RankedWord> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::size_t tab1 = line.find('\t');
        std::size_t tab2 = tab1 == line.npos ? line.npos : line.find('\t', tab1 + 1);
        if (tab2 == line.npos) {
            *error = "ranked list line " + std::to_string(i + 1) + ": three columns expected";
            return std::nullopt;
        }
        RankedWord row;
        row.word = std::string(line.substr(0, tab1));
        std::string_view score = line.substr(tab2 + 1);
        // Nine digits at most, 999999999, fit a 32-bit int, so the stoi below cannot throw. A
        // fourth column would become part of this text and be refused for its tab.
        if (score.empty() || score.size() > 9 ||
            !std::all_of(score.begin(), score.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            *error = "ranked list line " + std::to_string(i + 1) + ": the score is not a number";
            return std::nullopt;
        }
        row.score = std::stoi(std::string(score));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A shuffle that gives the same order with every standard library: mt19937_64's output is
// fixed by the standard, and the range reduction is our own (the distributions are not).
void SeededShuffle(std::vector<std::string>& words, std::uint64_t seed) {
    std::mt19937_64 generator(seed);
    const std::size_t count = words.size();
    // The last place has nothing left to swap with. Writing index + 1 < count also copes with an
    // empty list, where count - 1 would wrap around.
    for (std::size_t index = 0; index + 1 < count; ++index) {
        const std::uint64_t span = count - index;
        // This equals 2^64 mod span. Throwing away draws below it leaves a number of values that
        // span divides evenly, so x % span favours no position. With span 3 the threshold is 1 and
        // only x = 0 is drawn again.
        const std::uint64_t threshold =
            (std::numeric_limits<std::uint64_t>::max() - span + 1) % span;
        std::uint64_t x;
        do x = generator();
        while (x < threshold);
        std::swap(words[index], words[index + static_cast<std::size_t>(x % span)]);
    }
}

std::string Join(const std::vector<std::string>& pieces, std::string_view between) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out += (i ? std::string(between) : "") + pieces[i];
    return out;
}

}  // namespace

// Keeps the order and any repeats. Everything from a "#" on is dropped, also in the middle of a
// line, so "word # note" gives "word" and a line with only a note gives nothing.
std::vector<std::string> ParseWordList(std::string_view listText) {
    std::vector<std::string> words;
    for (std::string line : text::SplitLines(listText)) {
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = text::Trim(line);
        if (!line.empty()) words.push_back(line);
    }
    return words;
}

// Everyday leaves the switch for the shared return, which also answers for a value outside the
// enumeration. With no default case, a compiler can warn when a new register is not handled.
const char* RegisterName(WordRegister r) {
    switch (r) {
        case WordRegister::Formal:
            return "formal";
        case WordRegister::Technical:
            return "technical";
        case WordRegister::Everyday:
            break;
    }
    return "everyday";
}

// Works on the legacy text. Only entries of exactly one character count as base letters; longer
// entries in the table are skipped. A word without tiles fails.
bool TilesAreWellFormed(const std::vector<std::string>& pieces,
                        const std::vector<std::string>& characters) {
    std::set<char32_t> baseLetters;
    for (const std::string& entry : characters) {
        std::u32string c = text::DecodeUtf8(entry);
        if (c.size() == 1) baseLetters.insert(c[0]);
    }
    // These characters may open a tile without being base letters, but the none_of test below
    // still asks for a base letter somewhere in that tile.
    static const std::set<char32_t> LEADS = {U'e', U'é', U'E', U'R', U'®', U')'};
    for (const std::string& piece : pieces) {
        std::u32string p = text::DecodeUtf8(piece);
        if (p.empty()) return false;
        if (!baseLetters.count(p[0]) && !LEADS.count(p[0])) return false;
        if (std::none_of(p.begin(), p.end(), [&](char32_t c) { return baseLetters.count(c) > 0; }))
            return false;
    }
    return !pieces.empty();
}

// Prefers the first word of a split into the fewest dictionary words. If pieces[0] is 3 and
// pieces[2] is 2, the first two characters begin such a split and are the head. Failing that it
// takes the shortest listed beginning, and failing that the whole word.
std::string HeadWord(const std::string& word, const std::unordered_set<std::string>& dictionary) {
    const std::u32string w = text::DecodeUtf8(word);
    const std::size_t n = w.size();
    const std::vector<std::size_t> pieces = FewestPiecesFrom(w, dictionary);
    std::size_t shortestListed = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (!SyllableStartsAt(w, j) || !dictionary.count(text::EncodeUtf8(w.substr(0, j))))
            continue;
        // 0 can stand for "none found" because j starts at 1.
        if (!shortestListed) shortestListed = j;
        // SIZE_MAX marks a position from which no split exists; testing for it first keeps the
        // addition from wrapping to 0.
        if (pieces[j] != SIZE_MAX && pieces[j] + 1 == pieces[0])
            return text::EncodeUtf8(w.substr(0, j));
    }
    return text::EncodeUtf8(w.substr(0, shortestListed ? shortestListed : n));
}

namespace {

// A "formal:" or "technical:" line sets the register for the words after it, until the next such
// line. Words are stored in normalized spelling, because that is how the candidates are looked up.
std::optional<std::unordered_map<std::string, WordRegister>> ParseRegisters(std::string_view list,
                                                                            std::string* error) {
    std::unordered_map<std::string, WordRegister> registers;
    std::optional<WordRegister> current;
    for (const std::string& line : ParseWordList(list)) {
        if (line == "formal:" || line == "technical:") {
            current = line == "formal:" ? WordRegister::Formal : WordRegister::Technical;
            continue;
        }
        if (!current) {
            *error =
                "the register list names \"" + line + "\" before \"formal:\" or \"technical:\"";
            return std::nullopt;
        }
        // A word listed under both headings takes the one that comes last.
        registers[text::NormalizeKhmerSpelling(line)] = *current;
    }
    return registers;
}

// Why the word cannot be shown as tiles, or nullopt when it can; fills its tiles.
std::optional<std::string> ShowingFault(KhmerLevelWord& w, const KhmerLevelSources& sources,
                                        const PieceCutter& cutter) {
    // The tiles are stored before any check because TilesAreWellFormed and PiecesUnicode work on
    // them, so a word refused here still carries its cut.
    w.pieces = cutter.Cut(w.legacy, true);
    if (!text::IsLegacyKhmerText(w.legacy)) return "has characters the font cannot draw";
    // The round trip shows that the legacy text stands for exactly this word. It also means that
    // two different accepted words cannot share one legacy text, which the pool relies on when it
    // looks words up by it.
    const std::string readBack = text::LegacyKhmerToUnicode(w.legacy);
    if (readBack != w.unicode) return "reads back from Limon as " + readBack;
    if (!TilesAreWellFormed(w.pieces, sources.characters))
        return "cuts into a tile that starts with a mark or holds no letter: " +
               Join(w.pieces, " | ");
    std::string why;
    auto slices = Velunor::PiecesUnicode(w.legacy, w.pieces, &why);
    if (!slices) return why;
    w.piecesUnicode = std::move(*slices);
    // The shaping check is optional and runs last, since it needs the Unicode slices filled in
    // just above.
    if (sources.shape)
        if (auto fault = sources.shape(w.unicode, w.piecesUnicode)) return *fault;
    return std::nullopt;
}

// A byte search is enough for valid UTF-8, where a match cannot begin inside a character. An empty
// `shorter` is found in every word.
bool Contains(const std::string& longer, const std::string& shorter) {
    return longer.find(shorter) != std::string::npos;
}

// The lengths to draw from when a level's row asks for `length`: that one, then the others
// nearest first, the shorter on a tie.
std::vector<int> NearestLengths(int length) {
    // Length 4 gives 4, 3, 5, 2, 6, 7, 8, 9; lengths outside 2 to 9 are left out.
    std::vector<int> order = {length};
    for (int d = 1; d <= LONGEST_LEVEL_WORD - SHORTEST_LEVEL_WORD; ++d)
        for (int l : {length - d, length + d})
            if (l >= SHORTEST_LEVEL_WORD && l <= LONGEST_LEVEL_WORD) order.push_back(l);
    return order;
}

// Draws the 60 levels from the pool with `rows` (for each length of a level's row, the first
// fitting word of that length, or else of the nearest length that has one to spare), where a word
// fits when it keeps the level varied: it is not inside another word of the level nor holds one, it
// is no near twin of one, neither it nor its head word was drawn in the levels just before, and no
// word of those levels is a run of its tiles nor holds it as one. Returns which words of the
// pool were drawn.
std::vector<bool> DrawVariedLevels(const std::vector<const KhmerLevelWord*>& pool,
                                   const std::array<LevelComposition, LEVEL_COUNT>& rows,
                                   KhmerLevels& result) {
    std::vector<bool> drawn(pool.size(), false);
    // Each list keeps pool order, so words nearer the front are tried first. Every word in the
    // pool must measure 2 to 9, or the index would fall outside the array.
    std::array<std::vector<std::size_t>, LONGEST_LEVEL_WORD - SHORTEST_LEVEL_WORD + 1> byLength;
    for (std::size_t p = 0; p < pool.size(); ++p)
        byLength[static_cast<std::size_t>(pool[p]->length - SHORTEST_LEVEL_WORD)].push_back(p);
    // slotsLeft counts the places still to fill for each length over all remaining rows, and
    // undrawn the words still unused. Comparing the two shows whether a length can spare a word.
    LevelComposition slotsLeft{}, undrawn{};
    for (const LevelComposition& row : rows)
        for (std::size_t k = 0; k < row.size(); ++k) slotsLeft[k] += row[k];
    for (std::size_t k = 0; k < byLength.size(); ++k)
        undrawn[k] = static_cast<int>(byLength[k].size());
    std::unordered_map<std::string, std::size_t> lastLevel;  // of a word or a head word
    std::vector<std::vector<const KhmerLevelWord*>> levels(LEVEL_COUNT);
    for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
        // A word drawn at level index 3 is blocked up to index 12 and free again at 13. The
        // current level counts as recent too.
        auto recent = [&](const std::string& word) {
            auto last = lastLevel.find(word);
            return last != lastLevel.end() && level < last->second + HEAD_WORD_LEVELS;
        };
        std::vector<const KhmerLevelWord*>& words = levels[level];
        auto fits = [&](const KhmerLevelWord& w) {
            if (recent(w.head) || recent(w.unicode)) return false;
            // Plain containment and near twins are checked within this level only; across levels
            // the narrower test at tile boundaries applies.
            for (const KhmerLevelWord* other : words)
                if (Contains(other->unicode, w.unicode) || Contains(w.unicode, other->unicode) ||
                    AreNearTwins(w.piecesUnicode, other->piecesUnicode))
                    return false;
            // Starts at the current level and goes back nine more, the same span as `recent`. The
            // test back <= level keeps level - back from wrapping in the first levels.
            for (std::size_t back = 0; back < HEAD_WORD_LEVELS && back <= level; ++back)
                for (const KhmerLevelWord* other : levels[level - back])
                    if (HoldsAtTileBoundaries(other->piecesUnicode, w.unicode) ||
                        HoldsAtTileBoundaries(w.piecesUnicode, other->unicode))
                        return false;
            return true;
        };
        for (std::size_t k = 0; k < rows[level].size(); ++k) {
            for (int count = 0; count < rows[level][k]; ++count) {
                // Counted down before the search, so slotsLeft covers only the places after this
                // one, whether or not this one gets filled.
                --slotsLeft[k];
                bool found = false;
                // The asked length comes first and may use up its last word. Another length with 3
                // undrawn words and 3 places left gives none; with 4 undrawn words it gives one.
                for (int length : NearestLengths(static_cast<int>(k) + SHORTEST_LEVEL_WORD)) {
                    const auto l = static_cast<std::size_t>(length - SHORTEST_LEVEL_WORD);
                    // Another length only gives words the places still to draw do not need.
                    if (l != k && undrawn[l] <= slotsLeft[l]) continue;
                    for (std::size_t p : byLength[l]) {
                        // The scan starts at the front for every place, so a word that does not
                        // fit now is tried again for later places.
                        if (drawn[p] || !fits(*pool[p])) continue;
                        drawn[p] = true;
                        --undrawn[l];
                        // Both the head and the full word are recorded, so a compound also holds
                        // back its head as a word of its own, and the other way round. If nothing
                        // fits at any length, the place stays empty and the level is shorter.
                        lastLevel[pool[p]->head] = level;
                        lastLevel[pool[p]->unicode] = level;
                        words.push_back(pool[p]);
                        found = true;
                        break;
                    }
                    if (found) break;
                }
            }
        }
        // Words borrowed from another length were added where they were drawn, so the level is put
        // back in order of length. Words of equal length keep their drawing order.
        std::stable_sort(
            words.begin(), words.end(),
            [](const KhmerLevelWord* a, const KhmerLevelWord* b) { return a->length < b->length; });
        for (const KhmerLevelWord* w : words) {
            // Copied, because the pool points at words owned by the caller, while the result has
            // to outlive them.
            result.levels[level].push_back(*w);
            // Counts the length a word really has, not the one the row asked for.
            ++result.chosen[static_cast<std::size_t>(w->length - SHORTEST_LEVEL_WORD)];
        }
    }
    return drawn;
}

}  // namespace

LevelComposition RowOf(const std::vector<KhmerLevelWord>& level) {
    LevelComposition row{};
    for (const KhmerLevelWord& w : level)
        if (w.length >= SHORTEST_LEVEL_WORD && w.length <= LONGEST_LEVEL_WORD)
            ++row[static_cast<std::size_t>(w.length - SHORTEST_LEVEL_WORD)];
    return row;
}

// Starts from LEVEL_COMPOSITION and, while a length needs more words than there are, moves one
// place at a time to the nearest length with words to spare. Each move takes one from a row and
// adds one to the same row, so its total stays the same. If 60 words are asked and 58 available,
// two places move.
std::array<LevelComposition, LEVEL_COUNT> FitLevelRows(const LevelComposition& available) {
    std::array<LevelComposition, LEVEL_COUNT> rows = LEVEL_COMPOSITION;
    LevelComposition used{};
    for (const LevelComposition& row : rows)
        for (std::size_t k = 0; k < row.size(); ++k) used[k] += row[k];
    std::array<int, LEVEL_COUNT> changes{};
    for (std::size_t k = 0; k < used.size(); ++k) {
        while (used[k] > available[k]) {
            std::optional<std::size_t> to;
            for (int length : NearestLengths(static_cast<int>(k) + SHORTEST_LEVEL_WORD)) {
                const auto j = static_cast<std::size_t>(length - SHORTEST_LEVEL_WORD);
                // A length takes a place only while it is below its own supply. Lengths handled
                // earlier are therefore not overfilled again, and one pass over them is enough.
                if (j != k && used[j] < available[j]) {
                    to = j;
                    break;
                }
            }
            if (!to) break;  // no length has words to spare: the levels are short
            // Picks the row changed least so far, then the one with most places of this length,
            // then the later level. As long as no supply is negative, used[k] is at least 1 here,
            // so some row has a place to give and `from` is set.
            std::optional<std::size_t> from;
            for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
                if (rows[level][k] == 0) continue;
                if (!from || changes[level] < changes[*from] ||
                    (changes[level] == changes[*from] && rows[level][k] >= rows[*from][k]))
                    from = level;
            }
            --rows[*from][k];
            ++rows[*from][*to];
            --used[k];
            ++used[*to];
            ++changes[*from];
        }
    }
    return rows;
}

// Returns nullopt for unusable input: a malformed or empty ranked list, missing character tables
// or a register list without headings. Trouble with a single word does not stop the build; it is
// noted in the result instead.
std::optional<KhmerLevels> BuildKhmerLevels(const KhmerLevelSources& sources, std::uint64_t seed,
                                            std::string* error) {
    std::string ignored;
    // The helpers write through `error` without testing it, so a null pointer is replaced by a
    // local string.
    if (!error) error = &ignored;
    auto ranked = ParseRanked(sources.rankedTsv, error);
    if (!ranked) return std::nullopt;
    if (ranked->empty()) {
        *error = "the ranked list has no words";
        return std::nullopt;
    }
    if (sources.characters.empty() || sources.specialChar.empty()) {
        *error =
            "the \"characters\" and \"special_char\" tables are needed to cut and measure words";
        return std::nullopt;
    }
    auto registers = ParseRegisters(sources.registers, error);
    if (!registers) return std::nullopt;

    KhmerLevels result;
    // The table's total for each length, before any fitting. It sets the cap on good words below
    // and is what the summary compares the draw with.
    for (const LevelComposition& row : LEVEL_COMPOSITION)
        for (std::size_t k = 0; k < row.size(); ++k) result.wanted[k] += row[k];

    std::unordered_set<std::string> excluded;
    for (const std::string& w : ParseWordList(sources.excluded))
        excluded.insert(text::NormalizeKhmerSpelling(w));
    std::vector<std::string> policy;
    for (const std::string& w : ParseWordList(sources.familyPolicy))
        policy.push_back(text::NormalizeKhmerSpelling(w));
    std::vector<std::string> firstWords;
    std::unordered_map<std::string, std::size_t> firstIndex;
    for (const std::string& w : ParseWordList(sources.firstWords)) {
        firstWords.push_back(text::NormalizeKhmerSpelling(w));
        // The size is taken before the insertion, so the words are numbered 0, 1, 2 and so on; a
        // repeated word keeps its first number.
        firstIndex.emplace(firstWords.back(), firstIndex.size());
    }

    KRO_StringService measure;
    measure.SetReferences(sources.specialChar);
    const PieceCutter cutter(sources.characters);

    // Candidates, best first: the ranked list by score, then the reviewed long-list choice.
    std::vector<KhmerLevelWord> candidates;
    // The two lists go to the spelling check separately: `agreed` takes the ranked words and
    // `icuOnly` the whole long list, not just the words chosen from it.
    std::vector<std::string> agreed, icuOnly;
    for (const RankedWord& row : *ranked) {
        KhmerLevelWord w;
        w.unicode = text::NormalizeKhmerSpelling(row.word);
        w.score = row.score;
        agreed.push_back(w.unicode);
        candidates.push_back(std::move(w));
    }
    std::unordered_set<std::string> longListed;
    for (const std::string& word : ParseWordList(sources.longWordList)) {
        longListed.insert(text::NormalizeKhmerSpelling(word));
        icuOnly.push_back(text::NormalizeKhmerSpelling(word));
    }
    std::vector<std::string> spellingKept;
    for (const std::string& w : ParseWordList(sources.spellingKept))
        spellingKept.push_back(text::NormalizeKhmerSpelling(w));
    const KhmerSpellingCheck spelling(agreed, icuOnly, spellingKept);
    // A reference into `spelling`, which therefore has to live as long as the dictionary is used.
    const std::unordered_set<std::string>& dictionary = spelling.listed();
    for (const std::string& word : ParseWordList(sources.longKept)) {
        KhmerLevelWord w;
        w.unicode = text::NormalizeKhmerSpelling(word);
        w.fromLongList = true;
        // A chosen word that the long list lacks is reported and does not become a candidate.
        if (!longListed.count(w.unicode)) {
            result.keptButNotListed.push_back(word);
            continue;
        }
        candidates.push_back(std::move(w));
    }
    // The reviewed first words ahead, in their order; then everyday words; the long list
    // (everyday expressions only) where the ranked list has no everyday word of that length
    // left; formal and technical words last.
    auto tier = [](const KhmerLevelWord& w) {
        // Gives 0 for everyday words of the ranked list, 1 for everyday words of the long list, 2
        // for formal and 3 for technical words.
        if (w.reg == WordRegister::Everyday) return w.fromLongList ? 1 : 0;
        return w.reg == WordRegister::Formal ? 2 : 3;
    };
    // First words get their index minus LONG_MAX, which is far below the tiers 0 to 3 and keeps
    // their own order: index 0 sorts before index 1, and both before any other word.
    auto rank = [&](const KhmerLevelWord& w) {
        auto first = firstIndex.find(w.unicode);
        return first != firstIndex.end() ? static_cast<long>(first->second) - LONG_MAX
                                         : static_cast<long>(tier(w));
    };
    // Registers must be filled in before the sort, because the tier is read from them.
    for (KhmerLevelWord& w : candidates) {
        auto r = registers->find(w.unicode);
        if (r != registers->end()) w.reg = r->second;
    }
    // Being stable, the sort leaves words of equal rank in the order of their lists. The score is
    // not compared, so the ranked list has to come with its best words first.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [&](const KhmerLevelWord& a, const KhmerLevelWord& b) { return rank(a) < rank(b); });

    std::unordered_map<std::string, std::string> firstFate;  // why a first word cannot be used
    // Keeps notes on first words only. emplace holds on to the earliest reason, and an empty
    // reason means the word was accepted.
    auto fate = [&](const KhmerLevelWord& w, const std::string& why) {
        if (firstIndex.count(w.unicode)) firstFate.emplace(w.unicode, why);
    };
    std::unordered_set<std::string> seen;
    std::array<std::vector<KhmerLevelWord>, LONGEST_LEVEL_WORD - SHORTEST_LEVEL_WORD + 1> good;
    for (KhmerLevelWord& w : candidates) {
        if (excluded.count(w.unicode)) fate(w, "in the exclusion list");
        // One spelling per word: variants that fold to the same spelling are looked at once.
        if (excluded.count(w.unicode) || !seen.insert(w.unicode).second) continue;
        // Looked up here but acted on only after the length and the cap, so policyLeftOut lists
        // just the words that would otherwise have been considered.
        auto held = std::find_if(policy.begin(), policy.end(), [&](const std::string& entry) {
            return Contains(w.unicode, entry);
        });
        w.legacy = text::UnicodeToLegacyKhmer(w.unicode);
        // The length is measured on the legacy text, not on the Unicode spelling.
        w.length = measure.GetLength(w.legacy);
        if (w.length < SHORTEST_LEVEL_WORD || w.length > LONGEST_LEVEL_WORD ||
            (w.fromLongList && w.length < LONG_LIST_FROM_LENGTH)) {
            fate(w, "measures " + std::to_string(w.length) + " letters");
            continue;
        }
        const auto k = static_cast<std::size_t>(w.length - SHORTEST_LEVEL_WORD);
        // Once a length has its fill, later and less preferred words skip the checks below. A
        // length wanted 40 times would keep at most 160 words.
        if (good[k].size() >= static_cast<std::size_t>(result.wanted[k] + RUNNERS_UP)) continue;
        if (held != policy.end()) {
            fate(w, "holds " + *held + " of the family policy");
            result.policyLeftOut.emplace_back(w.unicode, *held);
            continue;
        }
        // Stops at the first fault, so a refused word is listed with one reason. A word refused
        // before ShowingFault has no tiles.
        std::optional<std::string> fault;
        const std::string clause = ClauseEnding(w.unicode, dictionary);
        if (!clause.empty()) fault = "ends in the clause word " + clause;
        if (!fault) fault = spelling.Fault(w.unicode);
        if (!fault) fault = ShowingFault(w, sources, cutter);
        if (fault) {
            fate(w, *fault);
            result.refused.push_back({w, *fault});
            continue;
        }
        w.head = HeadWord(w.unicode, dictionary);
        // Has to come before the move in the next step, because it reads w.unicode.
        fate(w, "");
        good[k].push_back(std::move(w));
    }
    // A first word with no note never got as far as a verdict above; one with a reason is reported
    // with it, and an empty reason needs no report.
    for (const std::string& w : firstWords) {
        auto f = firstFate.find(w);
        if (f == firstFate.end())
            result.firstNotCandidates.emplace_back(w, "not a word of the lists");
        else if (!f->second.empty())
            result.firstNotCandidates.emplace_back(w, f->second);
    }
    // Runs over both lists in full, including words that the filters above passed over, so that
    // the lists themselves can be corrected.
    for (const std::string& w : agreed)
        if (auto fault = spelling.Fault(w)) result.misspeltInLists.emplace_back(w, *fault);
    for (const std::string& w : icuOnly)
        if (auto fault = spelling.Fault(w)) result.misspeltInLists.emplace_back(w, *fault);

    // Where a length has too few good words, its places go to the nearest lengths.
    LevelComposition available{};
    // A few words of each length are held back from the plan: the last levels need some choice
    // left to stay varied, or their places would all go to the nearest length with words.
    for (std::size_t k = 0; k < good.size(); ++k)
        available[k] = std::max(0, static_cast<int>(good[k].size()) - PLAN_RESERVE);
    // With 130 good words the plan may count on 118; with 12 or fewer it counts on none and moves
    // that length's places elsewhere. The words held back still reach the pool as runners-up.
    const std::array<LevelComposition, LEVEL_COUNT> rows = FitLevelRows(available);
    LevelComposition planned{};
    for (const LevelComposition& row : rows)
        for (std::size_t k = 0; k < row.size(); ++k) planned[k] += row[k];

    // The pool: the first words in their order, then the other chosen words in a seeded
    // shuffle, register by register, then the runners-up, best first, for the places where no
    // chosen word keeps the level varied.
    std::vector<const KhmerLevelWord*> pool;
    // Leads from the shuffled legacy strings back to their words. The pointers go into `good`,
    // which must not grow or be reordered from here on.
    std::map<std::string, const KhmerLevelWord*> byLegacy;
    std::vector<std::string> shuffled;
    std::vector<const KhmerLevelWord*> runnersUp;
    for (std::size_t k = 0; k < good.size(); ++k) {
        for (std::size_t i = 0; i < good[k].size(); ++i) {
            const KhmerLevelWord& w = good[k][i];
            // Each list in `good` is still in order of preference, so the first planned[k] words
            // are the chosen ones and the rest stand by.
            if (i >= static_cast<std::size_t>(planned[k])) {
                runnersUp.push_back(&w);
            } else if (firstIndex.count(w.unicode)) {
                pool.push_back(&w);
            } else {
                byLegacy[w.legacy] = &w;
                shuffled.push_back(w.legacy);
            }
        }
    }
    // Up to here the pool holds first words only, grouped by length; this restores their reviewed
    // order across the lengths.
    std::stable_sort(pool.begin(), pool.end(),
                     [&](const KhmerLevelWord* a, const KhmerLevelWord* b) {
                         return firstIndex.at(a->unicode) < firstIndex.at(b->unicode);
                     });
    // Shuffle first, then group by register: the stable sort below keeps the shuffled order inside
    // each register, while shuffling afterwards would mix the registers again.
    SeededShuffle(shuffled, seed);
    // Everyday words before formal ones, and those before technical ones: where a length has
    // to draw formal words, they go to the later, harder levels, not to a beginner's.
    std::stable_sort(shuffled.begin(), shuffled.end(),
                     [&](const std::string& a, const std::string& b) {
                         // Relies on the registers being declared in the order everyday, formal,
                         // technical.
                         return byLegacy.at(a)->reg < byLegacy.at(b)->reg;
                     });
    for (const std::string& legacy : shuffled) pool.push_back(byLegacy.at(legacy));
    std::stable_sort(
        runnersUp.begin(), runnersUp.end(),
        [&](const KhmerLevelWord* a, const KhmerLevelWord* b) { return tier(*a) < tier(*b); });
    // At the end of the pool, a runner-up is reached only when no earlier undrawn word of its
    // length fits.
    pool.insert(pool.end(), runnersUp.begin(), runnersUp.end());

    const std::vector<bool> drawn = DrawVariedLevels(pool, rows, result);
    // This takes in every undrawn word of the pool, so a chosen word or a first word that found no
    // place is listed as a runner-up too.
    for (std::size_t p = 0; p < pool.size(); ++p)
        if (!drawn[p]) result.runnersUp.push_back(*pool[p]);
    std::stable_sort(
        result.runnersUp.begin(), result.runnersUp.end(),
        [&](const KhmerLevelWord& a, const KhmerLevelWord& b) { return tier(a) < tier(b); });
    return result;
}

// The frame is written by hand to get one level per line; the JSON library is used only to quote
// and escape the words, which are given in their legacy text.
std::string KhmerLevelsJson(const KhmerLevels& levels) {
    std::string out = "{\"levels\": [\n";
    for (std::size_t i = 0; i < levels.levels.size(); ++i) {
        out += "{\"level\": " + std::to_string(i + 1) + ", \"words\": [";
        for (std::size_t k = 0; k < levels.levels[i].size(); ++k)
            out += (k ? ", " : "") + nlohmann::json(levels.levels[i][k].legacy).dump();
        out += i + 1 < levels.levels.size() ? "]},\n" : "]}\n";
    }
    out += "]}\n";
    return out;
}

// Every row has the nine columns of the header. Entries known only by their word leave the first
// six empty but for the label, so the word still lands in the "unicode" column and the reason in
// the last.
std::string KhmerLevelsReview(const KhmerLevels& levels) {
    auto line = [](const std::string& where, const KhmerLevelWord& w, const std::string& last) {
        return where + "\t" + std::to_string(w.length) + "\t" + std::to_string(w.score) + "\t" +
               (w.fromLongList ? "long" : "ranked") + "\t" + RegisterName(w.reg) + "\t" + w.head +
               "\t" + w.unicode + "\t" + w.legacy + "\t" + last + "\n";
    };
    // Shows the legacy tiles and then the same tiles in Unicode, so a reader can compare the two
    // cuts.
    auto tiles = [](const KhmerLevelWord& w) {
        return Join(w.pieces, " | ") + "  =  " + Join(w.piecesUnicode, " | ");
    };
    std::string out = "level\tlength\tscore\tlist\tregister\thead\tunicode\tlegacy\ttiles\n";
    for (std::size_t i = 0; i < levels.levels.size(); ++i)
        for (const KhmerLevelWord& w : levels.levels[i])
            out += line(std::to_string(i + 1), w, tiles(w));
    // For refused words the last column holds the reason in place of the tiles.
    for (const RefusedKhmerWord& r : levels.refused) out += line("refused", r.word, r.reason);
    for (const KhmerLevelWord& w : levels.runnersUp) out += line("runner-up", w, tiles(w));
    for (const auto& [word, entry] : levels.policyLeftOut)
        out += "family-policy\t\t\t\t\t\t" + word + "\t\tholds " + entry + "\n";
    for (const std::string& w : levels.keptButNotListed)
        out += "not-in-long-list\t\t\t\t\t\t" + w + "\t\t\n";
    for (const auto& [word, why] : levels.firstNotCandidates)
        out += "first-word-unused\t\t\t\t\t\t" + word + "\t\t" + why + "\n";
    for (const auto& [word, why] : levels.misspeltInLists)
        out += "misspelt-in-lists\t\t\t\t\t\t" + word + "\t\t" + why + "\n";
    return out;
}

std::string KhmerLevelsSummary(const KhmerLevels& levels) {
    std::string out = "level sizes:";
    for (const auto& level : levels.levels) out += " " + std::to_string(level.size());
    out += "\nlength: wanted/drawn:";
    // Drawn words are counted by their real length, so a length that lent words can show more
    // drawn than wanted.
    for (std::size_t k = 0; k < levels.wanted.size(); ++k)
        out += " " + std::to_string(k + SHORTEST_LEVEL_WORD) + ": " +
               std::to_string(levels.wanted[k]) + "/" + std::to_string(levels.chosen[k]);
    out += "\nregister per ten levels (everyday / formal / technical, words):\n";
    for (std::size_t first = 0; first < levels.levels.size(); first += 10) {
        std::array<int, 3> count{};
        for (std::size_t i = first; i < first + 10 && i < levels.levels.size(); ++i)
            for (const KhmerLevelWord& w : levels.levels[i])
                ++count[static_cast<std::size_t>(w.reg)];
        const int all = count[0] + count[1] + count[2];
        // Adding half of `all` rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67.
        // Each share is rounded alone, so three equal shares show 33 each and add up to 99. A
        // group without words shows 0.
        auto share = [all](int n) {
            return std::to_string(all ? (100 * n + all / 2) / all : 0) + " %";
        };
        out += "  " + std::to_string(first + 1) + "-" + std::to_string(first + 10) + ": " +
               share(count[0]) + " / " + share(count[1]) + " / " + share(count[2]) + " (" +
               std::to_string(count[0]) + " / " + std::to_string(count[1]) + " / " +
               std::to_string(count[2]) + ")\n";
    }
    out += "levels whose mix of lengths changed (words of 2 ... 9 letters, asked -> drawn):\n";
    for (std::size_t i = 0; i < levels.levels.size(); ++i) {
        const LevelComposition drawn = RowOf(levels.levels[i]);
        // Compared with the original table and not with the fitted rows, so both places moved by
        // the plan and words borrowed during the draw show up here.
        if (drawn == LEVEL_COMPOSITION[i]) continue;
        auto row = [](const LevelComposition& r) {
            std::string cells;
            for (int c : r) cells += (cells.empty() ? "" : " ") + std::to_string(c);
            return cells;
        };
        out += "  " + std::to_string(i + 1) + ": " + row(LEVEL_COMPOSITION[i]) + " -> " +
               row(drawn) + "\n";
    }
    out += "refused (spelling, clause endings, tiles, shaping): " +
           std::to_string(levels.refused.size()) + "\n";
    for (const RefusedKhmerWord& r : levels.refused)
        out += "  " + r.word.unicode + "  " + r.word.legacy + ": " + r.reason + "\n";
    // Gives only the number; the words and their reasons are in the output of KhmerLevelsReview.
    out += "words of both lists the spelling check refuses: " +
           std::to_string(levels.misspeltInLists.size()) + " (in the review)\n";
    if (!levels.firstNotCandidates.empty()) {
        out += "first words that are no candidate: " +
               std::to_string(levels.firstNotCandidates.size()) + "\n";
        for (const auto& [w, why] : levels.firstNotCandidates) out += "  " + w + ": " + why + "\n";
    }
    out += "left out by the family policy: " + std::to_string(levels.policyLeftOut.size()) + "\n";
    if (!levels.keptButNotListed.empty()) {
        out += "in the long-list choice but not in the long list (ignored): " +
               std::to_string(levels.keptButNotListed.size()) + "\n";
        for (const std::string& w : levels.keptButNotListed) out += "  " + w + "\n";
    }
    return out;
}

}  // namespace Velunor::Tools
