#include "tools/khmer_word_rules.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"

namespace Velunor::Tools {
namespace {

namespace text = platform::text;

constexpr char32_t COENG = 0x17D2;
constexpr char32_t NIKAHIT = 0x17C6;
constexpr char32_t MO = 0x1798;

bool IsConsonant(char32_t c) {
    return c >= 0x1780 && c <= 0x17A2;
}

// True when a and b are one character apart: one replaced, added or dropped.
bool OneEditApart(const std::u32string& a, const std::u32string& b) {
    if (a.size() > b.size()) return OneEditApart(b, a);
    if (b.size() - a.size() > 1) return false;
    std::size_t front = 0;
    while (front < a.size() && a[front] == b[front]) ++front;
    if (front == a.size()) return b.size() == a.size() + 1;
    const std::size_t skip = b.size() == a.size() ? 1 : 0;
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(front + skip), a.end(),
                      b.begin() + static_cast<std::ptrdiff_t>(front + 1));
}

std::string Key(const std::u32string& w, std::size_t dropped, bool withPosition) {
    std::u32string less = w;
    less.erase(dropped, 1);
    std::string key = text::EncodeUtf8(less);
    if (withPosition) key += "\t" + std::to_string(dropped);
    return key;
}

}  // namespace

bool SyllableStartsAt(const std::u32string& w, std::size_t at) {
    return at == w.size() ||
           (w[at] >= 0x1780 && w[at] <= 0x17B3 && (at == 0 || w[at - 1] != COENG));
}

std::vector<std::size_t> FewestPiecesFrom(const std::u32string& w,
                                          const std::unordered_set<std::string>& dictionary) {
    const std::size_t n = w.size();
    std::vector<std::size_t> pieces(n + 1, SIZE_MAX);
    pieces[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
        if (!SyllableStartsAt(w, i)) continue;
        for (std::size_t j = i + 1; j <= n; ++j)
            if (pieces[j] != SIZE_MAX && SyllableStartsAt(w, j) && (i > 0 || j < n) &&
                dictionary.count(text::EncodeUtf8(w.substr(i, j - i))))
                pieces[i] = std::min(pieces[i], pieces[j] + 1);
    }
    return pieces;
}

bool AreNearTwins(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::map<std::string, int> count;
    for (const std::string& t : a) ++count[t];
    std::size_t shared = 0;
    std::vector<std::string> onlyB;
    for (const std::string& t : b) {
        auto found = count.find(t);
        if (found != count.end() && found->second > 0) {
            --found->second;
            ++shared;
        } else {
            onlyB.push_back(t);
        }
    }
    if (2 * shared > std::max(a.size(), b.size())) return true;
    std::vector<std::string> onlyA;
    for (const auto& [tile, left] : count)
        for (int k = 0; k < left; ++k) onlyA.push_back(tile);
    return shared > 0 && onlyA.size() == 1 && onlyB.size() == 1 &&
           OneEditApart(text::DecodeUtf8(onlyA[0]), text::DecodeUtf8(onlyB[0]));
}

bool HoldsAtTileBoundaries(const std::vector<std::string>& outerTiles, std::string_view inner) {
    for (std::size_t first = 0; first < outerTiles.size(); ++first) {
        std::string run;
        for (std::size_t last = first; last < outerTiles.size(); ++last) {
            run += outerTiles[last];
            if (run.size() >= inner.size()) {
                if (run == inner && (first > 0 || last + 1 < outerTiles.size())) return true;
                break;
            }
        }
    }
    return false;
}

const std::vector<std::string> KHMER_CLAUSE_ENDINGS = {
    "ថា",    // that (after a verb of saying or thinking)
    "ដែល",   // which, who; ever
    "ព្រោះ",  // because
    "ហើយ",   // and then; already
    "និង",    // and, with
    "បើ",    // if
    "ទៀត",   // more, again
    "ផង",    // too, also
    "ដែរ",   // too, as well
    "ដោយ",   // by, because
    "នូវ",    // object marker
    "ឬ",     // or
    "ក៏",     // then, also
    "ដើម្បី",  // in order to
    "ទើប",   // only then
    "ប៉ុន្តែ",  // but
};

std::size_t FewestPieces(const std::string& word,
                         const std::unordered_set<std::string>& dictionary) {
    const std::size_t pieces = FewestPiecesFrom(text::DecodeUtf8(word), dictionary)[0];
    return pieces == SIZE_MAX ? 0 : pieces;
}

