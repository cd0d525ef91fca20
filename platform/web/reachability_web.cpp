// Whether the device is online, in the browser: its own answer (navigator.onLine). Under node,
// which has no such answer, the machine is taken to be online, as the desktop sees a machine
// with a network interface up.

#include <emscripten.h>

#include "platform/net/reachability.h"

// clang-format off
EM_JS(int, velunor_browser_online, (), {
    if (typeof navigator !== 'undefined' && typeof navigator.onLine === 'boolean')
        return navigator.onLine ? 1 : 0;
    return 1;
});
// clang-format on

namespace platform {
namespace {

std::optional<bool>& OverrideValue() {
    static std::optional<bool> value;
    return value;
}

}  // namespace

NetworkReachability Network::Reachability() {
    bool reachable = OverrideValue() ? *OverrideValue() : velunor_browser_online() != 0;
    return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                     : NetworkReachability::NotReachable;
}

void Network::SetOverride(std::optional<bool> reachable) {
    OverrideValue() = reachable;
}
std::optional<bool> Network::Override() {
    return OverrideValue();
}

}  // namespace platform
