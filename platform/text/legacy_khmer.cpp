#include "platform/text/legacy_khmer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// ---------------------------------------------------------------------------------------------
// The character table (generated from the TSV, see core/tools/legacy_khmer_table_gen.h).

enum class LegacyRole : std::uint8_t {
    Punctuation,
    Digit,
    Ligature,
    Sign,
    Subscript,
    BaseConsonant,
    VowelPartEnding,
    VowelPartLead,
    DependentVowel,
    IndependentVowel,
};

struct LegacyGlyph {
    char32_t legacy;
    std::uint8_t unicodeCount;
    char32_t unicode[5];
    LegacyRole role;
    bool variant;
};

constexpr LegacyGlyph GLYPHS[] = {
#include "platform/text/legacy_khmer_table.inc"
};

constexpr char32_t KHMER_FIRST = 0x1780;
constexpr std::size_t KHMER_SIZE = 0x80;

// Index of the row for every Latin-1 character (-1: no Limon meaning).
constexpr std::array<std::int16_t, 256> LATIN_INDEX = [] {
    std::array<std::int16_t, 256> index{};
    for (auto& k : index) k = -1;
    for (std::size_t k = 0; k < std::size(GLYPHS); ++k)
        if (GLYPHS[k].legacy < 256) index[GLYPHS[k].legacy] = static_cast<std::int16_t>(k);
    return index;
}();

const LegacyGlyph* FindGlyph(char32_t legacy) {
    if (legacy < 256) {
        std::int16_t k = LATIN_INDEX[legacy];
        return k < 0 ? nullptr : &GLYPHS[k];
    }
    for (const LegacyGlyph& g : GLYPHS)
        if (g.legacy == legacy) return &g;
    return nullptr;
}

bool InKhmerBlock(char32_t c) {
    return c >= KHMER_FIRST && c < KHMER_FIRST + KHMER_SIZE;
}

// The plain glyph of each single Khmer code point, and of each subscript by its consonant.
// Display variants are left out: the writer picks them by rule.
constexpr std::array<char32_t, KHMER_SIZE> KHMER_GLYPH = [] {
    std::array<char32_t, KHMER_SIZE> map{};
    for (const LegacyGlyph& g : GLYPHS)
        if (!g.variant && g.unicodeCount == 1 && g.unicode[0] >= KHMER_FIRST &&
            g.unicode[0] < KHMER_FIRST + KHMER_SIZE && map[g.unicode[0] - KHMER_FIRST] == 0)
            map[g.unicode[0] - KHMER_FIRST] = g.legacy;
    return map;
}();

constexpr std::array<char32_t, KHMER_SIZE> SUBSCRIPT_GLYPH = [] {
    std::array<char32_t, KHMER_SIZE> map{};
    for (const LegacyGlyph& g : GLYPHS)
        if (!g.variant && g.role == LegacyRole::Subscript && g.unicodeCount == 2 &&
            g.unicode[0] == 0x17D2 && g.unicode[1] >= KHMER_FIRST &&
            g.unicode[1] < KHMER_FIRST + KHMER_SIZE && map[g.unicode[1] - KHMER_FIRST] == 0)
            map[g.unicode[1] - KHMER_FIRST] = g.legacy;
    return map;
}();

