// velunor in the web build: the game's command (RunVelunorCommand), its arguments from node's
// command line or the page's address (index.html).

#include <emscripten.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "platform/web/web_host.h"

int main(int argc, char** argv) {
    int code = RunVelunorCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
    // Once main has waited for the page's frames its return reaches nobody: the runtime is
    // ended here, so the page hears the exit code. Under node main never waits and returns.
    if (platform::WebHost::PageAvailable()) emscripten_force_exit(code);
    return code;
}
