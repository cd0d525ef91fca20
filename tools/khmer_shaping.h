#pragma once
// The shaping check of the Khmer content: the window draws every Khmer tile as Unicode text
// shaped by HarfBuzz, so a word can ship only when it and each of its tiles shape cleanly.
//
//   auto shaper = KhmerShaper::Load(KhmerShaper::DefaultFonts(), &error);
//   if (auto fault = shaper->Check(wordUnicode, tilesUnicode)) refuse(*fault);
//
// A word is refused when, in any of the fonts, the word shaped whole or a tile shaped alone
// holds a dotted circle (U+25CC, what HarfBuzz puts where a mark has no letter to sit on) or a
// missing glyph, or when the tiles' glyphs one after another are not the word's glyphs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velunor::Tools {

class KhmerShaper {
  public:
    // The Khmer OS faces of fonts-khmeros the build found (Khmer OS, Khmer OS System).
    static std::vector<std::string> DefaultFonts();

    // Reads the font files; nullopt with the file and a reason in `error` when one is unusable.
    static std::optional<KhmerShaper> Load(const std::vector<std::string>& fontFiles,
                                           std::string* error);

    // nullopt when the word and its tiles (their Unicode, in word order) shape cleanly in
    // every font; otherwise what is wrong, in one line.
    std::optional<std::string> Check(const std::string& word,
                                     const std::vector<std::string>& tiles) const;

    // The glyphs of one text shaped in the font at `font` (an index into the loaded files).
    std::vector<unsigned> Glyphs(std::size_t font, const std::string& text) const;

    KhmerShaper(KhmerShaper&&) noexcept;
    KhmerShaper& operator=(KhmerShaper&&) noexcept;
    ~KhmerShaper();

  private:
    struct Font;
    KhmerShaper();
    std::vector<std::unique_ptr<Font>> fonts_;
};

}  // namespace Velunor::Tools
