#pragma once
// What makes a Khmer word a good level word and a level a varied one, beyond "it can be shown as
// tiles": the standard spelling, no clause or free phrase, and no two words of a level (or of
// ten levels in a row) that a player would take for one another.
//
// Words here are normalised Unicode (NormalizeKhmerSpelling); tiles are the Unicode slices the
// tiles show (PiecesUnicode), compared as whole strings.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Velunor::Tools {

// Near twins: two words that share more than half of the longer word's tiles (counted as
// multisets: a tile shared twice counts twice), or that have the same tiles but one, the odd
// pair differing by one character (one letter, vowel or sign replaced, added or dropped).
// កូនប្រុសពៅបង្អស់ / កូនប្រុសបងបង្អស់ share 7 of 8 tiles; ក្រុ|ម / ក្រុ|ង are the same but ម / ង.
// ទឹ|ក / មុ|ក share half their tiles and the odd pair differs in two characters: no twins.
bool AreNearTwins(const std::vector<std::string>& a, const std::vector<std::string>& b);

// True when `inner` is a run of whole tiles of the longer word `outerTiles` spells (and not
// the whole of it): ទំ|ព័|រ inside គេ|ហ|ទំ|ព័|រ. A syllable that only looks like part of a tile
// (កា in កាំ|បិ|ត) does not count.
bool HoldsAtTileBoundaries(const std::vector<std::string>& outerTiles, std::string_view inner);

// The conjunctions and clause particles no level entry may end in: an entry that ends in one is
// a clause or a free phrase (ចាត់ទុកថា "consider that", សានិយាយម្តងទៀត), not a word a learner
// would look up. Reviewed by hand; a list, so that a reviewer sees at once what it covers.
extern const std::vector<std::string> KHMER_CLAUSE_ENDINGS;

// The clause word `word` ends in, or empty. The word is split into listed words and the clause
// words (as few letters left over as can be, then as few pieces, then the longest last piece);
// it ends in a clause word when that split ends in one right after a listed word
// (ចាត់ទុក|ថា), or in a listed compound that does (សា|និយាយ|ម្តងទៀត). ទេវ|កថា "myth"
// ends in the word កថា, whose own split ក|ថា has no listed word before ថា: no clause.
// Nouns that are also particles (តែ "tea", ពេល "time") are not on the list.
std::string ClauseEnding(const std::string& word,
                         const std::unordered_set<std::string>& dictionary);

// A word may be cut only where a new syllable starts: before a letter or an independent vowel
// that is not a subscript (and at the end).
bool SyllableStartsAt(const std::u32string& w, std::size_t at);

// pieces[i]: the fewest listed words w[i..] splits into, cut where syllables start (0 at the
// end, SIZE_MAX: none); the whole word does not count as a piece of itself.
std::vector<std::size_t> FewestPiecesFrom(const std::u32string& w,
                                          const std::unordered_set<std::string>& dictionary);

// The fewest listed words `word` splits into, the word itself not counted as a split of itself;
// a piece ends only where a syllable does. 0 when there is no such split.
std::size_t FewestPieces(const std::string& word,
                         const std::unordered_set<std::string>& dictionary);

// The standard spelling: the spelling the Tesseract word list and ICU's dictionary agree on
// (khmer-words.txt, "agreed"); ICU's own further words (khmer-words-long.txt) are checked
// against both lists.
class KhmerSpellingCheck {
  public:
    // Both lists' words, normalised.
    // `standardNikahit`: words spelt with ំ that are the standard spelling although a form
    // with ម្ is listed too (ជំងឺ, not ជម្ងឺ); they are no old forms.
    KhmerSpellingCheck(const std::vector<std::string>& agreed,
                       const std::vector<std::string>& icuOnly,
                       const std::vector<std::string>& standardNikahit = {});

    // Why `word` is not spelt the standard way, or nullopt:
    //  - it holds an old "ំ" form: a listed word with ំ before a consonant whose form with
    //    ម្ there instead is listed too (សំគាល់ for សម្គាល់, ចំរៀង for ចម្រៀង), so
    //    ប័ណ្ណសំគាល់ខ្លួន is refused;
    //  - a word outside the agreed list only: one character changed, added or dropped in it
    //    gives a word that splits into fewer listed words, so a part of it is a misspelling of
    //    a listed word (ដើមទំពាំងបាយជូ: ដើម + ទំពាំងបាយជូរ; បំពាក់គ្រឿងសង្ហារឹម: ...សង្ហារិម).
    std::optional<std::string> Fault(const std::string& word) const;

    const std::unordered_set<std::string>& listed() const { return listed_; }

  private:
    std::optional<std::string> OldNikahitForm(const std::u32string& w) const;
    std::optional<std::string> MisspeltPart(const std::u32string& w) const;
    // The listed word one character away from `s` (not `s` itself), or nullptr.
    const std::string* OneCharacterAway(const std::u32string& s) const;

    std::unordered_set<std::string> listed_;
    std::unordered_set<std::string> agreed_;
    std::unordered_map<std::string, std::string> oldForms_;  // old spelling -> standard one
    // Listed words by each of their one-character deletions: the key is the word less one
    // character; with the position of that character appended, for replaced characters.
    std::unordered_map<std::string, std::string> byDeletion_;
    std::unordered_multimap<std::string, std::string> byDeletionAt_;
};

}  // namespace Velunor::Tools