// The glyph for a character outside the Khmer block (Latin digits and punctuation), or 0.
char32_t OtherGlyph(char32_t c) {
    for (const LegacyGlyph& g : GLYPHS)
        if (!g.variant && g.unicodeCount == 1 && g.unicode[0] == c &&
            (g.role == LegacyRole::Punctuation || g.role == LegacyRole::Digit))
            return g.legacy;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Khmer code points the rules talk about.

constexpr char32_t COENG = 0x17D2;
constexpr char32_t KA = 0x1780, KHA = 0x1781, NYO = 0x1789, DA = 0x178A, TA = 0x178F, NO = 0x1793,
                   BA = 0x1794, PHO = 0x1797, YO = 0x1799, RO = 0x179A, LO = 0x179B, VO = 0x179C,
                   SA = 0x179F, HA = 0x17A0, LA = 0x17A1, QA = 0x17A2;
constexpr char32_t QOO_ONE = 0x17B1, QOO_TWO = 0x17B2;
constexpr char32_t AA = 0x17B6, I = 0x17B7, II = 0x17B8, Y = 0x17B9, YY = 0x17BA, U = 0x17BB,
                   UU = 0x17BC, UA = 0x17BD, OE = 0x17BE, YA = 0x17BF, IE = 0x17C0, E = 0x17C1,
                   AE = 0x17C2, AI = 0x17C3, OO = 0x17C4, AU = 0x17C5;
constexpr char32_t NIKAHIT = 0x17C6, REAHMUK = 0x17C7, YUUKALEAPINTU = 0x17C8, MUUSIKATOAN = 0x17C9,
                   TRIISAP = 0x17CA, ROBAT = 0x17CC, TOANDAKHIAT = 0x17CD, SAMYOK_SANNYA = 0x17D0;
constexpr char32_t BARIYOOSAN = 0x17D5, CAMNUC_PII_KUUH = 0x17D6, BEYYAL = 0x17D8;
constexpr char32_t ZWSP = 0x200B, ZWNJ = 0x200C, ZWJ = 0x200D;

bool IsConsonant(char32_t c) {
    return c >= KA && c <= QA;
}
bool IsClusterBase(char32_t c) {
    return c >= KA && c <= 0x17B3;
}
bool IsDependentVowel(char32_t c) {
    return c >= AA && c <= AU;
}
bool IsShifter(char32_t c) {
    return c == MUUSIKATOAN || c == TRIISAP;
}
bool IsAboveSign(char32_t c) {
    return c == NIKAHIT || c == 0x17CB || c == TOANDAKHIAT || c == 0x17CE || c == 0x17CF ||
           c == SAMYOK_SANNYA || c == 0x17D1 || c == 0x17D3 || c == 0x17DD;
}
bool IsAfterSign(char32_t c) {
    return c == REAHMUK || c == YUUKALEAPINTU;
}
bool IsZeroWidth(char32_t c) {
    return c == ZWSP || c == ZWNJ || c == ZWJ;
}
bool IsSaHaQa(char32_t c) {
    return c == SA || c == HA || c == QA;
}

// ---------------------------------------------------------------------------------------------
// Limon -> Unicode.

enum class TokenClass { Base, Pre, Ro, Sub, Vowel, Shift, Robat, Sign, Other };

struct Token {
    TokenClass cls = TokenClass::Other;
    char32_t legacy = 0;  // the Limon character (0 for sequences)
    std::u32string text;  // what it stands for in Unicode
};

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
            tokens.push_back({TokenClass::Base, 0, std::u32string(1, sequence)});
            i += 2;
            continue;
        }
        if (c == U'³' && i > 0 && in[i - 1] == U' ') {
            tokens.push_back({TokenClass::Other, c, std::u32string(1, CAMNUC_PII_KUUH)});
            ++i;
            continue;
        }
        const LegacyGlyph* g = FindGlyph(c);
        if (!g) {
            tokens.push_back({TokenClass::Other, c, std::u32string(1, c)});
        } else {
            tokens.push_back(
                {ClassOf(*g), c, std::u32string(g->unicode, g->unicode + g->unicodeCount)});
        }
        ++i;
    }
    return tokens;
}

struct Syllable {
    char32_t pre = 0;
    bool ro = false;
    bool hasBase = false;
    Token base;
    std::vector<Token> items;

    bool empty() const { return !pre && !ro && !hasBase && items.empty(); }
};

struct Vowel {
    char32_t cp;
    char32_t legacy;
};

// Subscripts that PO takes itself (ព្យ, ព្រ, ព្ន …): "Ba" followed by one of them is PO with
// AA, never the split NYO, which only ever takes the other consonants.
bool IsPoSubscriptException(char32_t c) {
    return c == TA || c == NO || c == PHO || c == YO || c == RO || c == LO || c == VO;
}