std::string ClauseEnding(const std::string& word,
                         const std::unordered_set<std::string>& dictionary) {
    const std::u32string w = text::DecodeUtf8(word);
    const std::size_t n = w.size();
    auto clauseWord = [](const std::string& piece) {
        return std::find(KHMER_CLAUSE_ENDINGS.begin(), KHMER_CLAUSE_ENDINGS.end(), piece) !=
               KHMER_CLAUSE_ENDINGS.end();
    };
    // The word covered by listed words and clause words (never the word itself) and by runs
    // of letters neither covers: as few uncovered letters as can be, then as few pieces, then
    // the longest last piece. ending[j] covers w[..j] with a listed last piece (from[j]: its
    // start), before[j] with any.
    std::vector<std::size_t> letters(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        letters[i + 1] = letters[i] + (SyllableStartsAt(w, i) ? 1 : 0);
    using Cover = std::pair<std::size_t, std::size_t>;  // uncovered letters, pieces
    const Cover none{SIZE_MAX, SIZE_MAX};
    std::vector<Cover> ending(n + 1, none), before(n + 1, none);
    std::vector<std::size_t> from(n + 1, 0);
    ending[0] = before[0] = Cover{0, 0};
    for (std::size_t j = 1; j <= n; ++j) {
        if (!SyllableStartsAt(w, j)) continue;
        for (std::size_t i = 0; i < j; ++i) {
            if (!SyllableStartsAt(w, i)) continue;
            const std::string piece = text::EncodeUtf8(w.substr(i, j - i));
            if (before[i] != none && (i > 0 || j < n) &&
                (dictionary.count(piece) || clauseWord(piece))) {
                const Cover c{before[i].first, before[i].second + 1};
                if (c < ending[j]) {
                    ending[j] = c;
                    from[j] = i;
                }
            }
            if (ending[i] != none)
                before[j] = std::min(before[j], Cover{ending[i].first + letters[j] - letters[i],
                                                      ending[i].second + 1});
        }
        before[j] = std::min(before[j], ending[j]);
    }
    if (ending[n] == none || before[n] < ending[n]) return {};
    const std::size_t last = from[n];
    const std::string piece = text::EncodeUtf8(w.substr(last));
    if (clauseWord(piece))  // ... right after a listed word
        return last > 0 && ending[last] == before[last] && ending[last].second > 0 ? piece
                                                                                   : std::string();
    return ClauseEnding(piece, dictionary);  // a compound that is a clause itself
}

KhmerSpellingCheck::KhmerSpellingCheck(const std::vector<std::string>& agreed,
                                       const std::vector<std::string>& icuOnly,
                                       const std::vector<std::string>& standardNikahit)
    : agreed_(agreed.begin(), agreed.end()) {
    listed_ = agreed_;
    listed_.insert(icuOnly.begin(), icuOnly.end());
    const std::unordered_set<std::string> keep(standardNikahit.begin(), standardNikahit.end());
    for (const std::string& word : listed_) {
        const std::u32string w = text::DecodeUtf8(word);
        for (std::size_t p = 0; p < w.size(); ++p) {
            byDeletion_.emplace(Key(w, p, false), word);
            byDeletionAt_.emplace(Key(w, p, true), word);
            if (w[p] != NIKAHIT || p + 1 >= w.size() || !IsConsonant(w[p + 1])) continue;
            std::u32string standard = w;
            standard.replace(p, 1, std::u32string{MO, COENG});
            const std::string s = text::NormalizeKhmerSpelling(text::EncodeUtf8(standard));
            if (listed_.count(s) && !keep.count(word)) oldForms_.emplace(word, s);
        }
    }
}

std::optional<std::string> KhmerSpellingCheck::Fault(const std::string& word) const {
    const std::u32string w = text::DecodeUtf8(word);
    if (auto old = OldNikahitForm(w)) return old;
    if (!agreed_.count(word)) return MisspeltPart(w);
    return std::nullopt;
}

std::optional<std::string> KhmerSpellingCheck::OldNikahitForm(const std::u32string& w) const {
    if (oldForms_.empty()) return std::nullopt;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!SyllableStartsAt(w, i)) continue;
        for (std::size_t j = i + 2; j <= w.size(); ++j) {
            if (!SyllableStartsAt(w, j)) continue;
            auto old = oldForms_.find(text::EncodeUtf8(w.substr(i, j - i)));
            if (old != oldForms_.end())
                return "holds the old spelling " + old->first + " of " + old->second;
        }
    }
    return std::nullopt;
}

