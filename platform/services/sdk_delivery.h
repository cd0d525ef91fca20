#pragma once
// What the simulated SDKs share: callbacks delivered on the main thread, and a log of the calls
// the game made.
//
// A queued action runs in a later frame than the one that queued it, once its delay in real
// (unscaled) time has passed — ad SDKs time their work in real time, not game time — in order
// of due time, then of queueing. The queue lives on a kept object of its own in the current
// engine; when that object goes (the engine shuts down) the queue is dropped and the SDK's run
// state is reset, so a later engine starts clean.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace platform {

class SdkDelivery final : public FrameService {
  public:
    // `afterDelivery` runs every frame after the due actions (the SDK's shown-ad clock);
    // `endRun` resets the SDK's state of the run when the engine goes.
    SdkDelivery(const char* objectName, std::function<void(double now)> afterDelivery,
                std::function<void()> endRun);

    // Makes sure the delivery object of the current engine exists; false without an engine.
    bool Attach();
    void Queue(float seconds, std::function<void()> action);
    void DropPending() { pending_.clear(); }

    void Record(std::string call);
    const std::vector<std::string>& Calls() const { return calls_; }
    std::size_t CountCalls(std::string_view call) const;
    void ClearCalls() { calls_.clear(); }

    static double Now() { return Time::unscaledTime(); }

    void OnFrame() override;
    // Called by the delivery object as it goes.
    void EndRun();

  private:
    struct Pending {
        double due = 0;
        std::uint64_t frame = 0;  // frame in which it was queued: delivery waits for a later one
        std::uint64_t order = 0;
        std::function<void()> action;
    };

    const char* objectName_;
    std::function<void(double)> afterDelivery_;
    std::function<void()> endRun_;
    std::vector<Pending> pending_;
    std::vector<std::string> calls_;
    Engine* engine_ = nullptr;
    GameObject* object_ = nullptr;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace platform