void BuildSyllable(const Syllable& s, std::u32string& out) {
    std::u32string baseText;
    std::vector<char32_t> subs;
    std::vector<Vowel> vowels;
    std::vector<char32_t> shifters;
    std::size_t robats = 0;
    std::vector<char32_t> signs;

    if (s.hasBase) {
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
        first = 1;
    }
    for (std::size_t k = first; k < s.items.size(); ++k) {
        const Token& t = s.items[k];
        switch (t.cls) {
            case TokenClass::Sub:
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
    if (s.ro) {
        out.push_back(COENG);
        out.push_back(RO);
    }
    if (shifterAfterSubs) out.append(shifters.begin(), shifters.end());
    for (const Vowel& v : vowels) out.push_back(v.cp);
    out.append(signs.begin(), signs.end());
}

// ---------------------------------------------------------------------------------------------
// Unicode -> Limon.

struct Cluster {
    char32_t base = 0;
    bool robat = false;
    char32_t shifter = 0;
    bool shifterAfterSub = false;
    std::vector<char32_t> subs;  // consonants of the subscripts, at most two
    char32_t vowel = 0;
    char32_t aboveSign = 0;
    char32_t afterSign = 0;
};

// Reads the cluster starting at in[i] (a base); returns the index after it.
std::size_t ParseCluster(const std::u32string& in, std::size_t i, Cluster& c) {
    const std::size_t n = in.size();
    c.base = in[i++];
    while (i < n) {
        const char32_t ch = in[i];
        const bool hasSign = c.aboveSign || c.afterSign;
        if (ch == ROBAT && !c.robat && c.subs.empty() && !c.vowel && !hasSign) {
            c.robat = true;
            ++i;
        } else if (IsShifter(ch) && !c.shifter && !c.vowel && !hasSign) {
            c.shifter = ch;
            c.shifterAfterSub = !c.subs.empty();
            ++i;
        } else if (ch == COENG && i + 1 < n && IsConsonant(in[i + 1]) && c.subs.size() < 2 &&
                   !c.vowel && !hasSign) {
            c.subs.push_back(in[i + 1]);
            i += 2;
        } else if (IsDependentVowel(ch) && !c.vowel && !hasSign) {
            c.vowel = ch;
            ++i;
        } else if (IsAboveSign(ch) && !c.aboveSign && !c.afterSign) {
            c.aboveSign = ch;
            ++i;
        } else if (IsAfterSign(ch) && !c.afterSign) {
            c.afterSign = ch;
            ++i;
        } else {
            break;
        }
    }
    return i;
}

void AppendGlyph(std::u32string& out, char32_t legacy, char32_t fallback) {
    if (legacy) {
        out.push_back(legacy);
    } else {
        out.push_back(fallback);
    }
}

void AppendSubscript(std::u32string& out, char32_t consonant) {
    char32_t g = SUBSCRIPT_GLYPH[consonant - KHMER_FIRST];
    if (consonant == DA) g = U'þ';  // COENG DA has no glyph of its own
    if (g) {
        out.push_back(g);
    } else {
        out.push_back(COENG);
        out.push_back(consonant);
    }
}

// The glyphs of a base letter or independent vowel.
std::u32string BaseGlyphs(char32_t base) {
    switch (base) {
        case 0x17A3:
            return U"G";  // ឣ, the deprecated twin of អ
        case 0x17A8:
            return U"]‘";
        case 0x17A9:
            return U"]u";
        case 0x17AB:
            return U"b£";
        case 0x17AC:
            return U"b¤";
        case 0x17AD:
            return U"B£";
        case 0x17AE:
            return U"B¤";
        case 0x17B0:
            return U"B§";
        case QOO_TWO:
            return U"»";
        case 0x17B3:
            return U"]_";
        default:
            break;
    }
    char32_t g = KHMER_GLYPH[base - KHMER_FIRST];
    return std::u32string(1, g ? g : base);
}

// The parts of a dependent vowel as the font draws them.
struct VowelParts {
    char32_t lead = 0;
    char32_t below = 0;
    char32_t above = 0;
    char32_t right = 0;
};

VowelParts PartsOf(char32_t vowel) {
    VowelParts p;
    auto glyph = [](char32_t cp) { return KHMER_GLYPH[cp - KHMER_FIRST]; };
    switch (vowel) {
        case 0:
            break;
        case E:
        case AE:
        case AI:
            p.lead = glyph(vowel);
            break;
        case OE:
            p.lead = glyph(E);
            p.above = glyph(II);
            break;
        case OO:
            p.lead = glyph(E);
            p.right = glyph(AA);
            break;
        case AU:
        case IE:
        case YA:
            p.lead = glyph(E);
            p.right = glyph(vowel);
            break;
        case U:
        case UU:
        case UA:
            p.below = glyph(vowel);
            break;
        case I:
        case II:
        case Y:
        case YY:
            p.above = glyph(vowel);
            break;
        default:  // ា
            p.right = glyph(vowel);
            break;
    }
    return p;
}

char32_t DeepForm(char32_t below) {
    return below == U'u' ? U'ú' : below == U'U' ? U'Ú' : below == U'Y' ? U'Ü' : below;
}
char32_t RaisedForm(char32_t above) {
    return above == U'i'   ? U'í'
           : above == U'I' ? U'Í'
           : above == U'w' ? U'å'
           : above == U'W' ? U'Å'
                           : above;
}

void EmitCluster(Cluster c, std::u32string& out) {
    // Whole-cluster glyphs.
    if (c.base == KHA && c.subs == std::vector<char32_t>{NYO} && c.vowel == U &&
        c.aboveSign == NIKAHIT && !c.robat && !c.shifter && !c.afterSign) {
        out.push_back(U'´');
        return;
    }
    std::u32string baseGlyphs;
    if ((c.base == QOO_ONE || c.base == QOO_TWO) && !c.subs.empty() && c.subs[0] == YO &&
        !c.vowel) {
        baseGlyphs = U"[";
        c.subs.erase(c.subs.begin());
    } else {
        baseGlyphs = BaseGlyphs(c.base);
    }

    // Glyph variants: the plain forms would collide with a subscript, with ញ ឡ or with a
    // shifter, so the font has deep, short and raised ones for those places.
    VowelParts v = PartsOf(c.vowel);
    const bool hasSubscript = !c.subs.empty();
    if (v.below && (hasSubscript || c.base == NYO || c.base == LA)) {
        v.below = DeepForm(v.below);
    } else if (hasSubscript && c.vowel == IE) {
        v.right = U'ó';
    } else if (hasSubscript && c.vowel == YA) {
        v.right = U'Ó';
    }
    char32_t leadRo = 0;
    if (!c.subs.empty() && c.subs[0] == RO) {
        leadRo = U'R';
        c.subs.erase(c.subs.begin());
    } else if (c.subs.size() > 1 && c.subs[1] == RO) {
        leadRo = U'®';
        c.subs.erase(c.subs.begin() + 1);
    }
    bool largeNyo = false;
    if (!c.subs.empty() && c.base == NYO) {
        baseGlyphs = U"Ba";
        largeNyo = c.subs[0] == NYO;
    }
    char32_t aboveSign = c.aboveSign ? KHMER_GLYPH[c.aboveSign - KHMER_FIRST] : 0;
    // A shifter under something above the letter is drawn as a ុ-shaped mark below it, and
    // deeper when a subscript or ញ ឡ is in the way too (m counts what is in the way).
    char32_t shifter = 0;
    if (c.shifter) {
        if (v.above && c.base == BA && c.shifter == TRIISAP) {
            shifter = U'‘';
            v.above = RaisedForm(v.above);
        } else {
            int m = 0;
            if (v.above)
                ++m;
            else if (c.aboveSign == SAMYOK_SANNYA && c.shifter == MUUSIKATOAN)
                ++m;
            else if (c.aboveSign && v.right)
                ++m;
            else if (c.aboveSign == NIKAHIT)
                aboveSign = U'¿';
            if (!c.subs.empty() && (v.above || c.aboveSign)) ++m;
            if (c.base == NYO || c.base == LA) ++m;
            shifter = m == 0 ? (c.shifter == MUUSIKATOAN ? U':' : U'‘') : m == 1 ? U'u' : U'ú';
        }
    }
    // BA has a short form before its AA or AU tail, except where ្ប ្យ ្ស need the full letter.
    bool shortBa = c.base == BA && (v.right == U'a' || v.right == U'A') &&
                   (c.subs.empty() || (c.subs[0] != BA && c.subs[0] != YO && c.subs[0] != SA));
    if (shortBa) baseGlyphs = U")";
    bool signInVowel = false;
    if (v.above == U'i' && c.aboveSign == TOANDAKHIAT) {
        v.above = U'×';
        signInVowel = true;
    }
    char32_t robat = c.robat ? KHMER_GLYPH[ROBAT - KHMER_FIRST] : 0;

    if (v.lead) out.push_back(v.lead);
    if (leadRo) out.push_back(leadRo);
    out += baseGlyphs;
    if (shortBa) out.push_back(v.right);
    if (robat) out.push_back(robat);
    if (shifter && !c.shifterAfterSub) out.push_back(shifter);
    for (std::size_t k = 0; k < c.subs.size(); ++k) {
        if (k == 0 && largeNyo) {
            out.push_back(U'Ø');
        } else {
            AppendSubscript(out, c.subs[k]);
        }
    }
    if (shifter && c.shifterAfterSub) out.push_back(shifter);
    if (v.below) out.push_back(v.below);
    if (v.above) out.push_back(v.above);
    if (v.right && !shortBa) out.push_back(v.right);
    if (c.aboveSign && !signInVowel)
        AppendGlyph(out, aboveSign, c.aboveSign);  // no glyph: passes through
    if (c.afterSign) AppendGlyph(out, KHMER_GLYPH[c.afterSign - KHMER_FIRST], c.afterSign);
}

// A character outside any cluster: punctuation, digits, a stray mark or anything else.
void EmitOther(char32_t ch, std::u32string& out) {
    if (InKhmerBlock(ch)) {
        if (IsDependentVowel(ch)) {
            VowelParts v = PartsOf(ch);
            for (char32_t part : {v.lead, v.below, v.above, v.right})
                if (part) out.push_back(part);
            return;
        }
        switch (ch) {
            case BARIYOOSAN:
                out.push_back(U'.');
                return;
            case CAMNUC_PII_KUUH:
                out.push_back(U'³');
                return;
            case BEYYAL:
                out += U".l.";
                return;
            default:
                break;
        }
        AppendGlyph(out, KHMER_GLYPH[ch - KHMER_FIRST], ch);
        return;
    }
    if (ch == U'«') {
        out.push_back(U'{');
    } else if (ch == U'»') {
        out.push_back(U'}');
    } else {
        AppendGlyph(out, OtherGlyph(ch), ch);
    }
}

bool IsMovableMark(char32_t c) {
    return IsDependentVowel(c) || (c >= NIKAHIT && c <= 0x17D1 && !IsShifter(c) && c != ROBAT) ||
           c == 0x17D3 || c == 0x17DD;
}

std::u32string Normalize(std::u32string_view in) {
    std::u32string s;
    s.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!IsZeroWidth(in[i])) s.push_back(in[i]);
    }
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == COENG && s[i + 1] == DA) s[i + 1] = TA;
    // A subscript typed after its syllable's vowel or sign belongs before it (ខែ្មរ -> ខ្មែរ).
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] != COENG || !IsConsonant(s[i + 1])) continue;
        std::size_t j = i;
        while (j > 0 && IsMovableMark(s[j - 1])) --j;
        if (j == i || j == 0) continue;
        std::rotate(s.begin() + static_cast<std::ptrdiff_t>(j),
                    s.begin() + static_cast<std::ptrdiff_t>(i),
                    s.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    // COENG RO is stored last among the subscripts (ន្រ្ត -> ន្ត្រ).
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i + 3 < s.size(); ++i) {
            if (s[i] == COENG && s[i + 1] == RO && s[i + 2] == COENG && IsConsonant(s[i + 3]) &&
                s[i + 3] != RO) {
                std::swap(s[i + 1], s[i + 3]);
                moved = true;
            }
        }
    }
    // ឲ្យ and ឱ្យ are the same word and share one glyph. Looked for once the subscripts are in
    // place, so that ឲ with a vowel typed before its ្យ comes out in one pass.
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == QOO_TWO && s[i + 1] == COENG && s[i + 2] == YO) s[i] = QOO_ONE;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == U && s[i + 1] == SAMYOK_SANNYA) s[i] = MUUSIKATOAN;
    return s;
}

