/*
 * Turns Limon text into Unicode Khmer in three steps that share no state outside the call.
 * Tokenize cuts the decoded characters into classed tokens, each remembering its place in the
 * input. LegacyKhmerToUnicodeParts gathers neighbouring tokens into one open syllable until a
 * token arrives that cannot join it, and BuildSyllable then writes that syllable in Unicode order.
 * A token's class decides where syllables end, while the glyph it came from decides the special
 * readings inside one, so both travel together.
 */
#include "platform/text/legacy_khmer.h"

// Limon -> Unicode: tokens, syllables, and each syllable built in Unicode order.

#include <algorithm>
#include <vector>

#include "platform/text/legacy_khmer_glyphs.h"
#include "platform/text/utf8.h"

namespace platform::text {
namespace {

using namespace legacy;

// ---------------------------------------------------------------------------------------------
// Limon -> Unicode.

enum class TokenClass { Base, Pre, Ro, Sub, Vowel, Shift, Robat, Sign, Other };

// BuildSyllable tests the glyph as well as the text, since one Unicode character can come from
// several glyphs. The 0 of a sequence matches none of those tests, so its text is used as it is.
struct Token {
    TokenClass cls = TokenClass::Other;
    char32_t legacy = 0;    // the Limon character (0 for sequences)
    std::u32string text;    // what it stands for in Unicode
    std::size_t first = 0;  // where it is in the Limon text, in characters
    std::size_t count = 1;
};

// Sorts glyphs by how they join a syllable. COENG RO gets a class of its own because it is typed
// before its letter, while the other subscripts follow theirs.
TokenClass ClassOf(const LegacyGlyph& g) {
    switch (g.role) {
        case LegacyRole::BaseConsonant:
        case LegacyRole::IndependentVowel:
            return TokenClass::Base;
        case LegacyRole::Ligature:
            if (g.legacy == U'¤') return TokenClass::Sub;
            if (g.legacy == U'×') return TokenClass::Vowel;
            return TokenClass::Base;  // ")" short BA, "[" ឱ្យ, "´" ខ្ញុំ
        case LegacyRole::VowelPartLead:
            return TokenClass::Pre;
        case LegacyRole::Subscript:
            return g.unicode[1] == RO ? TokenClass::Ro : TokenClass::Sub;
        case LegacyRole::DependentVowel:
        case LegacyRole::VowelPartEnding:
            return TokenClass::Vowel;
        case LegacyRole::Sign:
            if (g.legacy == U':' || g.legacy == U'‘') return TokenClass::Shift;
            if (g.legacy == U'’') return TokenClass::Robat;
            return TokenClass::Sign;
        case LegacyRole::Punctuation:
        case LegacyRole::Digit:
            break;
    }
    return TokenClass::Other;
}

std::vector<Token> Tokenize(const std::u32string& in) {
    std::vector<Token> tokens;
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = in[i];
        // The 0 past the end matches no pair, so a final "b", "B" or "]" is looked up on its own.
        const char32_t next = i + 1 < n ? in[i + 1] : 0;
        char32_t sequence = 0;
        if (c == U'b' && next == U'£')
            sequence = 0x17AB;
        else if (c == U'b' && next == U'¤')
            sequence = 0x17AC;
        else if (c == U'B' && next == U'£')
            sequence = 0x17AD;
        else if (c == U'B' && next == U'¤')
            sequence = 0x17AE;
        // Inside a word "B§" is ព + ្ធ (ប្រារព្ធ); only at the start of one is it ឰ.
        else if (c == U'B' && next == U'§' &&
                 (tokens.empty() || tokens.back().cls == TokenClass::Other))
            sequence = 0x17B0;
        else if (c == U']' && next == U'u')
            sequence = 0x17A9;
        else if (c == U']' && next == U'_')
            sequence = 0x17B3;
        else if (c == U']' && next == U'‘')
            sequence = 0x17A8;
        if (sequence) {
            // The count of 2 keeps the parts' Limon ranges free of gaps. Pairs are tried before
            // the table, or "b" and "£" would become two tokens.
            tokens.push_back({TokenClass::Base, 0, std::u32string(1, sequence), i, 2});
            i += 2;
            continue;
        }
        // Only a space directly before gives this reading; anywhere else, the start of the text
        // included, the table row decides.
        if (c == U'³' && i > 0 && in[i - 1] == U' ') {
            tokens.push_back({TokenClass::Other, c, std::u32string(1, CAMNUC_PII_KUUH), i, 1});
            ++i;
            continue;
        }
        const LegacyGlyph* g = FindGlyph(c);
        if (!g) {
            tokens.push_back({TokenClass::Other, c, std::u32string(1, c), i, 1});
        } else {
            tokens.push_back(
                {ClassOf(*g), c, std::u32string(g->unicode, g->unicode + g->unicodeCount), i, 1});
        }
        ++i;
    }
    return tokens;
}

// What comes before the letter has fixed slots (pre, then ro), and what follows it keeps its typed
// order in items. The base may be missing, as when a mark stands alone.
struct Syllable {
    char32_t pre = 0;
    bool ro = false;
    bool hasBase = false;
    Token base;
    std::vector<Token> items;

