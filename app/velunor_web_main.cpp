// velunor in a web page (and under node, for the checks that compare its runs with the desktop's):
// the game's command line, run once the data folder is loaded from the browser's storage, and
// ended once what it saved is stored there.
//
// The bot's runs and the words list take the page's thread from start to end, as they do in a
// terminal; only the leaderboard, which waits for the game server, runs on the page's frames,
// since a reply can only arrive between them.

#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/leaderboard_view.h"
#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"
#include "platform/web/storage_web.h"

namespace {

std::vector<std::string>& Args() {
    static std::vector<std::string> args;
    return args;
}

void ExitOnceStored(int code) {
    platform::WebStorage::WhenFlushed([code] { emscripten_force_exit(code); });
}

// `--leaderboard [--lang km|en] [--verbose]` on the page's frames.
bool LeaderboardAsked() {
    for (const std::string& arg : Args())
        if (arg == "--leaderboard") return true;
    return false;
}

void RunLeaderboardOnFrames() {
    LeaderboardViewOptions options;
    for (std::size_t i = 0; i < Args().size(); ++i) {
        if (Args()[i] == "--lang" && i + 1 < Args().size()) options.khmer = Args()[i + 1] != "en";
        if (Args()[i] == "--verbose") platform::Debug::SetEcho(true);
    }
    static std::unique_ptr<LeaderboardView> view;
    view = std::make_unique<LeaderboardView>(options);
    emscripten_set_main_loop(
        [] {
            if (auto code = view->Step()) {
                emscripten_cancel_main_loop();
                view.reset();
                ExitOnceStored(*code);
            }
        },
        0, false);
}

}  // namespace

int main(int argc, char** argv) {
    Args().assign(argv + 1, argv + argc);
    platform::WebStorage::SetLanguageSource([] { return KRO_Locale::IsKm(); });
    platform::WebStorage::Mount(platform::PersistentDataPath(), [](bool) {
        if (LeaderboardAsked()) return RunLeaderboardOnFrames();
        ExitOnceStored(RunVelunorCommand(Args(), stdout, stderr));
    });
    emscripten_exit_with_live_runtime();
}