const std::string* KhmerSpellingCheck::OneCharacterAway(const std::u32string& s) const {
    const std::string whole = text::EncodeUtf8(s);
    auto added = byDeletion_.find(whole);  // a listed word with one character more
    if (added != byDeletion_.end()) return &added->second;
    for (std::size_t p = 0; p < s.size(); ++p) {
        auto [first, last] = byDeletionAt_.equal_range(Key(s, p, true));  // ... one replaced
        for (auto it = first; it != last; ++it)
            if (it->second != whole) return &it->second;
    }
    return nullptr;
}

std::optional<std::string> KhmerSpellingCheck::MisspeltPart(const std::u32string& w) const {
    // The word covered by listed words (never the word itself) and runs of letters no listed
    // word covers, as few of those letters as can be, then as few pieces; a run counts as one
    // piece. ending[j]: w[..j] covered, its last piece a listed word (or nothing yet);
    // before[j]: w[..j] covered; starting[i], after[i]: the same for w[i..].
    struct Cover {
        std::size_t unknown = SIZE_MAX, pieces = SIZE_MAX;
        bool operator<(const Cover& o) const {
            return unknown != o.unknown ? unknown < o.unknown : pieces < o.pieces;
        }
        Cover Plus(std::size_t letters) const {
            return unknown == SIZE_MAX ? *this : Cover{unknown + letters, pieces + 1};
        }
    };
    const std::size_t n = w.size();
    const std::string whole = text::EncodeUtf8(w);
    std::vector<std::size_t> letters(n + 1, 0);  // letters before each position
    for (std::size_t i = 0; i < n; ++i)
        letters[i + 1] = letters[i] + (SyllableStartsAt(w, i) ? 1 : 0);
    auto listed = [&](std::size_t i, std::size_t j) {
        return (i > 0 || j < n) && listed_.count(text::EncodeUtf8(w.substr(i, j - i))) > 0;
    };
    std::vector<Cover> ending(n + 1), before(n + 1), starting(n + 1), after(n + 1);
    ending[0] = before[0] = Cover{0, 0};
    for (std::size_t j = 1; j <= n; ++j) {
        if (!SyllableStartsAt(w, j)) continue;
        for (std::size_t i = 0; i < j; ++i) {
            if (!SyllableStartsAt(w, i)) continue;
            if (listed(i, j)) ending[j] = std::min(ending[j], before[i].Plus(0));
            before[j] = std::min(before[j], ending[i].Plus(letters[j] - letters[i]));
        }
        before[j] = std::min(before[j], ending[j]);
    }
    starting[n] = after[n] = Cover{0, 0};
    for (std::size_t i = n; i-- > 0;) {
        if (!SyllableStartsAt(w, i)) continue;
        for (std::size_t j = i + 1; j <= n; ++j) {
            if (!SyllableStartsAt(w, j)) continue;
            if (listed(i, j)) starting[i] = std::min(starting[i], after[j].Plus(0));
            after[i] = std::min(after[i], starting[j].Plus(letters[j] - letters[i]));
        }
        after[i] = std::min(after[i], starting[i]);
    }
    // A part one character away from a listed word is a misspelling of it when the word with
    // that word in its place leaves no more letters uncovered and has at least two pieces fewer:
    // two listed words that are one letter from a third (ដឹង|សុខ and ដឹងមុខ) are common in doublets,
    // and a run of letters no list covers (បញ្ឈរ, one from បញ្ជរ) is most often a word the lists
    // lack.
    const Cover word = after[0];
    std::size_t best = word.pieces;
    std::optional<std::string> fault;
    for (std::size_t i = 0; i < n; ++i) {
        if (!SyllableStartsAt(w, i) || before[i].pieces == SIZE_MAX) continue;
        for (std::size_t j = i + 1; j <= n; ++j) {
            if (after[j].pieces == SIZE_MAX || !SyllableStartsAt(w, j)) continue;
            const std::size_t pieces = before[i].pieces + 1 + after[j].pieces;
            if (pieces + 2 > best || before[i].unknown + after[j].unknown > word.unknown) continue;
            const std::u32string part = w.substr(i, j - i);
            const std::string* standard = OneCharacterAway(part);
            // Two spellings of one word that only ICU has: neither is known to be the standard.
            if (standard && *standard != whole && (i > 0 || j < n || agreed_.count(*standard))) {
                best = pieces + 1;
                fault = "its part " + text::EncodeUtf8(part) + " looks like a misspelling of " +
                        *standard;
            }
        }
    }
    return fault;
}

}  // namespace Velunor::Tools