    bool empty() const { return !pre && !ro && !hasBase && items.empty(); }
};

// The glyph is kept because only a U drawn as "u" or "ú" may be reread as a shifter.
struct Vowel {
    char32_t cp;
    char32_t legacy;
};

// Subscripts that PO takes itself (ព្យ, ព្រ, ព្ន …): "Ba" followed by one of them is PO with
// AA, never the split NYO, which only ever takes the other consonants.
bool IsPoSubscriptException(char32_t c) {
    return c == TA || c == NO || c == PHO || c == YO || c == RO || c == LO || c == VO;
}

// Sorts the pieces into one list per kind, corrects the lists, then writes them out. The shifter
// must be settled before a split vowel is joined: its test looks for AA or II, which joining turns
// into OO or OE.
void BuildSyllable(const Syllable& s, std::u32string& out) {
    std::u32string baseText;
    std::vector<char32_t> subs;
    std::vector<Vowel> vowels;
    std::vector<char32_t> shifters;
    std::size_t robats = 0;
    std::vector<char32_t> signs;

    if (s.hasBase) {
        // Both ligatures are spread over the lists so that marks typed after them still sort
        // correctly. "´" alone gives KHA, COENG, NYO, U, NIKAHIT, and its U carries "´" so that it
        // is never taken for a shifter.
        if (s.base.legacy == U'[') {
            baseText = std::u32string(1, QOO_ONE);
            subs.push_back(YO);
        } else if (s.base.legacy == U'´') {
            baseText = std::u32string(1, KHA);
            subs.push_back(NYO);
            vowels.push_back({U, U'´'});
            signs.push_back(NIKAHIT);
        } else {
            baseText = s.base.text;
        }
    }
    std::size_t first = 0;
    // NYO with a subscript is drawn as PO + subscript + AA-tail, typed "Ba" + subscript.
    if (s.hasBase && s.base.legacy == U'B' && s.items.size() >= 2 &&
        s.items[0].cls == TokenClass::Vowel && s.items[0].legacy == U'a' &&
        s.items[1].cls == TokenClass::Sub && s.items[1].text.size() >= 2 &&
        !IsPoSubscriptException(s.items[1].text[1])) {
        baseText = std::u32string(1, NYO);
        // Skips the "a", which is part of the letter here and would otherwise come out as AA.
        first = 1;
    }
    for (std::size_t k = first; k < s.items.size(); ++k) {
        const Token& t = s.items[k];
        switch (t.cls) {
            case TokenClass::Sub:
                // The leading COENG is dropped here and written again before each subscript at the
                // end.
                if (t.text.size() >= 2) subs.push_back(t.text[1]);
                if (t.text.size() >= 3) vowels.push_back({t.text[2], t.legacy});  // "¤" = ្ញ + ុ
                break;
            case TokenClass::Vowel:
                vowels.push_back({t.text[0], t.legacy});
                for (std::size_t m = 1; m < t.text.size(); ++m)
                    signs.push_back(t.text[m]);  // "×" = ិ + ៍
                break;
            case TokenClass::Shift:
                shifters.push_back(t.text[0]);
                break;
            case TokenClass::Robat:
                ++robats;
                break;
            case TokenClass::Sign:
                signs.push_back(t.text[0]);
                break;
            default:
                break;
        }
    }
    const char32_t base = baseText.size() == 1 ? baseText[0] : 0;

    // The font has no shifter glyph that fits under an above vowel: a ុ-shaped mark stands in.
    if (shifters.empty()) {
        auto u = std::find_if(vowels.begin(), vowels.end(), [](const Vowel& v) {
            return v.cp == U && (v.legacy == U'u' || v.legacy == U'ú');
        });
        if (u != vowels.end()) {
            bool otherVowel = std::any_of(vowels.begin(), vowels.end(), [](const Vowel& v) {
                return v.cp == AA || v.cp == I || v.cp == II || v.cp == Y || v.cp == YY;
            });
            bool samyok = std::find(signs.begin(), signs.end(), SAMYOK_SANNYA) != signs.end();
            bool plainAfterNyoLa = (base == NYO || base == LA) && u->legacy == U'u';
            if (otherVowel || samyok || plainAfterNyoLa) {
                shifters.push_back(IsSaHaQa(base) ? TRIISAP : MUUSIKATOAN);
                vowels.erase(u);
            }
        }
    }
    // The font draws a split vowel in two pieces, the lead part before the letter and the right
    // part after it: join them back, unless the "a" was the split NYO's tail (dropped above).
    if (s.pre == E) {
        // E with AA gives OO, and E with II gives OE; IE, YA and AU already name the whole vowel,
        // so the lead is just absorbed. The first match takes it; with no match, E is written as a
        // vowel of its own.
        bool joined = false;
        for (Vowel& v : vowels) {
            char32_t whole = v.cp == AA                                 ? OO
                             : v.cp == II                               ? OE
                             : (v.cp == IE || v.cp == YA || v.cp == AU) ? v.cp
                                                                        : 0;
            if (whole) {
                v.cp = whole;
                joined = true;
                break;
            }
        }
        if (!joined) vowels.insert(vowels.begin(), {E, U'e'});
    } else if (s.pre) {
        vowels.insert(vowels.begin(), {s.pre, 0});
    }
    // The font cannot show on which side of a subscript a shifter was typed; these are the
    // places the word lists use, and the only ones that ever read back the same.
    bool shifterAfterSubs = false;
    // Only the first subscript decides. COENG RO is not in subs, so a letter with that alone keeps
    // its shifter directly behind it. The kind of shifter is overwritten too: MUUSIKATOAN typed
    // with COENG HA comes out as TRIISAP after it.
    if (!shifters.empty() && !subs.empty()) {
        if (IsSaHaQa(subs[0])) {
            std::fill(shifters.begin(), shifters.end(), TRIISAP);
            shifterAfterSubs = true;
        } else if (subs[0] == NYO || subs[0] == BA) {
            std::fill(shifters.begin(), shifters.end(), MUUSIKATOAN);
            shifterAfterSubs = true;
        }
    }

    out += baseText;
    out.append(robats, ROBAT);
    if (!shifterAfterSubs) out.append(shifters.begin(), shifters.end());
    for (char32_t c : subs) {
        out.push_back(COENG);
        out.push_back(c);
    }
    // Typed before the letter but written behind the other subscripts: SA with TA and RO gives SA,
    // COENG, TA, COENG, RO.
    if (s.ro) {
        out.push_back(COENG);
        out.push_back(RO);
    }
    if (shifterAfterSubs) out.append(shifters.begin(), shifters.end());
    for (const Vowel& v : vowels) out.push_back(v.cp);
    out.append(signs.begin(), signs.end());
}

}  // namespace

