// The game's "window" in the web build: the page's canvas (platform/web/web_host.h) in place of
// the SDL window of window_run.cpp, which the web build leaves out. A person plays from the
// loading screen; the bot of --autoplay / --level plays on the page's frames.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include "app/window_run.h"
#include "platform/web/audio_web.h"
#include "platform/web/web_host.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"
#include "scenes/style.h"

namespace {

// ?pace=1 in the page's address: the bot plays at a person's pace, one step per animation
// frame (as in the desktop window), to be watched or pictured; otherwise it runs as many steps
// as a few milliseconds of each animation frame allow.
bool PacedBot() {
    return EM_ASM_INT({ return new URLSearchParams(location.search).has('pace') ? 1 : 0; }) != 0;
}

platform::WebOptions PageOptions(bool person) {
    platform::WebOptions o;
    o.acceptInput = person;
    if (!person && PacedBot()) o.botMillisecondsPerFrame = 0;
    o.paint = style::Paint();
    o.overlay = style::Overlay();
    return o;
}

}  // namespace

bool WindowAvailable(std::string* why) {
    if (platform::WebHost::PageAvailable()) return true;
    if (why) *why = "not in a page with the game's canvas";
    return false;
}

int RunWindowGame(const WindowOptions&) {
    platform::WebHost page(PageOptions(true));
    if (!page.ok()) return WINDOW_DID_NOT_OPEN;
    platform::WebAudio sound;  // the page's speakers, as the window's mixer is the desktop's
    sound.Attach(page.engine());
    RegisterAllScenes(page.engine());
    page.engine().LoadSceneNow(LOADING_SCENE);
    page.Run();
    return 0;
}

int RunInWindow(const WindowOptions&, const std::function<int(platform::HeadlessHost&)>& play) {
    platform::WebHost page(PageOptions(false));
    if (!page.ok()) return WINDOW_DID_NOT_OPEN;
    platform::WebAudio sound;
    sound.Attach(page.engine());
    return play(page.host());
}

#endif
