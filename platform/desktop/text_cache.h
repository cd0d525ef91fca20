#pragma once
// Shaped text as SDL textures. Fonts are opened per role and pixel size with the Khmer script
// set on every Khmer OS face (SDL2_ttf shapes through HarfBuzz, which needs it for subscripts
// and pre-base vowels); text wider than its box is broken into lines at ICU's line-break
// positions (Khmer word boundaries), and every rendered line stays cached as a white texture
// that draws in any colour.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/ui/graphic.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace platform {

// Font files for each role.
struct FontFiles {
    std::string ui;         // Latin interface text and digits
    std::string khmer;      // Khmer (legacy labels are converted to Unicode first)
    std::string icon;       // the icon font
    bool uiIsKhmer = true;  // the UI face draws Khmer too (set its script)
};

// Where Debian puts the Khmer OS and Font Awesome faces.
FontFiles DefaultFontFiles();

struct TextBlock {
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0;
    };
    std::vector<Line> lines;
    int lineHeight = 0;  // the font's ascent + descent: one line box, the same for every text
    int width = 0;       // widest line
};

class TextCache {
  public:
    TextCache(SDL_Renderer* renderer, FontFiles files);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // False when no font could be opened (text is then not drawn; one log line said why).
    bool ready() const { return ready_; }

    // The text laid out in lines no wider than `maxWidth` pixels where it can be broken (0: one
    // line). Null for empty text or without a font.
    const TextBlock* Get(std::string_view utf8, FontRole role, int pixelSize, int maxWidth);

    // Counters since the start (the benchmarks and tests read them).
    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }
    std::uint64_t texturesCreated() const { return texturesCreated_; }
    std::size_t size() const { return blocks_.size(); }
    void Clear();

    // Line-break opportunities of `utf8` (byte offsets where a new line may start).
    static std::vector<std::size_t> BreakPositions(std::string_view utf8);

  private:
    TTF_Font* Font(FontRole role, int pixelSize);
    TTF_Font* OpenFont(const std::string& file, int pixelSize);
    TextBlock Render(std::string_view utf8, TTF_Font* font, int maxWidth);
    void BreakParagraph(const std::string& text, TTF_Font* font, int maxWidth,
                        std::vector<std::string>& lines);
    SDL_Texture* RenderLine(const std::string& line, TTF_Font* font, int* width);
    // The texture of a rendered line (the surface is freed); `width` is its width in pixels.
    SDL_Texture* MakeTexture(SDL_Surface* surface, int* width);

    SDL_Renderer* renderer_;
    FontFiles files_;
    bool ready_ = false;
    std::map<std::pair<int, int>, TTF_Font*> fonts_;
    std::map<int, int> sizes_;  // the size each role's face is set to
    // The font files, mapped into memory once: the faces read their tables and glyphs from
    // there instead of seeking and reading the file for each.
    struct MappedFile {
        void* data = nullptr;
        std::size_t size = 0;
    };
    std::map<std::string, MappedFile> mappedFiles_;
    std::map<std::tuple<int, int, int, std::string>, TextBlock> blocks_;
    std::uint64_t hits_ = 0, misses_ = 0, texturesCreated_ = 0;
};

}  // namespace platform
