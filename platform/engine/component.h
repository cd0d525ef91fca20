#pragma once
// The base of every behaviour that lives on a game object.
//
// Hooks, in the engine's order: Awake (once, when the component first becomes part of an active
// hierarchy — for a loaded scene, for every object before any Start), OnEnable, Start (once,
// before the component's first Update), Update (every frame), FixedUpdate (every fixed tick),
// LateUpdate (every frame, after Update and the routines), OnDisable, OnDestroy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/routine.h"

namespace platform {

class GameObject;
class Component;
class Engine;

// Maps the objects and components of an original to their copies while an object is cloned,
// so that a copy can point at its own children instead of the template's. The pairs are kept in
// flat lists, sorted once when the first reference is remapped.
class CloneMap {
  public:
    void Add(const GameObject* from, GameObject* to) { objects_.Add(from, to); }
    void Add(const Component* from, Component* to) { components_.Add(from, to); }
    void Reserve(std::size_t objects, std::size_t components) {
        objects_.pairs.reserve(objects);
        components_.pairs.reserve(components);
    }

    // Replaces `ref` by its copy when it points into the cloned tree; leaves it otherwise.
    template <class T>
    void Remap(T*& ref) const {
        if (!ref) return;
        if constexpr (std::is_base_of_v<GameObject, T>) {
            if (GameObject* to = objects_.Find(ref)) ref = static_cast<T*>(to);
        } else {
            if (Component* to = components_.Find(ref)) ref = static_cast<T*>(to);
        }
    }

  private:
    template <class Item>
    struct Pairs {
        std::vector<std::pair<const Item*, Item*>> pairs;
        bool sorted = true;

        void Add(const Item* from, Item* to) {
            if (!pairs.empty() && !std::less<const Item*>()(pairs.back().first, from))
                sorted = false;
            pairs.emplace_back(from, to);
        }
        Item* Find(const Item* from) {
            auto byFrom = [](const auto& pair, const Item* key) {
                return std::less<const Item*>()(pair.first, key);
            };
            if (!sorted) {
                std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
                    return std::less<const Item*>()(a.first, b.first);
                });
                sorted = true;
            }
            auto it = std::lower_bound(pairs.begin(), pairs.end(), from, byFrom);
            return it != pairs.end() && it->first == from ? it->second : nullptr;
        }
    };
    // Sorted on the first lookup, which may come through a const map.
    mutable Pairs<GameObject> objects_;
    mutable Pairs<Component> components_;
};

// The per-frame hooks, as bits: the engine walks only the components whose type has the hook at
// hand, so a long list of plain labels and images costs nothing per frame.
namespace hooks {
inline constexpr std::uint8_t START = 1, FIXED_UPDATE = 2, UPDATE = 4, LATE_UPDATE = 8, ALL = 15;
}  // namespace hooks

class Component {
  public:
    virtual ~Component();

    GameObject* gameObject() const { return gameObject_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The component is enabled and its object is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a routine owned by this component; it runs up to its first wait before this
    // returns. Returns an empty handle when the routine finished within that first step.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Runs `action` after `delay` seconds of game time, unless the component goes first.
    RoutineHandle Invoke(std::function<void()> action, float delay);
    void CancelInvoke();

    // Copies the component for GameObject::Instantiate. Components that can be part of a
    // template override this (see VELUNOR_CLONEABLE); the default makes no copy.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // Called on every copy after the whole tree has been cloned.
    virtual void RemapReferences(const CloneMap&) {}

    // Handles GameObject::SendMessage; returns true when it knew the message.
    virtual bool OnMessage(const std::string&) { return false; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  protected:
    Component() = default;
    // A copy keeps the settings of the original (enabled flag, the hooks of its type and whatever
    // the subclass copies) but none of its place in the world: no object, no routines, no lifecycle
    // state.
    Component(const Component& other) : enabled_(other.enabled_), hooks_(other.hooks_) {}
    Component& operator=(const Component&) = delete;

  private:
    friend class GameObject;
    friend class Engine;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    std::size_t registryIndex_ = 0;  // where the engine's registry lists it
    // The per-frame hooks of the component's type (HooksOf); all of them when it is not known.
    std::uint8_t hooks_ = hooks::ALL;
    std::vector<RoutineHandle> invokes_;
};

// Which per-frame hooks T overrides. `&T::Update` names Component's own hook unless T or a class
// between declares one; a hook that cannot be named here is declared private, so T has it.
template <class T>
constexpr std::uint8_t HooksOf() {
    using Hook = void (Component::*)();
    std::uint8_t found = 0;
    // Each test in two steps: the type of `&T::Update` may only be asked for once it can be named.
    if constexpr (!requires { &T::Start; })
        found |= hooks::START;
    else if constexpr (!std::is_same_v<decltype(&T::Start), Hook>)
        found |= hooks::START;
    if constexpr (!requires { &T::FixedUpdate; })
        found |= hooks::FIXED_UPDATE;
    else if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Hook>)
        found |= hooks::FIXED_UPDATE;
    if constexpr (!requires { &T::Update; })
        found |= hooks::UPDATE;
    else if constexpr (!std::is_same_v<decltype(&T::Update), Hook>)
        found |= hooks::UPDATE;
    if constexpr (!requires { &T::LateUpdate; })
        found |= hooks::LATE_UPDATE;
    else if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Hook>)
        found |= hooks::LATE_UPDATE;
    return found;
}

}  // namespace platform

// Lets a component be copied when its object is cloned: VELUNOR_CLONEABLE(MyComponent)
#define VELUNOR_CLONEABLE(Type)                                         \
    std::unique_ptr<::platform::Component> Clone() const override {     \
        return std::unique_ptr<::platform::Component>(new Type(*this)); \
    }
