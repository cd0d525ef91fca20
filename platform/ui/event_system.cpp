#include "platform/ui/event_system.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

namespace platform {
namespace {

// The enabled event systems, most recently enabled last.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

// Every event system that exists, enabled or not.
std::vector<EventSystem*>& Existing() {
    static std::vector<EventSystem*> existing;
    return existing;
}

bool IsLive(const Engine& engine, const GameObject* object) {
    if (!object->activeInHierarchy() || object->isDestroyed()) return false;
    for (GameObject* o : engine.AllObjects())
        if (o == object) return true;
    return false;
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& s = Systems();
    return s.empty() ? nullptr : s.back();
}

EventSystem::EventSystem() {
    Existing().push_back(this);
}
EventSystem::~EventSystem() {
    std::erase(Existing(), this);
    std::erase(Systems(), this);
}

void EventSystem::OnEnable() {
    Systems().push_back(this);
}

void EventSystem::ForgetObject(GameObject* object) {
    for (EventSystem* es : Existing())
        if (es->selected_ == object) es->selected_ = nullptr;
}
void EventSystem::OnDisable() {
    std::erase(Systems(), this);
}

void EventSystem::Update() {
    if (current() != this) return;
    Vec2 axis{Input::GetAxis("Horizontal"), Input::GetAxis("Vertical")};
    bool wasIdle = lastAxis_.x == 0 && lastAxis_.y == 0;
    lastAxis_ = axis;
    // Every arrow press moves once, however short; an axis held otherwise (a game pad) moves
    // once when it leaves the centre.
    std::vector<Vec2> presses = Input::NavigationPresses();
    for (Vec2 step : presses) Navigate(step);
    if (presses.empty() && wasIdle && (axis.x != 0 || axis.y != 0)) Navigate(axis);
    if (!Input::GetButtonDown("Submit") || !selected_) return;
    // Submit presses what a tap would: a selection that a panel has since covered stays put.
    if (Engine* engine = Engine::Current(); engine && ui::CanBePressed(*engine, *selected_))
        selected_->GetComponent<Button>()->Click();
}

void EventSystem::Navigate(Vec2 direction) {
    Engine* engine = Engine::Current();
    if (!engine) return;
    // Only what a tap could press: a full-screen panel keeps the focus to itself.
    std::vector<GameObject*> candidates;
    for (GameObject* o : engine->AllObjects())
        if (ui::CanBePressed(*engine, *o)) candidates.push_back(o);
    if (candidates.empty()) return;
    // A selection that cannot be pressed just now (a tile in its solved flash, a button under a
    // panel) is still the place the player sees: the arrows go on from there, and where nothing
    // lies that way, to the first control that can be pressed.
    if (!selected_ || !IsLive(*engine, selected_)) {
        selected_ = candidates.front();
        return;
    }
    const bool pressable = ui::CanBePressed(*engine, *selected_);
    Vec3 from = selected_->position();
    float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    Vec2 d{direction.x / len, direction.y / len};
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* o : candidates) {
        if (o == selected_) continue;
        Vec3 p = o->position();
        float dx = p.x - from.x, dy = p.y - from.y;
        float along = dx * d.x + dy * d.y;
        if (along <= 0) continue;
        float across = std::fabs(dx * d.y - dy * d.x);
        float score = along + 2 * across;  // prefer controls straight ahead
        if (score < bestScore) {
            bestScore = score;
            best = o;
        }
    }
    if (best)
        selected_ = best;
    else if (!pressable)
        selected_ = candidates.front();
}

namespace ui {

bool Contains(const GameObject& object, Vec2 point) {
    Vec3 c = object.position();
    Vec3 s = object.lossyScale();
    // The position is the rectangle's centre, and fabs keeps a mirrored object (negative scale)
    // hittable: size 200 at scale -0.5 gives a half width of 50. Points on the edge count as
    // inside.
    float hw = std::fabs(object.transform().size.x * s.x) / 2;
    float hh = std::fabs(object.transform().size.y * s.y) / 2;
    return point.x >= c.x - hw && point.x <= c.x + hw && point.y >= c.y - hh && point.y <= c.y + hh;
}

GameObject* Raycast(const Engine& engine, Vec2 point) {
    GameObject* hit = nullptr;
    for (GameObject* o : engine.AllObjects()) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        auto* g = o->GetComponent<Graphic>();
        if (!g || !g->enabled() || !g->raycastTarget) continue;
        // Must not stop at the first match, since the last one in the list is the one on top.
        if (Contains(*o, point)) hit = o;  // later in draw order = on top
    }
    return hit;
}

Button* ButtonAt(const Engine& engine, Vec2 point) {
    GameObject* hit = Raycast(engine, point);
    // Starts from the top graphic alone, so a panel without a button gives null and shields the
    // buttons beneath it.
    Button* b = hit ? hit->GetComponentInParent<Button>() : nullptr;
    return b && b->IsInteractable() ? b : nullptr;
}

bool CanBePressed(const Engine& engine, const GameObject& object) {
    auto* own = object.GetComponent<Button>();
    if (!own || !own->IsInteractable() || object.isDestroyed()) return false;
    Vec3 c = object.position();
    Button* b = ButtonAt(engine, {c.x, c.y});
    return b && b->gameObject() == &object;
}

// The caller keeps `pressed` between frames: it carries the object from the press to the release.
void ProcessPointer(Engine& engine, GameObject*& pressed) {
    InputSystem& in = engine.input();
    if (in.GetMouseButtonDown(0)) {
        Button* b = ButtonAt(engine, in.mousePosition());
        pressed = b ? b->gameObject() : nullptr;
        if (pressed)
            if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(pressed);
    }
    if (in.GetMouseButtonUp(0)) {
        GameObject* hit = Raycast(engine, in.mousePosition());
        Button* b = hit ? hit->GetComponentInParent<Button>() : nullptr;
        GameObject* wasPressed = pressed;
        // Cleared before the click, so the press is spent whether or not it leads to one. A
        // release elsewhere does nothing, and Click checks again that the button is usable.
        pressed = nullptr;
        if (b && b->gameObject() == wasPressed) b->Click();
    }
}

}  // namespace ui
}  // namespace platform
