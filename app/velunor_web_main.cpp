// velunor in a web page (and under node, for the checks that compare its runs with the desktop's):
// the game's command (RunVelunorCommand), its arguments from node's command line or the page's
// address (index.html), run once the data folder is loaded from the browser's storage, and ended
// once what it saved is stored there.

#include <emscripten.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "core/locale.h"
#include "platform/store/data_folder.h"
#include "platform/web/storage_web.h"
#include "platform/web/web_host.h"

namespace {

// Lets the page's event loop run until `done` holds (the wasm stack set aside meanwhile). Under
// node nothing is mounted or copied, so it returns at once there.
template <class Done>
void WaitUntil(Done done) {
    while (!done()) emscripten_sleep(10);
}

}  // namespace

int main(int argc, char** argv) {
    platform::WebStorage::SetLanguageSource([] { return KRO_Locale::IsKm(); });
    bool loaded = false;
    platform::WebStorage::Mount(platform::PersistentDataPath(), [&loaded](bool) { loaded = true; });
    WaitUntil([&] { return loaded; });

    int code = RunVelunorCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);

    bool stored = false;
    platform::WebStorage::WhenFlushed([&stored] { stored = true; });
    WaitUntil([&] { return stored; });
    // Once main has waited for the page its return reaches nobody: the runtime is ended here,
    // so the page hears the exit code. Under node main never waits and returns.
    if (platform::WebHost::PageAvailable()) emscripten_force_exit(code);
    return code;
}
