#pragma once
// The phone platform's toast facility: a short or long message at the bottom of the screen,
// shown over whatever the app draws. There is no phone here, so every toast is recorded (tests
// and the headless host read the list) and handed to a listener (the desktop host draws it).
// The text is passed on unchanged, Khmer included.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ToastDuration { Short, Long };

struct ToastMessage {
    std::string text;
    ToastDuration duration = ToastDuration::Short;
    double time = 0;  // unscaled seconds of the running engine (0 without one)
};

// One connection to the facility, made by the plug-in.
class ToastProvider {
  public:
    void ShowShortToast(std::string_view text);
    void ShowLongToast(std::string_view text);
};

// The plug-in: makes providers and keeps what was shown.
class ToastPlugin {
  public:
    static std::unique_ptr<ToastProvider> CreateProvider();
    static std::size_t ProvidersCreated();

    static const std::vector<ToastMessage>& Shown();
    static void ClearShown();
    // Called for every toast as it is shown (empty: none).
    static void SetListener(std::function<void(const ToastMessage&)> listener);
};

}  // namespace platform
