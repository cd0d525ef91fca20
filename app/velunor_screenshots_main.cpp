// velunor-screenshots DIR: the README's pictures, taken from the game itself in an offscreen
// window (the dummy video driver and the software renderer, so every run gives the same
// pixels). The bot plays a Khmer stage (the language panel, the level map, the round, its pause
// menu and its end screen) and starts an English one; each screen is pictured once it has
// settled and the six the README shows are copied into DIR under fixed names.
//
// velunor-screenshots --icons DIR: the web app's icons (platform/web/icons/), painted by the
// window's own canvas in the round's look: two tiles on the star behind the board.
// velunor-screenshots --theme-icons DIR: the same picture for the desktop menu, at the icon
// theme's sizes (packaging/icons/).
//
// Exit code 0 when all were written, 1 otherwise (with the missing ones named).

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "ads/ad_setup.h"
#include "app/game_window.h"
#include "bot/round_player.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/sdl_canvas.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/image/image_codec.h"
#include "platform/net/reachability.h"
#include "platform/store/data_folder.h"
#include "scenes/style.h"

namespace fs = std::filesystem;

namespace {

platform::DesktopOptions Window(const std::string& shots) {
    platform::DesktopOptions o = GameWindowOptions(540, 960, false);
    o.software = true;
    o.screenshotDir = shots;
    return o;
}

bool PlayKhmer(const std::string& shots) {
    platform::DesktopHost window(Window(shots));
    if (!window.ok()) return false;
    platform::Random::InitState(2);  // a first word with a subscript
    Velunor::GameFlowPlayer flow(window.host(), true);
    if (!flow.StartApp() || !flow.ChooseLanguage() || !flow.OpenUnlockedStage()) return false;
    Velunor::RoundPlayer round(window.host());
    if (!round.TapStart() || !round.WaitForWord()) return false;
    window.host().RunFrames(60);  // the board at rest is pictured before the bot's first tap
    round.SolveWord();
    if (!round.WaitForWord()) return false;
    window.host().RunFrames(60);
    if (!window.host().Tap("ButtonPause")) return false;
    window.host().RunFrames(60);
    if (!window.host().Tap("PauseCanvas/ButtonResume")) return false;
    round.PlayToEnd();
    window.host().RunFrames(60);
    return true;
}

bool StartEnglish(const std::string& shots) {
    platform::DesktopHost window(Window(shots));
    if (!window.ok()) return false;
    platform::Random::InitState(5);
    Velunor::GameFlowPlayer flow(window.host(), false);
    if (!flow.StartApp() || !flow.ChooseLanguage() || !flow.OpenUnlockedStage()) return false;
    Velunor::RoundPlayer round(window.host());
    if (!round.TapStart() || !round.WaitForWord()) return false;
    window.host().RunFrames(60);
    return true;
}

// A square icon `size` pixels wide. The canvas is portrait, so it is painted into a portrait
// output its width fills and the middle square is kept; the motif spans `reach` of the width
// (a maskable icon keeps it inside the circle a launcher's mask always leaves).
bool WriteIcon(int size, float reach, const fs::path& file) {
    const int height =
        static_cast<int>(std::ceil(size * platform::CANVAS_HEIGHT / platform::CANVAS_WIDTH));
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, size, height, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "velunor-screenshots: no offscreen canvas: %s\n", SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    bool written = false;
    {
        platform::SdlCanvas canvas(renderer, platform::DefaultFontFiles());
        canvas.SetOutputSize(size, height);
        const float unit = platform::CANVAS_WIDTH * reach;  // the motif's width
        auto at = [unit](float x, float y, float w, float h) {
            return platform::DrawBox{{x * unit, y * unit}, {w * unit, h * unit}};
        };
        canvas.Clear(style::BACKGROUND, style::BACKGROUND);
        canvas.FillStar(at(0, 0.03f, 1.05f, 1.05f), style::BACKGROUND_GLOW,
                        style::STAR_INNER_RATIO);
        // A Khmer and an English tile, the second one picked for a swap.
        struct Tile {
            float x;
            const char* letter;
            platform::FontRole font;
            platform::Color edge, face;
        };
        const Tile tiles[] = {
            {-0.215f, "\u1780", platform::FontRole::UnicodeKhmer, style::TILE_EDGE,
             style::TILE_FACE},
            {0.215f, "A", platform::FontRole::Ui, style::TILE_SELECTED_EDGE, style::TILE_SELECTED},
        };
        const float side = 0.4f;
        for (const Tile& t : tiles) {
            canvas.FillRoundedRect(at(t.x, -0.02f, side, side), t.edge, style::CORNERS);
            canvas.FillRoundedRect(at(t.x, -0.02f + 0.012f, side - 0.022f, side - 0.038f), t.face,
                                   style::CORNERS);
            platform::TextStyle text;
            text.font = t.font;
            // Larger than a round's letters: the icon has no word to fit.
            text.size = (t.font == platform::FontRole::Ui ? 0.25f : 0.22f) * unit;
            text.wrap = text.shrinkToFit = false;
            canvas.DrawText(t.letter, text, at(t.x, -0.008f, side - 0.022f, side - 0.038f),
                            style::TILE_TEXT);
        }
        canvas.FillStar(at(0.33f, 0.3f, 0.26f, 0.26f), style::ACCENT, style::STAR_INNER_RATIO);
        SDL_RenderPresent(renderer);

        platform::Picture icon;
        icon.width = icon.height = size;
        icon.rgba.resize(static_cast<std::size_t>(size) * size * 4);
        SDL_Rect square{0, (height - size) / 2, size, size};
        if (SDL_RenderReadPixels(renderer, &square, SDL_PIXELFORMAT_ABGR8888, icon.rgba.data(),
                                 size * 4) == 0) {
            // Opaque, as a window shows it: the software renderer's blending leaves the alpha
            // of the ground a step short of full in places, and launchers need no alpha here.
            for (std::size_t i = 3; i < icon.rgba.size(); i += 4) icon.rgba[i] = 255;
            written = platform::WritePngFile(icon, file.string());
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    if (!written) std::fprintf(stderr, "velunor-screenshots: cannot write %s\n", file.c_str());
    return written;
}

int WriteIcons(const fs::path& out) {
    fs::create_directories(out);
    const struct {
        int size;
        float reach;
        const char* name;
    } icons[] = {
        {192, 0.92f, "icon-192.png"},
        {512, 0.92f, "icon-512.png"},
        {192, 0.72f, "icon-maskable-192.png"},
        {512, 0.72f, "icon-maskable-512.png"},
    };
    int failed = 0;
    for (const auto& icon : icons) {
        if (WriteIcon(icon.size, icon.reach, out / icon.name))
            std::printf("%s\n", (out / icon.name).string().c_str());
        else
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}

// The desktop menu's icons at the hicolor theme's usual sizes, as the theme lays them out
// (DIR/48x48/apps/velunor.png, ...): the web app's picture, drawn anew at each size.
int WriteThemeIcons(const fs::path& out) {
    int failed = 0;
    for (int size : {48, 64, 128, 256, 512}) {
        const fs::path folder = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(folder);
        if (WriteIcon(size, 0.92f, folder / "velunor.png"))
            std::printf("%s\n", (folder / "velunor.png").string().c_str());
        else
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}

constexpr const char* USAGE =
    "usage: velunor-screenshots DIR\n"
    "       velunor-screenshots --icons DIR | --theme-icons DIR\n";

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::printf("%s", USAGE);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::printf("velunor-screenshots %s\n", VELUNOR_VERSION);
        return 0;
    }
    if (argc == 3 && (first == "--icons" || first == "--theme-icons")) {
        platform::Debug::SetEcho(false);
        return first == "--icons" ? WriteIcons(argv[2]) : WriteThemeIcons(argv[2]);
    }
    if (first.rfind("-", 0) == 0) {
        std::fprintf(stderr,
                     "velunor-screenshots: unknown option %s (velunor-screenshots --help lists "
                     "the options)\n",
                     first.c_str());
        return 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path out = argv[1];
    const fs::path work =
        fs::temp_directory_path() / ("velunor-screenshots-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "data");
    fs::create_directories(out);
    platform::Debug::SetEcho(false);
    platform::SetPersistentDataPath((work / "data").string());
    platform::Network::SetOverride(false);
    ConfigureAdSimulation("admob=empty,chartboost=empty");

    bool played = PlayKhmer((work / "km").string()) && StartEnglish((work / "en").string());
    if (!played)
        std::fprintf(stderr, "velunor-screenshots: the bot did not get through the screens\n");

    // The first picture of each screen the README shows.
    const std::map<std::string, std::string> wanted = {
        {"km/CS_Loading-LanguagePanel", "loading.png"},
        {"km/CS_StartMenu-CanvasLevel", "level-map.png"},
        {"km/CS_Game", "khmer-round.png"},
        {"km/CS_Game-PauseCanvas", "pause-menu.png"},
        {"km/CS_Game-VictoryCanvas", "end-screen.png"},
        {"en/CS_Game_En", "english-round.png"},
    };
    int missing = 0;
    for (const auto& [screen, name] : wanted) {
        fs::path dir = work / screen.substr(0, 2);
        std::string suffix = "-" + screen.substr(3) + ".png";
        fs::path found;
        if (fs::exists(dir))
            for (const auto& entry : fs::directory_iterator(dir)) {
                std::string file = entry.path().filename().string();
                if (file.size() > suffix.size() &&
                    file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                    (found.empty() || file < found.filename().string()))
                    found = entry.path();
            }
        if (found.empty()) {
            std::fprintf(stderr, "velunor-screenshots: no picture of %s\n", screen.c_str());
            ++missing;
            continue;
        }
        fs::copy_file(found, out / name, fs::copy_options::overwrite_existing);
        std::printf("%s\n", (out / name).string().c_str());
    }
    fs::remove_all(work);
    return missing == 0 && played ? 0 : 1;
}
