/*
 * Keeps one process-wide spinner flag and style, and logs each start and stop with the style then
 * set and the engine's unscaled time. The start and stop functions write the flag first and record
 * second, because the entry copies the current state.
 */
#include "platform/services/busy_indicator.h"

#include "platform/engine/engine.h"

namespace platform {
namespace {

struct State {
    BusyIndicatorStyle style = BusyIndicatorStyle::Small;
    bool visible = false;
    std::vector<BusyIndicatorChange> history;
};

State& Current() {
    static State state;
    return state;
}

void Record() {
    State& s = Current();
    // The history is for reading back a run; a runaway caller must not grow it without end.
    constexpr std::size_t MAX_HISTORY = 1000;
    // At 1000 entries the oldest is dropped before the new one goes in, so the size never passes
    // 1000.
    if (s.history.size() >= MAX_HISTORY) s.history.erase(s.history.begin());
    Engine* engine = Engine::Current();
    s.history.push_back({s.visible, s.style, engine ? engine->unscaledTime() : 0});
}

}  // namespace

void BusyIndicator::SetStyle(BusyIndicatorStyle style) {
    // A style change adds no entry of its own; the next start or stop carries it.
    Current().style = style;
}
BusyIndicatorStyle BusyIndicator::Style() {
    return Current().style;
}

void BusyIndicator::StartAnimating() {
    Current().visible = true;
    Record();
}

void BusyIndicator::StopAnimating() {
    Current().visible = false;
    Record();
}

bool BusyIndicator::Visible() {
    return Current().visible;
}
const std::vector<BusyIndicatorChange>& BusyIndicator::History() {
    return Current().history;
}
void BusyIndicator::ClearHistory() {
    Current().history.clear();
}

}  // namespace platform
