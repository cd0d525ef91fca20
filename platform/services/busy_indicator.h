#pragma once
// The device's busy indicator (a small spinner over the app). There is no phone here: the
// indicator is a visible flag the desktop window draws while it is set, and every change is
// recorded so that the headless host and tests can read what the app did.

#include <cstddef>
#include <vector>

namespace platform {

enum class BusyIndicatorStyle { Small, Large };

struct BusyIndicatorChange {
    bool visible = false;
    BusyIndicatorStyle style = BusyIndicatorStyle::Small;
    double time = 0;  // unscaled seconds of the running engine (0 without one)
};

class BusyIndicator {
  public:
    static void SetStyle(BusyIndicatorStyle style);
    static BusyIndicatorStyle Style();
    static void StartAnimating();
    static void StopAnimating();
    // Whether the spinner is showing now (the window draws it while this holds).
    static bool Visible();

    static const std::vector<BusyIndicatorChange>& History();
    static void ClearHistory();
};

}  // namespace platform
