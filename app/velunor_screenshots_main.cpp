// velunor-screenshots DIR: the README's pictures, taken from the game itself in an offscreen
// window (the dummy video driver and the software renderer, so every run gives the same
// pixels). The bot plays a Khmer stage (the language panel, the level map, the round, its pause
// menu and its end screen) and starts an English one; each screen is pictured once it has
// settled and the six the README shows are copied into DIR under fixed names.
//
// Exit code 0 when all six were written, 1 otherwise (with the missing ones named).

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "ads/ad_setup.h"
#include "app/game_window.h"
#include "bot/round_player.h"
#include "platform/desktop/desktop_host.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velunor-screenshots DIR\n");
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
