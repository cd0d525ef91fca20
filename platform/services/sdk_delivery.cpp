/*
 * Holds callbacks until a later frame and runs them as a frame service of the engine. Queue
 * attaches to the current engine on demand, OnFrame takes out what is due, sorts it and runs it,
 * and the anchor's destructor calls EndRun, which empties the queue. The call log stands outside
 * that cycle: EndRun itself does not clear it.
 */
#include "platform/services/sdk_delivery.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace platform {
namespace {

constexpr double TIME_EPSILON = 1e-6;
constexpr std::size_t MAX_CALLS = 100000;

// Lives on the kept delivery object; its going ends the SDK's run.
class SdkDeliveryAnchor final : public Component {
  public:
    explicit SdkDeliveryAnchor(SdkDelivery* delivery) : delivery_(delivery) {}
    // The pointer is not owned, so the SdkDelivery must outlive the kept object.
    ~SdkDeliveryAnchor() override { delivery_->EndRun(); }

  private:
    SdkDelivery* delivery_;
};

}  // namespace

SdkDelivery::SdkDelivery(const char* objectName, std::function<void(double)> afterDelivery,
                         std::function<void()> endRun)
    : objectName_(objectName),
      afterDelivery_(std::move(afterDelivery)),
      endRun_(std::move(endRun)) {}

bool SdkDelivery::Attach() {
    Engine* e = Engine::Current();
    if (!e) return false;
    // EndRun nulls both fields, so the next call after a shutdown builds a new object.
    if (engine_ == e && object_) return true;
    GameObject* object = GameObject::Create(objectName_);
    object->AddComponent<SdkDeliveryAnchor>(this);
    GameObject::DontDestroyOnLoad(object);
    engine_ = e;
    object_ = object;
    e->AddFrameService(this);
    return true;
}

void SdkDelivery::EndRun() {
    if (engine_) engine_->RemoveFrameService(this);
    engine_ = nullptr;
    object_ = nullptr;
    pending_.clear();
    if (endRun_) endRun_();
}

void SdkDelivery::Queue(float seconds, std::function<void()> action) {
    // Without an engine the action is dropped, not kept for a later one.
    if (!Attach()) return;
    pending_.push_back(
        {Now() + std::max(0.0f, seconds), Time::FrameCount(), ++nextOrder_, std::move(action)});
}

void SdkDelivery::Record(std::string call) {
    // At 100000 entries the oldest 50000 go, and the new call makes 50001.
    if (calls_.size() >= MAX_CALLS)
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<long>(calls_.size() / 2));
    calls_.push_back(std::move(call));
}

std::size_t SdkDelivery::CountCalls(std::string_view call) const {
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
}

void SdkDelivery::OnFrame() {
    double now = Now();
    std::uint64_t frame = Time::FrameCount();
    // Due actions leave pending_ before any runs, because an action may call Queue or DropPending
    // and change that vector.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (frame > it->frame && now + TIME_EPSILON >= it->due) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Pending& p : due)
        if (p.action) p.action();
    if (afterDelivery_) afterDelivery_(now);
}

}  // namespace platform
