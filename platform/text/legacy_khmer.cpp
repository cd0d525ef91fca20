/*
 * Rewrites Khmer text from its stored order into the codes and left-to-right drawing order of a
 * font. The conversion decodes UTF-8, lets Normalize settle variant spellings, then walks the
 * text: ParseCluster gathers a base letter with its marks, EmitCluster picks the glyph variants
 * and writes them, and EmitOther handles what stands alone. Normalize has to run first, because
 * ParseCluster takes marks only in certain orders. A character whose glyph lookup gives 0 passes
 * through as it is. No state is kept between calls.
 */
#include "platform/text/legacy_khmer.h"

// Unicode -> Limon (clusters, glyph variants, visual order), spelling normalisation, and the
// small Windows-1252 and UTF-8 helpers.

#include <algorithm>
#include <array>
#include <vector>

#include "platform/text/legacy_khmer_glyphs.h"
#include "platform/text/utf8.h"

namespace platform::text {
namespace {

using namespace legacy;

// ---------------------------------------------------------------------------------------------
// Unicode -> Limon.

struct Cluster {
    // Zero in a character field means that the cluster has no such part.
    char32_t base = 0;
    bool robat = false;
    char32_t shifter = 0;
    // Keeps the typed order of shifter and subscripts, which EmitCluster follows in its output.
    bool shifterAfterSub = false;
    std::vector<char32_t> subs;  // consonants of the subscripts, at most two
    char32_t vowel = 0;
    char32_t aboveSign = 0;
    char32_t afterSign = 0;
};

// Reads the cluster starting at in[i] (a base); returns the index after it.
std::size_t ParseCluster(const std::u32string& in, std::size_t i, Cluster& c) {
    const std::size_t n = in.size();
    // The base is consumed unconditionally, so each call advances and the caller's loop must end.
    c.base = in[i++];
    while (i < n) {
        const char32_t ch = in[i];
        // Once a sign is read, robat, shifters, subscripts and vowels no longer fit; they end the
        // cluster and are left to the caller.
        const bool hasSign = c.aboveSign || c.afterSign;
        if (ch == ROBAT && !c.robat && c.subs.empty() && !c.vowel && !hasSign) {
            c.robat = true;
            ++i;
        } else if (IsShifter(ch) && !c.shifter && !c.vowel && !hasSign) {
            c.shifter = ch;
            c.shifterAfterSub = !c.subs.empty();
            // A COENG counts only together with the consonant after it. A third subscript ends the
            // cluster here, and UnicodeToLegacyKhmer then writes it as a loose one.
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
    // The index relies on callers passing only what IsConsonant accepted.
    char32_t g = SUBSCRIPT_GLYPH[consonant - KHMER_FIRST];
    if (consonant == DA) g = U'þ';  // COENG DA has no glyph of its own
    if (g) {
        out.push_back(g);
    } else {
        // Without a glyph both characters are kept, so the subscript stays readable as Unicode.
        out.push_back(COENG);
        out.push_back(consonant);
    }
}

// The glyphs of a base letter or independent vowel.
std::u32string BaseGlyphs(char32_t base) {
    // These letters need a fixed code or a sequence of codes; the others take one code from the
    // table.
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
    // Several parts can be set at once: OO has a lead and a right part. Zero means nothing is
    // drawn in that place.
    char32_t lead = 0;
    char32_t below = 0;
    char32_t above = 0;
    char32_t right = 0;
};

VowelParts PartsOf(char32_t vowel) {
    VowelParts p;
    auto glyph = [](char32_t cp) { return KHMER_GLYPH[cp - KHMER_FIRST]; };
    switch (vowel) {
        // A cluster without a vowel comes here with 0. It must not reach the default case, where 0
        // - KHMER_FIRST would index far outside the table.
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

// Any other code comes back unchanged.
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

// Takes its own copy of the cluster, because subscripts are erased from it as they merge into
// other glyphs. All variants are chosen first; the output at the end then follows the drawing
// order.
void EmitCluster(Cluster c, std::u32string& out) {
    // Whole-cluster glyphs.
    if (c.base == KHA && c.subs == std::vector<char32_t>{NYO} && c.vowel == U &&
        c.aboveSign == NIKAHIT && !c.robat && !c.shifter && !c.afterSign) {
        // One glyph covers the whole cluster, but only on an exact match: a second subscript, a
        // robat, a shifter or an after sign sends it down the normal path.
        out.push_back(U'´');
        return;
    }
    std::u32string baseGlyphs;
    if ((c.base == QOO_ONE || c.base == QOO_TWO) && !c.subs.empty() && c.subs[0] == YO &&
        !c.vowel) {
        baseGlyphs = U"[";
        // The glyph already contains the subscript. Erasing it keeps it from being drawn twice and
        // from counting as a subscript below.
        c.subs.erase(c.subs.begin());
    } else {
        baseGlyphs = BaseGlyphs(c.base);
    }

    // Glyph variants: the plain forms would collide with a subscript, with ញ ឡ or with a
    // shifter, so the font has deep, short and raised ones for those places.
    VowelParts v = PartsOf(c.vowel);
    // Taken before RO is removed, so a lone RO subscript still selects the deep or short vowel
    // form.
    const bool hasSubscript = !c.subs.empty();
    if (v.below && (hasSubscript || c.base == NYO || c.base == LA)) {
        v.below = DeepForm(v.below);
    } else if (hasSubscript && c.vowel == IE) {
        v.right = U'ó';
    } else if (hasSubscript && c.vowel == YA) {
        v.right = U'Ó';
    }
    // A RO subscript is drawn in front of the letter, as 'R' when it comes first and as '®' when
    // it follows another one. Once it is erased, subs holds only what is drawn after the base.
    char32_t leadRo = 0;
    if (!c.subs.empty() && c.subs[0] == RO) {
        leadRo = U'R';
        c.subs.erase(c.subs.begin());
    } else if (c.subs.size() > 1 && c.subs[1] == RO) {
        leadRo = U'®';
        c.subs.erase(c.subs.begin() + 1);
    }
    bool largeNyo = false;
    // RO is gone by now, so NYO with only a RO subscript keeps its ordinary glyph.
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
            // Here the shifter keeps its own shape and the vowel moves up instead.
            shifter = U'‘';
            v.above = RaisedForm(v.above);
        } else {
            // For example, a plain letter with a vowel above gives m = 1 and 'u'; a further
            // subscript other than RO gives m = 2 and 'ú'. With m = 0 the shifter keeps its own
            // mark.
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
    // Vowel and sign share one glyph, so the sign is not written again at the end. A vowel already
    // raised to 'í' does not match.
    if (v.above == U'i' && c.aboveSign == TOANDAKHIAT) {
        v.above = U'×';
        signInVowel = true;
    }
    char32_t robat = c.robat ? KHMER_GLYPH[ROBAT - KHMER_FIRST] : 0;

    // From here on the order of the lines is the order of the codes in the text: vowel lead and RO
    // come before the letter they are stored after.
    if (v.lead) out.push_back(v.lead);
    if (leadRo) out.push_back(leadRo);
    out += baseGlyphs;
    // The tail belongs directly after the short letter, before robat, shifter and subscripts; the
    // later write of the right part is skipped for it.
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
            // A vowel without a letter is still split into its parts, written in the same order as
            // in a cluster.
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
        // The code '»' already stands for a letter in this font (see BaseGlyphs), so the quotation
        // mark needs another one.
        out.push_back(U'}');
    } else {
        AppendGlyph(out, OtherGlyph(ch), ch);
    }
}

// Marks that a late subscript may be moved in front of. Shifters and robat are left out, so they
// stop the backward walk in Normalize.
bool IsMovableMark(char32_t c) {
    return IsDependentVowel(c) || (c >= NIKAHIT && c <= 0x17D1 && !IsShifter(c) && c != ROBAT) ||
           c == 0x17D3 || c == 0x17DD;
}

std::u32string Normalize(std::u32string_view in) {
    std::u32string s;
    s.reserve(in.size());
    // Zero-width characters go first, because the later passes compare direct neighbours.
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!IsZeroWidth(in[i])) s.push_back(in[i]);
    }
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == COENG && s[i + 1] == DA) s[i + 1] = TA;
    // A subscript typed after its syllable's vowel or sign belongs before it (ខែ្មរ -> ខ្មែរ).
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] != COENG || !IsConsonant(s[i + 1])) continue;
        // Walks back over the marks to the place after the letter. For ខ ែ ្ ម, i is 2 and j
        // becomes 1, and the rotation gives ខ ្ ម ែ.
        std::size_t j = i;
        while (j > 0 && IsMovableMark(s[j - 1])) --j;
        // Either there is no mark to pass, or the marks start the text and have no letter to
        // attach to.
        if (j == i || j == 0) continue;
        std::rotate(s.begin() + static_cast<std::ptrdiff_t>(j),
                    s.begin() + static_cast<std::ptrdiff_t>(i),
                    s.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    // COENG RO is stored last among the subscripts (ន្រ្ត -> ន្ត្រ).
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i + 3 < s.size(); ++i) {
            // The test against a second RO is needed for the loop to end: swapping two equal
            // letters would set moved forever.
            if (s[i] == COENG && s[i + 1] == RO && s[i + 2] == COENG && IsConsonant(s[i + 3]) &&
                s[i + 3] != RO) {
                // Both letters follow a COENG, so swapping the letters alone exchanges the
                // subscripts.
                std::swap(s[i + 1], s[i + 3]);
                moved = true;
            }
        }
    }
    // ឲ្យ and ឱ្យ are the same word and share one glyph. Looked for once the subscripts are in
    // place, so that ឲ with a vowel typed before its ្យ comes out in one pass.
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == QOO_TWO && s[i + 1] == COENG && s[i + 2] == YO) s[i] = QOO_ONE;
    // The vowel becomes a shifter, which EmitCluster draws as 'u' again under a plain letter,
    // since m is 1 for this pair.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == U && s[i + 1] == SAMYOK_SANNYA) s[i] = MUUSIKATOAN;
    return s;
}

}  // namespace

