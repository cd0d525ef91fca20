#include "platform/desktop/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/engine/debug.h"
#include "platform/fonts/font_files.h"
#include "platform/store/file_io.h"

namespace platform {
namespace {

// Text is kept until this many blocks are cached; then the cache starts over (a screen holds a
// few dozen labels, so this is only reached by a long run through many words).
constexpr std::size_t MAX_BLOCKS = 2048;

int RoleIndex(FontRole role) {
    return static_cast<int>(role);
}

}  // namespace

FontFiles DefaultFontFiles() {
    std::vector<std::string> files = FontFilesFor({
        {"Khmer OS System", "/usr/share/fonts/truetype/khmeros/KhmerOSsys.ttf"},
        {"Khmer OS", "/usr/share/fonts/truetype/khmeros/KhmerOS.ttf"},
        {"FontAwesome", "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"},
    });
    FontFiles f;
    f.ui = files[0];
    f.khmer = files[1];
    f.icon = files[2];
    return f;
}

TextCache::TextCache(SDL_Renderer* renderer, FontFiles files)
    : renderer_(renderer), files_(std::move(files)) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Debug::Log(std::string("text: SDL_ttf did not start: ") + TTF_GetError());
        return;
    }
    ready_ = FileExists(files_.khmer) || FileExists(files_.ui);
    if (!ready_)
        Debug::Log("text: no font file found (" + files_.khmer + "); install fonts-khmeros");
}

TextCache::~TextCache() {
    Clear();
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    fonts_.clear();
    for (auto& [path, file] : mappedFiles_)
        if (file.data) munmap(file.data, file.size);
}

TTF_Font* TextCache::OpenFont(const std::string& file, int pixelSize) {
    auto it = mappedFiles_.find(file);
    if (it == mappedFiles_.end()) {
        MappedFile mapped;
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
            void* data =
                mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) mapped = {data, static_cast<std::size_t>(st.st_size)};
        }
        if (fd >= 0) ::close(fd);
        it = mappedFiles_.emplace(file, mapped).first;
    }
    // A file that cannot be mapped is opened the ordinary way (and says why it cannot be read).
    if (!it->second.data) return TTF_OpenFont(file.c_str(), pixelSize);
    SDL_RWops* rw = SDL_RWFromConstMem(it->second.data, static_cast<int>(it->second.size));
    return rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
}

void TextCache::Clear() {
    for (auto& [key, block] : blocks_)
        for (auto& line : block.lines)
            if (line.texture) SDL_DestroyTexture(line.texture);
    blocks_.clear();
}

TTF_Font* TextCache::Font(FontRole role, int pixelSize) {
    // One face per role, resized for each text: opening a face (and its shaping tables) costs
    // far more than changing its size, and rendered text is cached anyway.
    auto key = std::make_pair(RoleIndex(role), 0);
    TTF_Font* font = nullptr;
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        font = it->second;
    } else {
        const std::string& file = role == FontRole::Icon ? files_.icon
                                  : role == FontRole::Ui ? files_.ui
                                                         : files_.khmer;
        font = OpenFont(file, pixelSize);
        if (!font && role == FontRole::Ui) font = OpenFont(files_.khmer, pixelSize);
        if (!font) {
            Debug::Log("text: cannot open " + file + ": " + TTF_GetError());
        } else {
            // HarfBuzz shapes Khmer clusters only with the script named; Latin in the same face
            // is unaffected.
            if (role != FontRole::Icon && (role != FontRole::Ui || files_.uiIsKhmer))
                TTF_SetFontScriptName(font, "Khmr");
            // Light hinting with subpixel positions keeps the shaped advances (whole-pixel
            // hinting widens Khmer clusters by a pixel each).
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT_SUBPIXEL);
        }
        fonts_[key] = font;
        sizes_[RoleIndex(role)] = pixelSize;
    }
    if (font && sizes_[RoleIndex(role)] != pixelSize) {
        TTF_SetFontSize(font, pixelSize);
        sizes_[RoleIndex(role)] = pixelSize;
    }
    return font;
}

