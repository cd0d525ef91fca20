/*
 * Chooses the Khmer words for the game's levels and writes them as level JSON and as a
 * tab-separated review table. Candidates pass one chain of filters in order of preference:
 * exclusion, length, free places for that length, a lossless conversion to the legacy font code,
 * and well-formed tiles. The survivors are shuffled with the caller's seed and dealt into levels.
 * Rejects and runners-up travel in the same result, so the review can list them after the chosen
 * words. The outcome depends on the order of the input lists as well as on the seed.
 */
#include "core/tools/khmer_levels.h"

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/string_service.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"

namespace Velunor::Tools {
namespace {

namespace text = platform::text;

// The long list only fills the lengths the main list is too short of.
constexpr int LONG_LIST_FROM_LENGTH = 8;
// Runners-up kept per length for the review.
constexpr int RUNNERS_UP = 40;

struct RankedWord {
    std::string word;
    int score = 0;
};

// One malformed row rejects the whole list; the message counts lines from 1, the header included.
// Only the first and third columns are used: a row with a word, 12 and 340 gives the score 340. A
// fourth column would become part of the score text and fail the digit check.
std::optional<std::vector<RankedWord>> ParseRanked(std::string_view tsv, std::string* error) {
    std::vector<std::string> lines = text::SplitLines(tsv);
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
        // At most nine digits, so the largest value, 999999999, fits an int and stoi cannot throw.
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
    for (std::size_t index = 0; index + 1 < count; ++index) {
        const std::uint64_t span = count - index;
        // The threshold equals 2^64 modulo span. Discarding draws below it leaves a number of
        // values divisible by span, so each remainder is equally likely: for span 10 the threshold
        // is 6, and draws of 0 to 5 are repeated.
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

// Every piece needs a letter from the one-character entries of the table and has to begin with
// such a letter or with one of the lead signs. A lead sign alone fails unless the table lists it.
// An empty piece or an empty list fails too.
bool TilesAreWellFormed(const std::vector<std::string>& pieces,
                        const std::vector<std::string>& characters) {
    std::set<char32_t> baseLetters;
    for (const std::string& entry : characters) {
        std::u32string c = text::DecodeUtf8(entry);
        if (c.size() == 1) baseLetters.insert(c[0]);
    }
    static const std::set<char32_t> LEADS = {U'e', U'é', U'E', U'R', U')'};
    for (const std::string& piece : pieces) {
        std::u32string p = text::DecodeUtf8(piece);
        if (p.empty()) return false;
        if (!baseLetters.count(p[0]) && !LEADS.count(p[0])) return false;
        if (std::none_of(p.begin(), p.end(), [&](char32_t c) { return baseLetters.count(c) > 0; }))
            return false;
    }
    return !pieces.empty();
}

// Gives no result when the ranked list is malformed or empty or a character table is empty. Too
// few words of some length is not an error: chosen then stays below wanted, and the caller has to
// compare them.
std::optional<KhmerLevels> BuildKhmerLevels(const KhmerLevelSources& sources, std::uint64_t seed,
                                            std::string* error) {
    std::string ignored;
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

    KhmerLevels result;
    for (const LevelComposition& row : LEVEL_COMPOSITION)
        for (std::size_t k = 0; k < row.size(); ++k) result.wanted[k] += row[k];

    std::unordered_set<std::string> excluded;
    for (const std::string& w : ParseWordList(sources.excluded))
        excluded.insert(text::NormalizeKhmerSpelling(w));

    KRO_StringService measure;
    measure.SetReferences(sources.specialChar);
    const PieceCutter cutter(sources.characters);

    // Candidates, best first: the ranked list by score, then the reviewed long-list choice.
    std::vector<KhmerLevelWord> candidates;
    // The rows are taken in file order and not sorted by score here, so the list must arrive best
    // first.
    for (const RankedWord& row : *ranked) {
        KhmerLevelWord w;
        w.unicode = text::NormalizeKhmerSpelling(row.word);
        w.score = row.score;
        candidates.push_back(std::move(w));
    }
    std::unordered_set<std::string> longListed;
    for (const std::string& word : ParseWordList(sources.longWordList))
        longListed.insert(text::NormalizeKhmerSpelling(word));
    for (const std::string& word : ParseWordList(sources.longKept)) {
        KhmerLevelWord w;
        w.unicode = text::NormalizeKhmerSpelling(word);
        w.fromLongList = true;
        if (!longListed.count(w.unicode)) {
            result.keptButNotListed.push_back(word);
            continue;
        }
        candidates.push_back(std::move(w));
    }

    std::unordered_set<std::string> seen;
    std::vector<KhmerLevelWord> chosen;
    LevelComposition runnersUp{};
    for (KhmerLevelWord& w : candidates) {
        // One spelling per word: variants that fold to the same spelling are looked at once.
        if (excluded.count(w.unicode) || !seen.insert(w.unicode).second) continue;
        w.legacy = text::UnicodeToLegacyKhmer(w.unicode);
        w.length = measure.GetLength(w.legacy);
        if (w.length < SHORTEST_LEVEL_WORD || w.length > LONGEST_LEVEL_WORD) continue;
        if (w.fromLongList && w.length < LONG_LIST_FROM_LENGTH) continue;
        const auto k = static_cast<std::size_t>(w.length - SHORTEST_LEVEL_WORD);
        // Once a length has its words, later ones of that length serve only as runners-up, up to
        // 40, and the rest are skipped before the cutting. With 12 wanted and 12 chosen, the next
        // good word becomes a runner-up.
        const bool full = result.chosen[k] >= result.wanted[k];
        if (full && runnersUp[k] >= RUNNERS_UP) continue;
        w.pieces = cutter.Cut(w.legacy, true);
        // The legacy text must read back to exactly the same spelling. A word that fails takes no
        // place, so the next candidate of its length can fill it; the failure is recorded only
        // while places are free.
        if (!text::IsLegacyKhmerText(w.legacy) ||
            text::LegacyKhmerToUnicode(w.legacy) != w.unicode) {
            if (!full) result.lostInConversion.push_back(w);
            continue;
        }
        if (!TilesAreWellFormed(w.pieces, sources.characters)) {
            if (!full) result.badTiles.push_back(w);
            continue;
        }
        if (full) {
            ++runnersUp[k];
            result.runnersUp.push_back(std::move(w));
            continue;
        }
        ++result.chosen[k];
        chosen.push_back(std::move(w));
    }

    // The pointers refer into chosen, which must not grow from here on. The keys cannot collide:
    // each legacy text read back to its own spelling, and seen admitted each spelling once.
    std::map<std::string, const KhmerLevelWord*> byLegacy;
    std::vector<std::string> pool;
    for (const KhmerLevelWord& w : chosen) {
        byLegacy[w.legacy] = &w;
        pool.push_back(w.legacy);
    }
    SeededShuffle(pool, seed);
    std::vector<std::vector<std::string>> drawn = DrawLevels(pool, measure);
    // Drawn levels beyond the result's size are dropped, and missing ones stay empty. The lookup
    // with at() throws if a drawn word did not come from the pool.
    for (std::size_t level = 0; level < drawn.size() && level < result.levels.size(); ++level)
        for (const std::string& legacy : drawn[level])
            result.levels[level].push_back(*byLegacy.at(legacy));
    return result;
}

std::string KhmerLevelsJson(const KhmerLevels& levels) {
    std::string out = "{\"levels\": [\n";
    for (std::size_t i = 0; i < levels.levels.size(); ++i) {
        out += "{\"level\": " + std::to_string(i + 1) + ", \"words\": [";
        // dump() adds the quotes and escapes any quote or backslash inside the legacy text.
        for (std::size_t k = 0; k < levels.levels[i].size(); ++k)
            out += (k ? ", " : "") + nlohmann::json(levels.levels[i][k].legacy).dump();
        out += i + 1 < levels.levels.size() ? "]},\n" : "]}\n";
    }
    out += "]}\n";
    return out;
}

std::string KhmerLevelsReview(const KhmerLevels& levels) {
    auto line = [](const std::string& where, const KhmerLevelWord& w, const std::string& last) {
        return where + "\t" + std::to_string(w.length) + "\t" + std::to_string(w.score) + "\t" +
               (w.fromLongList ? "long" : "ranked") + "\t" + w.unicode + "\t" + w.legacy + "\t" +
               last + "\n";
    };
    std::string out = "level\tlength\tscore\tlist\tunicode\tlegacy\ttiles\n";
    for (std::size_t i = 0; i < levels.levels.size(); ++i)
        for (const KhmerLevelWord& w : levels.levels[i])
            out += line(std::to_string(i + 1), w, Join(w.pieces, " | "));
    for (const KhmerLevelWord& w : levels.badTiles)
        out += line("bad-tiles", w, Join(w.pieces, " | "));
    for (const KhmerLevelWord& w : levels.runnersUp)
        out += line("runner-up", w, Join(w.pieces, " | "));
    for (const KhmerLevelWord& w : levels.lostInConversion)
        out += line("lost", w, "reads back as " + text::LegacyKhmerToUnicode(w.legacy));
    // These words were not measured or converted to legacy text, so only the unicode column is
    // filled; the empty fields keep the row at seven columns.
    for (const std::string& w : levels.keptButNotListed)
        out += "not-in-long-list\t\t\t\t" + w + "\t\t\n";
    return out;
}

}  // namespace Velunor::Tools
