/*
 * Shapes a word and its tiles with HarfBuzz and tells whether cutting the word into tiles changes
 * what is drawn. Load opens the font files and keeps one HarfBuzz font for each, with that face's
 * own glyph number for the dotted circle. Check then runs the word and each tile through Glyphs,
 * font by font, and stops at the first fault. Glyph numbers have meaning only within one face, so
 * results are compared inside a single font and not across fonts.
 */
#include "tools/khmer_shaping.h"

#include <hb.h>

#include <utility>

#include "platform/fonts/font_files.h"

namespace Velunor::Tools {
namespace {

constexpr hb_codepoint_t DOTTED_CIRCLE = 0x25CC;
// Glyph 0 is what an OpenType face gives for a character it does not have.
constexpr hb_codepoint_t MISSING_GLYPH = 0;

std::string JoinTiles(const std::vector<std::string>& tiles) {
    std::string out;
    for (std::size_t i = 0; i < tiles.size(); ++i) out += (i ? " | " : "") + tiles[i];
    return out;
}

}  // namespace

struct KhmerShaper::Font {
    std::string file;
    hb_font_t* font = nullptr;
    hb_codepoint_t dottedCircle = MISSING_GLYPH;  // the face's glyph for U+25CC
    // The font holds its own references to the face and its data, so this one call frees all
    // three.
    ~Font() {
        if (font) hb_font_destroy(font);
    }
};

KhmerShaper::KhmerShaper() = default;
KhmerShaper::KhmerShaper(KhmerShaper&&) noexcept = default;
KhmerShaper& KhmerShaper::operator=(KhmerShaper&&) noexcept = default;
KhmerShaper::~KhmerShaper() = default;

std::vector<std::string> KhmerShaper::DefaultFonts() {
    // The faces the window draws with; the build's paths when fontconfig does not know them.
    std::vector<std::string> fallback;
    std::string all = VELUNOR_KHMER_FONTS;  // "KhmerOS.ttf|KhmerOSsys.ttf", set by the build
    // Empty pieces are skipped. With "KhmerOS.ttf|KhmerOSsys.ttf" the bar is at 11, so the second
    // piece starts at 12 and runs to the end at 26; start then becomes 27 and the loop ends.
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t bar = all.find('|', start);
        if (bar == std::string::npos) bar = all.size();
        if (bar > start) fallback.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
    // The lookup below pairs two family names with two paths by position, so a list of another
    // size is returned as it is.
    if (fallback.size() != 2) return fallback;
    return platform::FontFilesFor({{"Khmer OS", fallback[0]}, {"Khmer OS System", fallback[1]}});
}

std::optional<KhmerShaper> KhmerShaper::Load(const std::vector<std::string>& fontFiles,
                                             std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (fontFiles.empty()) {
        *error = "no font to shape with (fonts-khmeros provides the Khmer OS faces)";
        return std::nullopt;
    }
    KhmerShaper shaper;
    for (const std::string& file : fontFiles) {
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
        if (!blob) {
            *error = "cannot read the font " + file;
            return std::nullopt;
        }
        hb_face_t* face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        const unsigned glyphCount = hb_face_get_glyph_count(face);
        auto font = std::make_unique<Font>();
        font->file = file;
        font->font = hb_font_create(face);
        hb_face_destroy(face);
        // HarfBuzz gives an empty face, not null, for data that is no font, so the glyph count
        // tells the two apart. An early return frees this font and those loaded before it.
        if (glyphCount == 0 ||
            !hb_font_get_nominal_glyph(font->font, DOTTED_CIRCLE, &font->dottedCircle)) {
            // Without a dotted circle HarfBuzz would show a broken cluster as nothing at all.
            *error = "the font " + file + " is not a font with Khmer glyphs and U+25CC";
            return std::nullopt;
        }
        shaper.fonts_.push_back(std::move(font));
    }
    return shaper;
}

std::vector<unsigned> KhmerShaper::Glyphs(std::size_t font, const std::string& text) const {
    std::vector<unsigned> glyphs;
    if (font >= fonts_.size()) return glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    // Direction, script and language are fixed, not guessed from the text, so a short tile is
    // shaped under the same rules as the whole word.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_KHMER);
    hb_buffer_set_language(buffer, hb_language_from_string("km", -1));
    hb_shape(fonts_[font]->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    glyphs.reserve(count);
    // After shaping, codepoint holds a glyph number of this face, no longer a Unicode value.
    for (unsigned i = 0; i < count; ++i) glyphs.push_back(info[i].codepoint);
    hb_buffer_destroy(buffer);
    return glyphs;
}

std::optional<std::string> KhmerShaper::Check(const std::string& word,
                                              const std::vector<std::string>& tiles) const {
    // With no fonts loaded the loop does not run and every word passes.
    for (std::size_t f = 0; f < fonts_.size(); ++f) {
        const Font& font = *fonts_[f];
        auto fault = [&](const std::string& text, const std::vector<unsigned>& glyphs,
                         const char* what) -> std::optional<std::string> {
            for (unsigned g : glyphs) {
                if (g == font.dottedCircle)
                    return std::string(what) + " " + text + " shapes with a dotted circle in " +
                           font.file;
                if (g == MISSING_GLYPH)
                    return std::string(what) + " " + text + " has a missing glyph in " + font.file;
            }
            return std::nullopt;
        };
        const std::vector<unsigned> whole = Glyphs(f, word);
        if (auto bad = fault(word, whole, "the word")) return bad;
        std::vector<unsigned> joined;
        for (const std::string& tile : tiles) {
            const std::vector<unsigned> glyphs = Glyphs(f, tile);
            if (auto bad = fault(tile, glyphs, "the tile")) return bad;
            joined.insert(joined.end(), glyphs.begin(), glyphs.end());
        }
        // Number and order of glyphs must both match: a word shaped to 5, 9, 7 passes with tiles
        // giving 5 and 9, 7, but not if the cut breaks a ligature or reordering and gives 5, 7, 9.
        // Positions are not compared.
        if (joined != whole)
            return "the tiles " + JoinTiles(tiles) + " shape to other glyphs than the word " +
                   word + " in " + font.file;
    }
    return std::nullopt;
}

}  // namespace Velunor::Tools