std::u32string MapIsoControls(std::u32string text) {
    for (char32_t& c : text) {
        if (c == 0x91)
            c = U'‘';
        else if (c == 0x92)
            c = U'’';
    }
    return text;
}

}  // namespace

std::string LegacyKhmerToUnicode(std::string_view legacy) {
    const std::vector<Token> tokens = Tokenize(MapIsoControls(DecodeUtf8(legacy)));
    std::u32string out;
    out.reserve(tokens.size() + 8);
    Syllable s;
    auto close = [&] {
        if (!s.empty()) BuildSyllable(s, out);
        s = Syllable();
    };
    for (const Token& t : tokens) {
        switch (t.cls) {
            case TokenClass::Other:
                close();
                out += t.text;
                break;
            case TokenClass::Pre:
                if (!s.empty()) close();
                s.pre = t.text[0];
                break;
            case TokenClass::Ro:
                if (s.ro || s.hasBase || !s.items.empty()) close();
                s.ro = true;
                break;
            case TokenClass::Base:
                if (s.hasBase || !s.items.empty()) close();
                s.hasBase = true;
                s.base = t;
                break;
            default:
                s.items.push_back(t);
                break;
        }
    }
    close();
    return EncodeUtf8(out);
}

std::string NormalizeKhmerSpelling(std::string_view unicode) {
    return EncodeUtf8(Normalize(DecodeUtf8(unicode)));
}

