#include "app/window_run.h"

#ifdef VELUNOR_HAS_DESKTOP
#include "app/game_window.h"
#include "platform/desktop/desktop_host.h"
#include "scenes/game_scene.h"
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

bool WindowAvailable(std::string* why) { return platform::DesktopHost::DisplayAvailable(why); }

int RunWindowGame(const WindowOptions& options) {
    platform::DesktopHost window(Desktop(options, true));
    if (!window.ok()) return 1;
    RegisterMenuScenes(window.engine());
    RegisterGameScenes(window.engine());
    if (!window.engine().LoadSceneNow(LOADING_SCENE)) return 1;
    window.Run();
    return 0;
}

int RunInWindow(const WindowOptions& options, const std::function<int(platform::HeadlessHost&)>& play, int failed) {
    platform::DesktopHost window(Desktop(options, false));
    if (!window.ok()) return failed;
    return play(window.host());
}

#else

bool WindowAvailable(std::string* why) {
    if (why) *why = "this build has no window (built without SDL2)";
    return false;
}
int RunWindowGame(const WindowOptions&) { return 1; }
int RunInWindow(const WindowOptions&, const std::function<int(platform::HeadlessHost&)>&, int failed) {
    return failed;
}

#endif
