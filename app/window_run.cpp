/*
 * Opens the game's desktop window and gives it either to a person, starting at the loading screen,
 * or to a bot passed in as a function. Both runs build their options the same way and check ok()
 * before using the host, a local that lives until the run returns. Without VELUNOR_HAS_DESKTOP,
 * stubs answer that no window can be opened, so callers need no conditionals.
 */
#include "app/window_run.h"

#ifdef VELUNOR_HAS_DESKTOP
#include "app/game_window.h"
#include "platform/desktop/desktop_host.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"
#include "scenes/style.h"

platform::DesktopOptions GameWindowOptions(int width, int height, bool person) {
    platform::DesktopOptions o;
    o.width = width;
    o.height = height;
    o.acceptInput = person;
    o.screenName = style::ScreenName;
    o.paint = style::Paint();
    o.overlay = style::Overlay();
    return o;
}

namespace {

platform::DesktopOptions Desktop(const WindowOptions& w, bool person) {
    platform::DesktopOptions o = GameWindowOptions(w.width, w.height, person);
    o.screenshotDir = w.screenshotDir;
    return o;
}

}  // namespace

bool WindowAvailable(std::string* why) {
    return platform::DesktopHost::DisplayAvailable(why);
}

int RunWindowGame(const WindowOptions& options) {
    platform::DesktopHost window(Desktop(options, true));
    if (!window.ok()) return WINDOW_DID_NOT_OPEN;
    RegisterAllScenes(window.engine());
    window.engine().LoadSceneNow(LOADING_SCENE);
    window.Run();
    return 0;
}

int RunInWindow(const WindowOptions& options,
                const std::function<int(platform::HeadlessHost&)>& play) {
    platform::DesktopHost window(Desktop(options, false));
    if (!window.ok()) return WINDOW_DID_NOT_OPEN;
    // No scene is registered or loaded here, so play has to bring up its own.
    return play(window.host());
}

#else

bool WindowAvailable(std::string* why) {
    if (why) *why = "this build has no window (built without SDL2)";
    return false;
}
int RunWindowGame(const WindowOptions&) {
    return WINDOW_DID_NOT_OPEN;
}
int RunInWindow(const WindowOptions&, const std::function<int(platform::HeadlessHost&)>&) {
    return WINDOW_DID_NOT_OPEN;
}

#endif