std::vector<std::size_t> TextCache::BreakPositions(std::string_view utf8) {
    std::vector<std::size_t> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createLineInstance(icu::Locale("km"), status));
    if (U_FAILURE(status) || !it) return out;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    it->setText(text);
    // Map UTF-16 offsets back to UTF-8 byte offsets.
    std::vector<std::size_t> byteAt(static_cast<std::size_t>(text.length()) + 1, utf8.size());
    std::size_t byte = 0;
    for (int32_t i = 0; i < text.length();) {
        byteAt[static_cast<std::size_t>(i)] = byte;
        UChar32 c = text.char32At(i);
        int32_t units = U16_LENGTH(c);
        byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += units;
    }
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        if (p > 0 && p < text.length()) out.push_back(byteAt[static_cast<std::size_t>(p)]);
    return out;
}

SDL_Texture* TextCache::RenderLine(const std::string& line, TTF_Font* font, int* width) {
    return MakeTexture(TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255}),
                       width);
}

SDL_Texture* TextCache::MakeTexture(SDL_Surface* surface, int* width) {
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    *width = surface->w;
    SDL_FreeSurface(surface);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        ++texturesCreated_;
    }
    return texture;
}

// The paragraph's lines no wider than `maxWidth` where it can be broken: as many pieces on a
// line as fit; a piece wider than the line stands alone.
void TextCache::BreakParagraph(const std::string& text, TTF_Font* font, int maxWidth,
                               std::vector<std::string>& lines) {
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    int w = 0, h = 0;
    std::vector<std::size_t> cuts = BreakPositions(text);
    cuts.push_back(text.size());
    std::size_t start = 0, lastFit = 0;
    for (std::size_t cut : cuts) {
        TTF_SizeUTF8(font, trimmed(text.substr(start, cut - start)).c_str(), &w, &h);
        if (w > maxWidth && lastFit > start) {
            lines.push_back(trimmed(text.substr(start, lastFit - start)));
            start = lastFit;
        }
        lastFit = cut;
    }
    if (start < text.size()) lines.push_back(trimmed(text.substr(start)));
}

TextBlock TextCache::Render(std::string_view utf8, TTF_Font* font, int maxWidth) {
    TextBlock block;
    block.lineHeight = TTF_FontHeight(font);
    // A line break in the text starts a new line; each paragraph is then broken to fit.
    std::size_t start = 0;
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string paragraph(utf8.substr(start, end - start));
        start = end + 1;
        // Most text fits its box: it is shaped once, by rendering it whole, and only text
        // wider than its box is measured piece by piece and broken into lines.
        SDL_Surface* whole = nullptr;
        if (!paragraph.empty())
            whole = TTF_RenderUTF8_Blended(font, paragraph.c_str(), SDL_Color{255, 255, 255, 255});
        if (maxWidth <= 0 || !whole || whole->w <= maxWidth) {
            TextBlock::Line l;
            l.texture = MakeTexture(whole, &l.width);
            block.width = std::max(block.width, l.width);
            block.lines.push_back(l);
            continue;
        }
        SDL_FreeSurface(whole);
        std::vector<std::string> lines;
        BreakParagraph(paragraph, font, maxWidth, lines);
        for (const std::string& line : lines) {
            TextBlock::Line l;
            if (!line.empty()) l.texture = RenderLine(line, font, &l.width);
            block.width = std::max(block.width, l.width);
            block.lines.push_back(l);
        }
    }
    return block;
}

const TextBlock* TextCache::Get(std::string_view utf8, FontRole role, int pixelSize, int maxWidth) {
    if (!ready_ || utf8.empty() || pixelSize <= 0) return nullptr;
    pixelSize = std::min(pixelSize, 1000);
    auto key =
        std::make_tuple(RoleIndex(role), pixelSize, std::max(maxWidth, 0), std::string(utf8));
    if (auto it = blocks_.find(key); it != blocks_.end()) {
        ++hits_;
        return &it->second;
    }
    TTF_Font* font = Font(role, pixelSize);
    if (!font) return nullptr;
    ++misses_;
    if (blocks_.size() >= MAX_BLOCKS) Clear();
    auto [it, added] = blocks_.emplace(std::move(key), Render(utf8, font, maxWidth));
    return &it->second;
}

}  // namespace platform
