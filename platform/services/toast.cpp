/*
 * Turns each toast into a record in one process-wide state and passes it at once to the listener,
 * if one is set. Providers hold no state of their own, so they all feed the same list.
 */
#include "platform/services/toast.h"

#include "platform/engine/engine.h"

namespace platform {
namespace {

// The list only serves tests and tools; keep it from growing without bound in long runs.
constexpr std::size_t MAX_KEPT = 1000;

struct ToastState {
    std::vector<ToastMessage> shown;
    std::function<void(const ToastMessage&)> listener;
    std::size_t providers = 0;
};

ToastState& State() {
    static ToastState state;
    return state;
}

void Show(std::string_view text, ToastDuration duration) {
    ToastState& s = State();
    ToastMessage message{std::string(text), duration, 0};
    if (Engine* engine = Engine::Current()) message.time = engine->unscaledTime();
    // At 1000 kept toasts the oldest 500 go, which leaves 501 after the push below.
    if (s.shown.size() >= MAX_KEPT) s.shown.erase(s.shown.begin(), s.shown.begin() + MAX_KEPT / 2);
    s.shown.push_back(message);
    // The listener gets the local message, not the stored one, so it may call ClearShown without
    // losing its argument.
    if (s.listener) s.listener(message);
}

}  // namespace

void ToastProvider::ShowShortToast(std::string_view text) {
    Show(text, ToastDuration::Short);
}
void ToastProvider::ShowLongToast(std::string_view text) {
    Show(text, ToastDuration::Long);
}

std::unique_ptr<ToastProvider> ToastPlugin::CreateProvider() {
    ++State().providers;
    return std::make_unique<ToastProvider>();
}

std::size_t ToastPlugin::ProvidersCreated() {
    return State().providers;
}
const std::vector<ToastMessage>& ToastPlugin::Shown() {
    return State().shown;
}
void ToastPlugin::ClearShown() {
    State().shown.clear();
}
void ToastPlugin::SetListener(std::function<void(const ToastMessage&)> listener) {
    State().listener = std::move(listener);
}

}  // namespace platform
