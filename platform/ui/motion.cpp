/*
 * Asks for the saved preference before the host's flag, so a stored 0 keeps full motion even when
 * the system asks for less.
 */
#include "platform/ui/motion.h"

#include "platform/store/player_prefs.h"

namespace platform {
namespace {
bool systemReduced = false;
}  // namespace

void SetSystemReducedMotion(bool reduced) {
    systemReduced = reduced;
}

bool SystemReducedMotion() {
    return systemReduced;
}

bool ReducedMotion() {
    if (PlayerPrefs::HasKey(REDUCED_MOTION_KEY))
        return PlayerPrefs::GetInt(REDUCED_MOTION_KEY) != 0;
    return systemReduced;
}

}  // namespace platform