// The result is still Unicode. UnicodeToLegacyKhmer runs the same passes itself, so its callers
// need not call this first.
std::string NormalizeKhmerSpelling(std::string_view unicode) {
    return EncodeUtf8(Normalize(DecodeUtf8(unicode)));
}

// The result is UTF-8 text whose characters are font codes, not Windows-1252 bytes.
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
            // Reached when no cluster took the subscript, as at the start of the text or for a
            // third one in a row.
            AppendSubscript(out, in[i + 1]);
            i += 2;
        } else {
            EmitOther(ch, out);
            ++i;
        }
    }
    return EncodeUtf8(out);
}

// One character without a glyph is enough for false; empty text gives true.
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
        // Where char is signed, bytes from 0x80 up are negative, and the range test and index need
        // them as 128 to 255.
        auto byte = static_cast<unsigned char>(b);
        // Only 0x80 to 0x9F differ from their code points: 0x99 takes entry 25, U+2122. The five
        // bytes without a character, such as 0x81, map to themselves.
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? HIGH_CONTROLS[byte - 0x80] : char32_t{byte});
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow; a continuation byte in this place gives -1.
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
            // The text ends inside a sequence.
            if (i + static_cast<std::size_t>(k) >= n) return false;
            auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            // Each further byte adds six bits: E1 9E 80 goes from 0x1 to 0x5E to 0x1780.
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, surrogates and values past the Unicode range. C0 80 decodes to
        // 0, below the 0x80 that two bytes require.
        if (cp < MIN_FOR[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace platform::text
