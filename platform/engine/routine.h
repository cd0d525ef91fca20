#pragma once
// Timed routines as C++20 coroutines.
//
//   platform::Routine Blink(Image* dot) {
//       co_await platform::WaitForSeconds(0.4f);
//       dot->gameObject()->SetActive(true);
//   }
//   StartRoutine(Blink(dot));   // runs up to its first wait at once
//
// A routine belongs to the component that started it: it is destroyed with that component and
// does not advance while the component's object is inactive. Waits never end in the frame in
// which they began, so a routine makes at most one step per frame (one per fixed tick for
// WaitForFixedUpdate).

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/engine/coroutine.h"

namespace platform {

class Engine;

struct RoutineWait {
    enum class Kind { None, NextFrame, Seconds, FixedTick, Until };
    Kind kind = Kind::None;
    double untilTime = 0;             // Seconds: game time at which the wait ends
    std::function<bool()> condition;  // Until
    std::uint64_t beganFrame = 0;     // frame (or tick, for FixedTick) in which the wait began
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        bool failed = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    Handle handle_;
};

// Identifies a started routine so that it can be stopped or asked about.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
// Fills in the frame/tick stamps of a wait; defined with the engine.
void BeginWait(RoutineWait& wait);
double GameTime();
}  // namespace detail

// Waits `seconds` of game time (scaled: stands still while the time scale is 0).
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = RoutineWait::Kind::Seconds;
        w.untilTime = detail::GameTime() + seconds;
        detail::BeginWait(w);
    }
    void await_resume() const noexcept {}
};

// Waits for the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = RoutineWait::Kind::NextFrame;
        detail::BeginWait(w);
    }
    void await_resume() const noexcept {}
};

// Waits for the next fixed-rate tick; the routine resumes right after that tick's FixedUpdate,
// and Time::DeltaTime() then gives the fixed step.
struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = RoutineWait::Kind::FixedTick;
        detail::BeginWait(w);
    }
    void await_resume() const noexcept {}
};

// Waits until `condition` holds; it is checked once per frame, from the next frame on.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        auto& w = h.promise().wait;
        w = {};
        w.kind = RoutineWait::Kind::Until;
        w.condition = std::move(condition);
        detail::BeginWait(w);
    }
    void await_resume() const noexcept {}
};

// Something a routine can wait on: a scene load, an HTTP request, ...
class AsyncOperation {
  public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    void SetProgress(float p) { progress_ = p; }
    void Finish() { done_ = true; }

  private:
    bool done_ = false;
    float progress_ = 0;
};

// `co_await WaitFor(op)`: waits until the operation reports done.
inline WaitUntil WaitFor(std::shared_ptr<AsyncOperation> op) {
    return WaitUntil([op = std::move(op)] { return !op || op->isDone(); });
}

}  // namespace platform
