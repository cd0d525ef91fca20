#pragma once
// Whether the device has a network connection: a real look at the machine's interfaces (any
// interface other than loopback that is up and has an address; loopback too when told so),
// unless overridden by tests or the --network option.

#include <optional>

namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaLocalAreaNetwork };

class Network {
  public:
    static NetworkReachability Reachability();
    static bool IsReachable() { return Reachability() != NetworkReachability::NotReachable; }
    // nullopt: look at the interfaces again; true/false: report that instead.
    static void SetOverride(std::optional<bool> reachable);
    static std::optional<bool> Override();
    // Whether an up loopback interface counts as a connection: it does when the server the app
    // talks to is on this machine (a local game server needs no other network).
    static void SetLoopbackCounts(bool counts);
};

}  // namespace platform
