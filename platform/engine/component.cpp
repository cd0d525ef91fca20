/*
 * Switches a component on and off and ties its routines and delayed calls to its lifetime. The
 * flag changes here, but hooks and routines are run by the current Engine; without one, routine
 * calls do nothing and return empty results. Invoke is built on StartRoutine and keeps its handles
 * in invokes_, which CancelInvoke and StopAllRoutines empty.
 */
#include "platform/engine/component.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace platform {

Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyed_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Engine* engine = Engine::Current();
    // While a scene is being built just the flag changes; LoadSceneNow runs the hooks once the
    // whole scene exists.
    if (!engine || !gameObject_ || destroyed_ || engine->building()) return;
    if (!gameObject_->activeInHierarchy()) return;
    if (enabled) {
        engine->RunAwakeAndEnable(this);
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    Engine* engine = Engine::Current();
    if (!engine || destroyed_) return {};
    return engine->StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (Engine* engine = Engine::Current()) engine->StopRoutine(handle);
}

void Component::StopAllRoutines() {
    if (Engine* engine = Engine::Current()) engine->StopRoutinesOf(this);
    invokes_.clear();
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    Engine* engine = Engine::Current();
    return engine && engine->IsRoutineRunning(handle);
}

namespace {
// The parameters are taken by value, so the action lives in the coroutine frame until it has run
// or the routine is stopped.
Routine DelayedCall(float delay, std::function<void()> action) {
    co_await WaitForSeconds(delay);
    if (action) action();
}
}  // namespace

RoutineHandle Component::Invoke(std::function<void()> action, float delay) {
    // Drop handles of calls that already ran, so repeated presses don't pile up.
    std::erase_if(invokes_, [this](RoutineHandle h) { return !IsRoutineRunning(h); });
    RoutineHandle h = StartRoutine(DelayedCall(delay, std::move(action)));
    if (h) invokes_.push_back(h);
    return h;
}

void Component::CancelInvoke() {
    for (RoutineHandle h : invokes_) StopRoutine(h);
    invokes_.clear();
}

}  // namespace platform
