/*
 * Turns input events queued between frames into state that holds for one frame. The Queue methods
 * only append to queue_; BeginFrame replays it in arrival order, updating what is held and
 * recording what went down or up, and the getters read those results until the next BeginFrame.
 * The static Input methods forward to the current engine's InputSystem and fall back to default
 * values when there is no engine.
 */
#include "platform/engine/input.h"

#include "platform/engine/engine.h"

namespace platform {
namespace {

// Returns nullptr for a key that drives no named button; BeginFrame tests for that before it
// touches the button sets.
const char* ButtonOf(Key key) {
    switch (key) {
        case Key::Escape:
        case Key::Back:
            return "Cancel";
        case Key::Return:
        case Key::Space:
            return "Submit";
        default:
            return nullptr;
    }
}

// Gives the zero vector for a key that is no arrow, which BeginFrame takes to mean "no navigation
// step".
Vec2 ArrowStep(Key key) {
    switch (key) {
        case Key::Left:
            return {-1, 0};
        case Key::Right:
            return {1, 0};
        case Key::Up:
            return {0, 1};
        case Key::Down:
            return {0, -1};
        default:
            return {};
    }
}

}  // namespace

void InputSystem::QueueKeyDown(Key key) {
    queue_.push_back({QueuedEvent::Kind::KeyDown, key, {}, {}});
}
void InputSystem::QueueKeyUp(Key key) {
    queue_.push_back({QueuedEvent::Kind::KeyUp, key, {}, {}});
}
void InputSystem::QueueButtonDown(const std::string& name) {
    // Key::Escape only fills the field here and in the pointer events: BeginFrame reads the key
    // for KeyDown and KeyUp alone, so this never presses "Cancel".
    queue_.push_back({QueuedEvent::Kind::ButtonDown, Key::Escape, name, {}});
}
void InputSystem::QueueButtonUp(const std::string& name) {
    queue_.push_back({QueuedEvent::Kind::ButtonUp, Key::Escape, name, {}});
}
void InputSystem::QueuePointerDown(Vec2 p) {
    queue_.push_back({QueuedEvent::Kind::PointerDown, Key::Escape, {}, p});
}
void InputSystem::QueuePointerUp(Vec2 p) {
    queue_.push_back({QueuedEvent::Kind::PointerUp, Key::Escape, {}, p});
}
void InputSystem::QueuePointerMove(Vec2 p) {
    queue_.push_back({QueuedEvent::Kind::PointerMove, Key::Escape, {}, p});
}

// Must run once per frame before the game reads input. The per-frame records are emptied first,
// while the held sets and key axes carry over, so a key kept down stays held without new events.
void InputSystem::BeginFrame() {
    buttonsDown_.clear();
    buttonsUp_.clear();
    keysDown_.clear();
    navigationPresses_.clear();
    pointerDownThisFrame_ = false;
    pointerUpThisFrame_ = false;
    // Taken before the replay, so the mouse axes span all of the frame's moves: from x = 10, moves
    // to 14 and then 17 give "Mouse X" 7.
    previousPointer_ = pointer_;
    scroll_ = queuedScroll_;
    scrollAt_ = queuedScrollAt_;
    // Zeroed so that the notches count for one frame only. The queued position is kept, so
    // scrollPosition still gives the last scroll point in frames without a scroll.
    queuedScroll_ = {};

    // The held test has to come before the insert, or no press would ever look new.
    auto buttonDown = [&](const std::string& name) {
        if (!buttonsHeld_.count(name)) buttonsDown_.insert(name);
        buttonsHeld_.insert(name);
    };
    // erase returns how many names it removed, so a release without a press records nothing. A
    // press and release within one queue leave the name in both buttonsDown_ and buttonsUp_, but
    // not held.
    auto buttonUp = [&](const std::string& name) {
        if (buttonsHeld_.erase(name)) buttonsUp_.insert(name);
    };

    for (const QueuedEvent& e : queue_) {
        switch (e.kind) {
            case QueuedEvent::Kind::KeyDown: {
                // A key down while the key is held (a host's auto-repeat) is no new press.
                const bool fresh = !keysHeld_.count(e.key);
                if (fresh) keysDown_.insert(e.key);
                keysHeld_.insert(e.key);
                // Also reached by auto-repeat; buttonDown ignores a button that is already held.
                if (const char* b = ButtonOf(e.key)) buttonDown(b);
                // The last arrow pressed wins: Left followed by Right leaves "Horizontal" at 1.
                if (e.key == Key::Left) keyAxes_["Horizontal"] = -1;
                if (e.key == Key::Right) keyAxes_["Horizontal"] = 1;
                if (e.key == Key::Down) keyAxes_["Vertical"] = -1;
                if (e.key == Key::Up) keyAxes_["Vertical"] = 1;
                // Each fresh press adds its own step, so Left pressed, released and pressed again
                // before one frame gives two steps.
                if (Vec2 step = ArrowStep(e.key); fresh && (step.x != 0 || step.y != 0))
                    navigationPresses_.push_back(step);
                break;
            }
            case QueuedEvent::Kind::KeyUp:
                keysHeld_.erase(e.key);
                if (const char* b = ButtonOf(e.key)) buttonUp(b);
                if (e.key == Key::Left || e.key == Key::Right) keyAxes_["Horizontal"] = 0;
                if (e.key == Key::Up || e.key == Key::Down) keyAxes_["Vertical"] = 0;
                break;
            case QueuedEvent::Kind::ButtonDown:
                buttonDown(e.name);
                break;
            case QueuedEvent::Kind::ButtonUp:
                buttonUp(e.name);
                break;
            case QueuedEvent::Kind::PointerDown:
                pointer_ = e.position;
                // A second press while the pointer is held still moves pointer_, but does not
                // count as a new press.
                if (!pointerHeld_) pointerDownThisFrame_ = true;
                pointerHeld_ = true;
                break;
            case QueuedEvent::Kind::PointerUp:
                pointer_ = e.position;
                if (pointerHeld_) pointerUpThisFrame_ = true;
                pointerHeld_ = false;
                break;
            case QueuedEvent::Kind::PointerMove:
                pointer_ = e.position;
                break;
        }
    }
    // Without this the same events would be replayed in the next frame.
    queue_.clear();
}

bool InputSystem::GetButtonDown(std::string_view name) const {
    return buttonsDown_.count(name) > 0;
}
bool InputSystem::GetButton(std::string_view name) const {
    return buttonsHeld_.count(name) > 0;
}
bool InputSystem::GetButtonUp(std::string_view name) const {
    return buttonsUp_.count(name) > 0;
}

// Mouse axes are the pointer's travel since the last frame, in the units of the queued positions.
// For other names a nonzero value from SetAxis beats the arrow keys, and zero lets them through:
// with Right held, SetAxis("Horizontal", 0.5) reads 0.5, but after SetAxis("Horizontal", 0) it
// reads 1. A name nobody has set reads 0.
float InputSystem::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return pointer_.x - previousPointer_.x;
    if (name == "Mouse Y") return pointer_.y - previousPointer_.y;
    if (auto it = axes_.find(name); it != axes_.end() && it->second != 0) return it->second;
    if (auto it = keyAxes_.find(name); it != keyAxes_.end()) return it->second;
    return 0;
}

