/*
 * Loads the WordNet database texts into memory and answers questions about lemmas, senses and word
 * forms. Load reads the files and passes them to Parse, which fills the synset, sense and
 * exception tables, sorts the senses and checks that each leads to a synset. Lookups then go from
 * a lemma to its senses, from a sense to its synset, and over pointers to other synsets. Sense
 * keys are lower-cased on loading, so the lemmas passed to the queries must be lower case too.
 */
#include "tools/wordnet.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/store/file_io.h"
#include "platform/text/utf8.h"

namespace Velunor::Tools {

using platform::text::ToLowerInvariant;

namespace {

// An offset identifies a synset only within one part of speech, so the letter goes into the upper
// 32 bits. For 'n' (0x6E) and offset 1740 (0x6CC) the key is 0x6E000006CC.
std::uint64_t Key(WordNetPos pos, std::uint32_t offset) {
    return (static_cast<std::uint64_t>(static_cast<unsigned char>(pos)) << 32) | offset;
}

// A run of spaces counts as one separator, so no empty pieces come out. The views point into the
// text passed in.
std::vector<std::string_view> SplitSpaces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Succeeds only when the whole text is a number that fits Int: "12x" fails because parsing stops
// before the x, and an overflow fails through the error code. With base 16, "0a" gives 10.
template <typename Int>
bool ParseInt(std::string_view text, Int& value, int base = 10) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// "ready(p)" -> "ready": the position markers of adjectives.
std::string_view StripMarker(std::string_view word) {
    // The word has to be longer than the marker, so a bare "(p)" stays as it is.
    for (std::string_view marker : {"(a)", "(p)", "(ip)"}) {
        if (word.size() > marker.size() && word.substr(word.size() - marker.size()) == marker)
            return word.substr(0, word.size() - marker.size());
    }
    return word;
}

// Calls each with the line and its number, counted from 1 and including blank lines, until it
// returns false. A last line without a newline is still visited, and a final newline adds no extra
// line.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
    std::size_t pos = 0, number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        if (!each(line, ++number)) return;
    }
}

