/*
 * Reports whether a network is there by listing the system's interfaces at each query, unless an
 * override is set. The override and the loopback flag are process-wide statics read anew each
 * time, so a setter takes effect from the next query.
 */
#include "platform/net/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {
namespace {

std::optional<bool>& OverrideValue() {
    static std::optional<bool> value;
    return value;
}

bool& LoopbackCounts() {
    static bool counts = false;
    return counts;
}

bool AnyInterfaceUp() {
    ifaddrs* list = nullptr;
    // A failed listing counts as no network.
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // Entries may come without an address, so the pointer is checked before its family is
        // read.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        if ((i->ifa_flags & IFF_LOOPBACK) && !LoopbackCounts()) continue;
        int family = i->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) up = true;
    }
    // getifaddrs allocates the list and leaves freeing it to the caller.
    freeifaddrs(list);
    return up;
}

}  // namespace

NetworkReachability Network::Reachability() {
    bool reachable = OverrideValue() ? *OverrideValue() : AnyInterfaceUp();
    return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                     : NetworkReachability::NotReachable;
}

void Network::SetOverride(std::optional<bool> reachable) {
    OverrideValue() = reachable;
}
std::optional<bool> Network::Override() {
    return OverrideValue();
}

void Network::SetLoopbackCounts(bool counts) {
    LoopbackCounts() = counts;
}

}  // namespace platform