std::string UnicodeToLegacyKhmer(std::string_view unicode) {
    const std::u32string in = Normalize(DecodeUtf8(unicode));
    std::u32string out;
    out.reserve(in.size() + 8);
    std::size_t i = 0;
    while (i < in.size()) {
        const char32_t ch = in[i];
        if (IsClusterBase(ch)) {
            Cluster c;
            i = ParseCluster(in, i, c);
            EmitCluster(std::move(c), out);
        } else if (ch == COENG && i + 1 < in.size() && IsConsonant(in[i + 1])) {
            AppendSubscript(out, in[i + 1]);
            i += 2;
        } else {
            EmitOther(ch, out);
            ++i;
        }
    }
    return EncodeUtf8(out);
}

bool IsLegacyKhmerText(std::string_view text) {
    for (char32_t c : MapIsoControls(DecodeUtf8(text)))
        if (!FindGlyph(c)) return false;
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    static constexpr char32_t HIGH_CONTROLS[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        auto byte = static_cast<unsigned char>(b);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? HIGH_CONTROLS[byte - 0x80] : char32_t{byte});
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0) return false;
        char32_t cp = extra == 0   ? b
                      : extra == 1 ? (b & 0x1F)
                      : extra == 2 ? (b & 0x0F)
                                   : (b & 0x07);
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= n) return false;
            auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
        if (cp < MIN_FOR[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace platform::text