struct Rule {
    std::string_view suffix, replacement;
};
// Detach tries all rules of a table instead of stopping at the first match, so "boxes" gives both
// "boxe" and "box".
constexpr Rule NOUN_RULES[] = {{"s", ""},      {"ses", "s"},   {"xes", "x"},   {"zes", "z"},
                               {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
constexpr Rule VERB_RULES[] = {{"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
                               {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
constexpr Rule ADJ_RULES[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

bool IsVowelOrY(char c) {
    return std::string_view("aeiouy").find(c) != std::string_view::npos;
}

// morphy's suffix rules, plus a doubled final consonant (running -> runn -> run).
template <std::size_t N>
std::vector<std::pair<std::string_view, std::string>> Detach(std::string_view word,
                                                             const Rule (&rules)[N]) {
    // Results are candidates, not known words. The suffix is returned with each base because
    // InflectionBases treats some suffixes specially.
    std::vector<std::pair<std::string_view, std::string>> out;
    for (const Rule& rule : rules) {
        // At least two letters must remain in front of the suffix, so "sing" is not cut to "s".
        if (word.size() <= rule.suffix.size() + 1 ||
            word.substr(word.size() - rule.suffix.size()) != rule.suffix)
            continue;
        std::string base = std::string(word.substr(0, word.size() - rule.suffix.size())) +
                           std::string(rule.replacement);
        out.emplace_back(rule.suffix, base);
        // The undoubled form is added beside the doubled one, since the spelling alone does not
        // decide: "falling" gives "fall" and "fal". Vowels and y are exempt, so "seeing" gives
        // "see" but not "se".
        std::size_t n = base.size();
        if (rule.replacement.empty() && n >= 3 && base[n - 1] == base[n - 2] &&
            !IsVowelOrY(base[n - 1]))
            out.emplace_back(rule.suffix, base.substr(0, n - 1));
    }
    return out;
}

}  // namespace

// Fills the private tables of the WordNet it is given. A malformed line stops the function with ok
// set to false and may leave the tables half filled, which is why Parse returns no object after a
// failure.
class WordNetParser {
  public:
    // Reads one synset per line. With a word count of 02, the words are t[4] and t[6], the pointer
    // count is t[8], and the first pointer takes t[9] to t[12].
    static bool Data(WordNet& wn, std::string_view text, WordNetPos pos, const char* file,
                     std::string* error) {
        bool ok = true;
        ForEachLine(text, [&](std::string_view line, std::size_t number) {
            if (line.empty() || line.substr(0, 2) == "  ") return true;  // licence header
            auto fail = [&](const std::string& why) {
                if (error)
                    *error = std::string(file) + " line " + std::to_string(number) + ": " + why;
                ok = false;
                return false;
            };
            // The gloss is cut off before splitting so that its words cannot be taken for synset
            // fields.
            std::size_t bar = line.find(" | ");
            if (bar == std::string_view::npos) return fail("no \" | \" before the gloss");
            std::vector<std::string_view> t = SplitSpaces(line.substr(0, bar));
            std::uint32_t offset = 0;
            Synset synset;
            unsigned wordCount = 0;
            // The word count is hexadecimal, unlike the offset, the file number and the pointer
            // count.
            if (t.size() < 4 || !ParseInt(t[0], offset) || !ParseInt(t[1], synset.lexFile) ||
                !ParseInt(t[3], wordCount, 16))
                return fail("the synset head is not \"offset lexfile type count\"");
            std::size_t i = 4;
            // Two fields per word plus the pointer count must be present before they are indexed
            // below.
            if (t.size() < i + 2 * std::size_t{wordCount} + 1)
                return fail("fewer words than the synset announces");
            // Steps over the number that follows each word. The words keep their capitals, so
            // comparisons elsewhere lower-case them first.
            for (unsigned w = 0; w < wordCount; ++w, i += 2)
                synset.words.emplace_back(StripMarker(t[i]));
            unsigned pointerCount = 0;
            if (!ParseInt(t[i], pointerCount)) return fail("the pointer count is not a number");
            ++i;
            // More fields than needed are accepted, because verb synsets list their sentence
            // frames after the pointers.
            if (t.size() < i + 4 * std::size_t{pointerCount})
                return fail("fewer pointers than the synset announces");
            for (unsigned p = 0; p < pointerCount; ++p, i += 4) {
                WordNetPointer ptr;
                ptr.symbol = std::string(t[i]);
                unsigned sourceTarget = 0;
                if (!ParseInt(t[i + 1], ptr.offset) || t[i + 2].size() != 1 ||
                    t[i + 3].size() != 4 || !ParseInt(t[i + 3], sourceTarget, 16))
                    return fail("pointer " + std::to_string(p + 1) + " is malformed");
                // Satellite adjectives live in the adjective data, which is stored under 'a'; an
                // 's' left here would make Find miss them.
                ptr.pos = t[i + 2][0] == 's' ? 'a' : t[i + 2][0];
                // Four hex digits hold two word numbers: "0102" gives source 1 and target 2.
                // Numbers start at 1, and 0 means the synset as a whole.
                ptr.source = static_cast<int>(sourceTarget >> 8);
                ptr.target = static_cast<int>(sourceTarget & 0xff);
                synset.pointers.push_back(std::move(ptr));
            }
            std::string_view gloss = line.substr(bar + 3);
            while (!gloss.empty() && gloss.back() == ' ') gloss.remove_suffix(1);
            synset.gloss = std::string(gloss);
            wn.synsets_[Key(pos, offset)] = std::move(synset);
            return true;
        });
        return ok;
    }

    // Collects the senses per lemma in file order. Parse sorts them and checks their offsets
    // later.
    static bool SenseIndex(WordNet& wn, std::string_view text, std::string* error) {
        bool ok = true;
        ForEachLine(text, [&](std::string_view line, std::size_t number) {
            if (line.empty()) return true;
            auto fail = [&](const std::string& why) {
                if (error) *error = "index.sense line " + std::to_string(number) + ": " + why;
                ok = false;
                return false;
            };
            std::vector<std::string_view> t = SplitSpaces(line);
            WordSense sense;
            if (t.size() != 4 || !ParseInt(t[1], sense.offset) || !ParseInt(t[2], sense.number) ||
                !ParseInt(t[3], sense.tagCount))
                return fail("expected \"sense_key offset number count\"");
            // Requires a lemma before the percent sign and at least one character after it, which
            // makes reading the type below valid.
            std::size_t percent = t[0].find('%');
            if (percent == std::string_view::npos || percent == 0 || percent + 1 >= t[0].size())
                return fail("the sense key has no \"lemma%type\"");
            char type = t[0][percent + 1];
            switch (type) {
                case '1':
                    sense.pos = 'n';
                    break;
                case '2':
                    sense.pos = 'v';
                    break;
                // Type 5 is the satellite adjective and is filed with the plain adjectives,
                // matching the keys of the synsets.
                case '3':
                case '5':
                    sense.pos = 'a';
                    break;
                case '4':
                    sense.pos = 'r';
                    break;
                default:
                    return fail("unknown synset type in the sense key");
            }
            wn.senses_[ToLowerInvariant(t[0].substr(0, percent))].push_back(sense);
            return true;
        });
        return ok;
    }

    // A line holds an inflected form followed by one or more base forms. Verb lines also feed
    // irregularVerbs_, which InflectionBases consults for "-ed" forms.
    static bool Exceptions(WordNet& wn, std::string_view text, WordNetPos pos, const char* file,
                           std::string* error) {
        bool ok = true;
        ForEachLine(text, [&](std::string_view line, std::size_t number) {
            std::vector<std::string_view> t = SplitSpaces(line);
            if (t.empty()) return true;
            if (t.size() < 2) {
                if (error)
                    *error = std::string(file) + " line " + std::to_string(number) +
                             ": a form without a base form";
                ok = false;
                return false;
            }
            auto& bases = wn.exceptions_[pos][std::string(t[0])];
            for (std::size_t i = 1; i < t.size(); ++i) {
                // A form listed as its own base is not stored. The irregularity test compares as
                // many leading letters as the base has, less one: for "saw see" it is "sa" against
                // "se", which differ, and for "addrest address" it is "addres" on both sides.
                if (t[i] != t[0]) bases.emplace(t[i]);
                // A stem change (see: saw) makes a verb irregular; an archaic spelling
                // (address: addrest) does not.
                if (pos == 'v' && t[i].size() >= 1 &&
                    t[0].substr(0, t[i].size() - 1) != t[i].substr(0, t[i].size() - 1))
                    wn.irregularVerbs_.emplace(t[i]);
            }
            return true;
        });
        return ok;
    }
};

// The first failing step ends the chain, so error describes that step alone.
std::optional<WordNet> WordNet::Parse(const WordNetTexts& texts, std::string* error) {
    WordNet wn;
    if (!WordNetParser::Data(wn, texts.dataNoun, 'n', "data.noun", error) ||
        !WordNetParser::Data(wn, texts.dataVerb, 'v', "data.verb", error) ||
        !WordNetParser::Data(wn, texts.dataAdj, 'a', "data.adj", error) ||
        !WordNetParser::Data(wn, texts.dataAdv, 'r', "data.adv", error) ||
        !WordNetParser::SenseIndex(wn, texts.senseIndex, error) ||
        !WordNetParser::Exceptions(wn, texts.excNoun, 'n', "noun.exc", error) ||
        !WordNetParser::Exceptions(wn, texts.excVerb, 'v', "verb.exc", error) ||
        !WordNetParser::Exceptions(wn, texts.excAdj, 'a', "adj.exc", error) ||
        !WordNetParser::Exceptions(wn, texts.excAdv, 'r', "adv.exc", error))
        return std::nullopt;
    // Orders by part-of-speech letter and then by sense number, so the senses of one part of
    // speech stand together with the lowest number first.
    for (auto& [lemma, senses] : wn.senses_) {
        std::sort(senses.begin(), senses.end(), [](const WordSense& a, const WordSense& b) {
            return std::pair(a.pos, a.number) < std::pair(b.pos, b.number);
        });
        for (const WordSense& s : senses) {
            // Needs the synset tables complete, so it runs after all files are parsed. Only senses
            // are checked this way; pointer targets may still be absent, and the code that follows
            // pointers tests for null.
            if (!wn.Find(s.pos, s.offset)) {
                if (error)
                    *error = "index.sense: the sense " + lemma + " " + s.pos + "." +
                             std::to_string(s.number) + " points to no synset";
                return std::nullopt;
            }
        }
    }
    return wn;
}

// All nine files are required, and the first one that cannot be read is named in the error.
std::optional<WordNet> WordNet::Load(const std::string& folder, std::string* error) {
    WordNetTexts texts;
    std::pair<const char*, std::string*> files[] = {
        {"data.noun", &texts.dataNoun},     {"data.verb", &texts.dataVerb},
        {"data.adj", &texts.dataAdj},       {"data.adv", &texts.dataAdv},
        {"index.sense", &texts.senseIndex}, {"noun.exc", &texts.excNoun},
        {"verb.exc", &texts.excVerb},       {"adj.exc", &texts.excAdj},
        {"adv.exc", &texts.excAdv}};
    for (auto& [name, text] : files) {
        auto content = platform::ReadFileText(platform::JoinPath(folder, name));
        if (!content) {
            if (error) *error = "cannot read " + platform::JoinPath(folder, name);
            return std::nullopt;
        }
        *text = std::move(*content);
    }
    // Parse copies the strings it keeps, so the result does not depend on the local texts.
    return Parse(texts, error);
}

// The pointer refers to an entry of synsets_, so it must not outlive the WordNet. An unknown key
// gives null.
const Synset* WordNet::Find(WordNetPos pos, std::uint32_t offset) const {
    auto it = synsets_.find(Key(pos, offset));
    return it == synsets_.end() ? nullptr : &it->second;
}

const std::vector<WordSense>& WordNet::Senses(std::string_view lemma) const {
    // One shared empty vector lets an unknown lemma return a valid reference.
    static const std::vector<WordSense> none;
    auto it = senses_.find(std::string(lemma));
    return it == senses_.end() ? none : it->second;
}

const WordSense* WordNet::Sense(std::string_view lemma, WordNetPos pos, int number) const {
    for (const WordSense& s : Senses(lemma))
        if (s.pos == pos && s.number == number) return &s;
    return nullptr;
}

// Returns the word as the synset spells it, capitals included, or an empty string when it is not
// there. The lemma must already be lower case.
std::string WordNet::LemmaInSynset(const Synset& synset, std::string_view lemma) {
    for (const std::string& w : synset.words)
        if (ToLowerInvariant(w) == lemma) return w;
    return {};
}

// Follows the pointers with the given symbol and names each target by its first word, in lower
// case. Targets that are not found or hold no words are left out.
std::set<std::string> WordNet::Domains(const Synset& synset, std::string_view symbol) const {
    std::set<std::string> out;
    for (const WordNetPointer& p : synset.pointers) {
        if (p.symbol != symbol) continue;
        if (const Synset* target = Find(p.pos, p.offset); target && !target->words.empty())
            out.insert(ToLowerInvariant(target->words.front()));
    }
    return out;
}

// Gathers candidates without looking them up, so the set can contain strings that are not words.
// Use InflectionBases where the base has to be a lemma of the right part of speech.
std::set<std::string> WordNet::BaseForms(std::string_view form) const {
    std::set<std::string> out;
    for (const auto& [pos, table] : exceptions_) {
        if (auto it = table.find(std::string(form)); it != table.end())
            out.insert(it->second.begin(), it->second.end());
    }
    for (auto& [suffix, base] : Detach(form, NOUN_RULES)) out.insert(base);
    for (auto& [suffix, base] : Detach(form, VERB_RULES)) out.insert(base);
    for (auto& [suffix, base] : Detach(form, ADJ_RULES)) out.insert(base);
    out.erase(std::string(form));
    return out;
}

bool WordNet::HasPos(std::string_view lemma, WordNetPos pos) const {
    for (const WordSense& s : Senses(lemma))
        if (s.pos == pos) return true;
    return false;
}

// Stricter than HasPos: a sense that is listed but has a tag count of 0 does not count as use.
bool WordNet::UsedAs(std::string_view lemma, WordNetPos pos) const {
    int count = 0;
    for (const WordSense& s : Senses(lemma))
        if (s.pos == pos) count += s.tagCount;
    return count > 0;
}

// Returns the bases that are lemmas of the part of speech whose rule or exception produced them
// and that accept approves. The lemma check comes first, so accept is not asked about made-up
// strings, though it can be asked about one word several times.
std::set<std::string> WordNet::InflectionBases(
    std::string_view form, const std::function<bool(const std::string&)>& accept) const {
    std::set<std::string> out;
    const std::string w(form);
    for (const auto& [pos, table] : exceptions_) {
        if (auto it = table.find(w); it != table.end())
            for (const std::string& b : it->second)
                if (HasPos(b, pos) && accept(b)) out.insert(b);
    }
    // The comparative rules would turn "number" into "numb", so they run only for forms with no
    // tagged noun or verb use.
    bool onlyAdjective = !UsedAs(w, 'n') && !UsedAs(w, 'v');
    for (auto& [suffix, b] : Detach(form, NOUN_RULES)) {
        // Keeps a word such as "glass" from being read as the plural of "glas".
        bool doubleS = suffix == "s" && w.size() >= 2 && w.substr(w.size() - 2) == "ss";
        if (HasPos(b, 'n') && !doubleS && accept(b)) out.insert(b);
    }
    for (auto& [suffix, b] : Detach(form, VERB_RULES)) {
        if (!HasPos(b, 'v') || !accept(b)) continue;
        // not see -> seed, fee -> feed: "-ed" needs a regular verb
        bool threeLetterEe = b.size() == 3 && b.substr(1) == "ee";
        // Only "-ed" is blocked, so "seeing" still leads to "see". True irregular forms such as
        // "saw" are found through the exception tables above, which skip this test. A longer verb
        // such as "agree" is not caught by the three-letter rule.
        if (suffix == "ed" && (irregularVerbs_.count(b) || threeLetterEe)) continue;
        out.insert(b);
    }
    if (onlyAdjective) {  // comparatives: later, older (not number, offer)
        for (auto& [suffix, b] : Detach(form, ADJ_RULES))
            if (HasPos(b, 'a') && UsedAs(b, 'a') && accept(b)) out.insert(b);
    }
    out.erase(w);
    return out;
}

// Collects words linked by derivation ("+"), by pertainym or adverb origin ("\") and by participle
// ("<"), over all senses of the lemma.
std::set<std::string> WordNet::Relatives(std::string_view lemma) const {
    std::set<std::string> out;
    for (const WordSense& s : Senses(lemma)) {
        const Synset* synset = Find(s.pos, s.offset);
        if (!synset) continue;
        // Word numbers start at 1. If the lemma is not among the synset's words this stays 0, and
        // only pointers from the whole synset are followed.
        int wordNumber = 0;
        for (std::size_t i = 0; i < synset->words.size(); ++i)
            if (ToLowerInvariant(synset->words[i]) == lemma) wordNumber = static_cast<int>(i) + 1;
        for (const WordNetPointer& p : synset->pointers) {
            if (p.symbol != "+" && p.symbol != "\\" && p.symbol != "<") continue;
            // A pointer that starts from another word of the synset says nothing about this lemma.
            if (p.source != 0 && p.source != wordNumber) continue;
            const Synset* target = Find(p.pos, p.offset);
            if (!target) continue;
            // A target of 0 names the whole synset and no single word, so it adds nothing. The
            // upper bound guards the index, as the number comes from the data.
            if (p.target >= 1 && static_cast<std::size_t>(p.target) <= target->words.size()) {
                out.insert(ToLowerInvariant(target->words[static_cast<std::size_t>(p.target) - 1]));
            }
        }
    }
    // Related senses can share the spelling, as a noun and its verb often do, and a lemma is not
    // its own relative.
    out.erase(std::string(lemma));
    return out;
}

}  // namespace Velunor::Tools
