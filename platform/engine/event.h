#pragma once
// A multicast list of handlers. Subscribe returns a token that removes the handler again.
// Raising calls the handlers present when the raise began, in subscription order; a handler
// removed during a raise is not called if it has not run yet.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

struct EventToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    EventToken Subscribe(Handler handler) {
        EventToken token{++nextId_};
        handlers_.push_back({token.id, std::move(handler)});
        return token;
    }

    // Removes the handler; unknown or empty tokens are ignored. Clears the token.
    void Unsubscribe(EventToken& token) {
        if (!token) return;
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [&](const Entry& e) { return e.id == token.id; });
        if (it != handlers_.end()) handlers_.erase(it);
        token = {};
    }

    void Raise(Args... args) const {
        if (handlers_.empty()) return;
        std::vector<Entry> snapshot = handlers_;
        for (const Entry& e : snapshot) {
            if (!Contains(e.id)) continue;
            e.handler(args...);
        }
    }

    std::size_t HandlerCount() const { return handlers_.size(); }
    void Clear() { handlers_.clear(); }

  private:
    struct Entry {
        std::uint64_t id;
        Handler handler;
    };
    bool Contains(std::uint64_t id) const {
        return std::any_of(handlers_.begin(), handlers_.end(),
                           [&](const Entry& e) { return e.id == id; });
    }

    std::vector<Entry> handlers_;
    std::uint64_t nextId_ = 0;
};

}  // namespace platform