bool InputSystem::GetKeyDown(Key key) const {
    return keysDown_.count(key) > 0;
}
bool InputSystem::GetKey(Key key) const {
    return keysHeld_.count(key) > 0;
}

namespace {
// Null when there is no current engine; each reader below checks for that before use.
const InputSystem* ReadInput() {
    Engine* e = Engine::Current();
    return e ? &e->input() : nullptr;
}
}  // namespace

bool Input::GetButtonDown(std::string_view n) {
    auto* i = ReadInput();
    return i && i->GetButtonDown(n);
}
bool Input::GetButton(std::string_view n) {
    auto* i = ReadInput();
    return i && i->GetButton(n);
}
bool Input::GetButtonUp(std::string_view n) {
    auto* i = ReadInput();
    return i && i->GetButtonUp(n);
}
float Input::GetAxis(std::string_view n) {
    auto* i = ReadInput();
    return i ? i->GetAxis(n) : 0;
}
float Input::GetAxisRaw(std::string_view n) {
    auto* i = ReadInput();
    return i ? i->GetAxisRaw(n) : 0;
}
bool Input::GetKeyDown(Key k) {
    auto* i = ReadInput();
    return i && i->GetKeyDown(k);
}
// Returns a copy, unlike the InputSystem getter, so the list stays valid after the next BeginFrame
// clears the original.
std::vector<Vec2> Input::NavigationPresses() {
    auto* i = ReadInput();
    return i ? i->NavigationPresses() : std::vector<Vec2>{};
}
bool Input::GetMouseButtonDown(int b) {
    auto* i = ReadInput();
    return i && i->GetMouseButtonDown(b);
}
bool Input::GetMouseButtonUp(int b) {
    auto* i = ReadInput();
    return i && i->GetMouseButtonUp(b);
}
bool Input::GetMouseButton(int b) {
    auto* i = ReadInput();
    return i && i->GetMouseButton(b);
}
Vec2 Input::mousePosition() {
    auto* i = ReadInput();
    return i ? i->mousePosition() : Vec2{};
}
Vec2 Input::mouseScrollDelta() {
    auto* i = ReadInput();
    return i ? i->mouseScrollDelta() : Vec2{};
}
Vec2 Input::scrollPosition() {
    auto* i = ReadInput();
    return i ? i->scrollPosition() : Vec2{};
}
int Input::touchCount() {
    auto* i = ReadInput();
    return i ? i->touchCount() : 0;
}
bool Input::multiTouchEnabled() {
    auto* i = ReadInput();
    // Matches the initial value of multiTouch_, so callers see the same default with or without an
    // engine.
    return i ? i->multiTouchEnabled() : true;
}
// Without an engine the setting is dropped, not remembered for a later one.
void Input::SetMultiTouchEnabled(bool enabled) {
    if (Engine* e = Engine::Current()) e->input().SetMultiTouchEnabled(enabled);
}

}  // namespace platform