std::vector<LegacyKhmerPart> LegacyKhmerToUnicodeParts(std::string_view legacy) {
    // MapIsoControls swaps characters one for one, so token positions still count the decoded
    // characters.
    const std::vector<Token> tokens = Tokenize(MapIsoControls(DecodeUtf8(legacy)));
    std::vector<LegacyKhmerPart> parts;
    parts.reserve(tokens.size());
    Syllable s;
    std::size_t first = 0;  // the open syllable's Limon characters: first .. end - 1
    std::size_t end = 0;
    // Harmless when no syllable is open. It reads first and end as they stand, so it must run
    // before they move on to the new token.
    auto close = [&] {
        if (!s.empty()) {
            std::u32string out;
            BuildSyllable(s, out);
            parts.push_back({first, end - first, EncodeUtf8(out)});
        }
        s = Syllable();
    };
    for (const Token& t : tokens) {
        switch (t.cls) {
            case TokenClass::Other:
                close();
                parts.push_back({t.first, t.count, EncodeUtf8(t.text)});
                continue;
            case TokenClass::Pre:
                // A lead vowel can only start a syllable, so whatever is open ends here.
                if (!s.empty()) close();
                break;
            case TokenClass::Ro:
                // COENG RO may join a lead vowel but nothing later, so after a letter it belongs
                // to the next one.
                if (s.ro || s.hasBase || !s.items.empty()) close();
                break;
            case TokenClass::Base:
                // A letter joins an open lead vowel or COENG RO; a second letter, or one after a
                // stray mark, starts anew.
                if (s.hasBase || !s.items.empty()) close();
                break;
            default:
                break;
        }
        // Has to follow the closing above and precede the storing below, the only moment when a
        // new syllable shows as empty.
        if (s.empty()) first = t.first;
        end = t.first + t.count;
        switch (t.cls) {
            case TokenClass::Pre:
                s.pre = t.text[0];
                break;
            case TokenClass::Ro:
                s.ro = true;
                break;
            case TokenClass::Base:
                s.hasBase = true;
                s.base = t;
                break;
            default:
                s.items.push_back(t);
                break;
        }
    }
    // No later token closes the last syllable, so without this it would be lost.
    close();
    return parts;
}

std::string LegacyKhmerToUnicode(std::string_view legacy) {
    std::string out;
    for (const LegacyKhmerPart& part : LegacyKhmerToUnicodeParts(legacy)) out += part.unicode;
    return out;
}

}  // namespace platform::text
