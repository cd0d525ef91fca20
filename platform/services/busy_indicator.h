#pragma once
// The device's busy indicator: a small spinner the platform draws over the app while some
// work (a download, a login) is under way. Hosts read IsShown() and draw it; the headless host
// draws nothing.

namespace platform {

class BusyIndicator {
  public:
    static void Start() { shown_ = true; }
    static void Stop() { shown_ = false; }
    static bool IsShown() { return shown_; }

  private:
    static inline bool shown_ = false;
};

}  // namespace platform
