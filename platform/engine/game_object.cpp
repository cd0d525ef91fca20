/*
 * Implements the object tree: ownership, activation, lookup, transforms and cloning. A parent owns
 * its children through unique_ptr and the engine owns the roots, so moving an object means moving
 * that pointer from one list to another. Activation changes run down the tree and fire component
 * hooks, except while a scene or clone is being built, when the hooks wait for the tree to be
 * complete. Destroying marks a whole subtree and queues its top with the engine, which is why the
 * lookups skip marked objects that are still in memory.
 */
#include "platform/engine/game_object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"

namespace platform {
namespace {

// Aborts instead of returning null, so callers use the reference without a check.
Engine& RequireEngine() {
    Engine* e = Engine::Current();
    if (!e) {
        std::fprintf(stderr, "velunor: scene objects need a running engine\n");
        std::abort();
    }
    return *e;
}

// Splits "A/B/C" into its pieces (empty pieces are dropped).
std::vector<std::string_view> SplitPath(std::string_view path) {
    // The pieces are views into `path` and must not outlive its text. "/A//B" yields A and B; ""
    // and "/" yield an empty list.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto piece = path.substr(0, slash);
        if (!piece.empty()) parts.push_back(piece);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    return RequireEngine().CreateObject(std::move(name), parent);
}

void GameObject::Destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    // Marking comes before queueing, so isDestroyed() is true for the whole subtree as soon as
    // Destroy returns. A later Destroy on a marked descendant then stops at the check above and is
    // not queued again.
    object->MarkDestroy();
    if (object->engine_) object->engine_->QueueDestroy(object);
}

void GameObject::MarkDestroy() {
    destroyPending_ = true;
    for (auto& child : children_) child->MarkDestroy();
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    // The flag lives on the root, so passing a child keeps its whole tree. keptAcrossScenes asks
    // the current root, so an object moved under another root takes over that root's answer.
    root->dontDestroyOnLoad_ = true;
}

bool GameObject::keptAcrossScenes() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->dontDestroyOnLoad_;
}

std::string GameObject::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

// Compares from the last piece upwards: for "TimerIcon/Bar" this object must be named Bar and its
// parent TimerIcon. Ancestors above that are ignored unless the path starts with "/".
bool GameObject::MatchesPath(std::string_view path) const {
    auto parts = SplitPath(path);
    if (parts.empty()) return false;
    const GameObject* o = this;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        // `o` becomes null when the path has more pieces than the object has levels above it.
        if (!o || o->name_ != *it) return false;
        o = o->parent_;
    }
    // A leading "/" asks for a path from a root.
    if (!path.empty() && path.front() == '/' && o) return false;
    return true;
}

GameObject* GameObject::Find(std::string_view path) {
    for (GameObject* o : RequireEngine().AllObjects())
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->MatchesPath(path)) return o;
    return nullptr;
}

GameObject* GameObject::FindIncludingInactive(std::string_view path) {
    for (GameObject* o : RequireEngine().AllObjects())
        if (!o->destroyPending_ && o->MatchesPath(path)) return o;
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* o : RequireEngine().AllObjects())
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->tag_ == tag) return o;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* o : RequireEngine().AllObjects())
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->tag_ == tag) out.push_back(o);
    return out;
}

GameObject* GameObject::FindChild(std::string_view path) const {
    auto parts = SplitPath(path);
    const GameObject* o = this;
    // Each piece settles on the first live child of that name, with no backtracking: given two
    // children named A, "A/B" searches only the first.
    for (auto part : parts) {
        const GameObject* next = nullptr;
        for (const auto& child : o->children_)
            if (child->name_ == part && !child->destroyPending_) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        o = next;
    }
    return parts.empty() ? nullptr : const_cast<GameObject*>(o);
}

GameObject* GameObject::Child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<GameObject*> GameObject::Children() const {
    // The list is a copy, so a caller may reparent or reorder children while walking it. Children
    // already marked for destruction are included.
    std::vector<GameObject*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    return out;
}

std::vector<Component*> GameObject::AllComponents() const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (!c->destroyed_) out.push_back(c.get());
    return out;
}

void GameObject::TouchChildren() {
    ++childrenVersion_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (parent_) parent_->TouchChildren();
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true, true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive, bool notify) {
    bool now = activeSelf_ && parentActive;
    // Ends the walk early: descendants derive their state from this one, so nothing below can have
    // changed. Activating an object under an inactive parent stops here too.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // The flags are updated even when hooks are held back; during a build, RunPendingAwakes
    // catches up on them later.
    bool callHooks = notify && engine_ && !engine_->building() && !destroyPending_;
    if (callHooks) {
        for (Component* c : AllComponents()) {
            if (now) {
                engine_->RunAwakeAndEnable(c);
            } else if (c->enabledCalled_) {
                // Cleared before the hook runs, so an OnDisable that switches the object again
                // cannot trigger a second OnDisable for the same enable.
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            // A hook may have switched this object again; the later call has done the rest.
            if (activeInHierarchy_ != now) return;
        }
    }
    for (GameObject* child : Children()) child->UpdateActiveInHierarchy(activeInHierarchy_, notify);
}

void GameObject::CollectPreorder(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (auto& child : children_) child->CollectPreorder(out);
}

void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Holds ownership while the object is in neither list; without it, erasing the sibling entry
    // would free the object being moved.
    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == this; });
        if (it == siblings.end()) return;
        self = std::move(*it);
        siblings.erase(it);
        parent_->TouchChildren();
    } else {
        self = engine_->ReleaseRoot(this);
        if (!self) return;
    }
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(std::move(self));
        newParent->TouchChildren();
    } else {
        engine_->AdoptRoot(std::move(self));
    }
    // Moving between an active and an inactive parent runs the enable or disable hooks; if the
    // effective state stays the same, this returns at once.
    UpdateActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true, true);
}

int GameObject::GetSiblingIndex() const {
    if (parent_) {
        for (std::size_t i = 0; i < parent_->children_.size(); ++i)
            if (parent_->children_[i].get() == this) return static_cast<int>(i);
        return -1;
    }
    auto roots = engine_->Roots();
    auto it = std::find(roots.begin(), roots.end(), this);
    return it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;  // roots keep their order
    auto& siblings = parent_->children_;
    int from = GetSiblingIndex();
    if (from < 0) return;
    int last = static_cast<int>(siblings.size()) - 1;
    // Out-of-range values go to the nearest end: 99 among four children becomes 3.
    index = std::clamp(index, 0, last);
    if (index == from) return;
    auto moving = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    // `index` is the final position, counted after the removal. Moving A to 2 in A B C D leaves B
    // C D, then gives B C A D.
    siblings.insert(siblings.begin() + index, std::move(moving));
    parent_->TouchChildren();
}

void GameObject::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

// Multiplies scales axis by axis up to the root; rotation plays no part.
Vec3 GameObject::lossyScale() const {
    Vec3 s = transform_.localScale;
    if (parent_) {
        Vec3 p = parent_->lossyScale();
        s = {s.x * p.x, s.y * p.y, s.z * p.z};
    }
    return s;
}

Vec3 GameObject::position() const {
    const Vec3& l = transform_.localPosition;
    if (!parent_) return l;
    Vec3 p = parent_->position();
    Vec3 s = parent_->lossyScale();
    // With a parent at x = 100 and scale 2, a local x of 10 lands at 120. Parent rotation is not
    // applied.
    return {p.x + l.x * s.x, p.y + l.y * s.y, p.z + l.z * s.z};
}

void GameObject::SetPosition(const Vec3& world) {
    if (!parent_) {
        transform_.localPosition = world;
        return;
    }
    Vec3 p = parent_->position();
    Vec3 s = parent_->lossyScale();
    // Inverts position(): world x 120 under that parent gives (120 - 100) / 2 = 10. On an axis
    // where the parent's scale is zero, the local value becomes 0 instead of a division by zero.
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    transform_.localPosition = {div(world.x - p.x, s.x), div(world.y - p.y, s.y),
                                div(world.z - p.z, s.z)};
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    if (!engine_) return;
    engine_->RegisterComponent(c);
    // On an inactive object the hooks wait until UpdateActiveInHierarchy switches it on; during a
    // build they wait for RunPendingAwakes.
    if (!engine_->building() && activeInHierarchy_) engine_->RunAwakeAndEnable(c);
}

void GameObject::SendMessage(const std::string& message) {
    // Walks a snapshot, so a handler may add components without disturbing the loop; those added
    // do not get this message.
    for (Component* c : AllComponents()) c->OnMessage(message);
}

void GameObject::CountTree(const GameObject& root, std::size_t& objects, std::size_t& components) {
    ++objects;
    // Counts destroyed components too, which CloneTree skips, so the total is an upper bound for
    // reserving space.
    components += root.components_.size();
    for (const auto& child : root.children_) CountTree(*child, objects, components);
}

GameObject* GameObject::CloneTree(Engine& engine, const GameObject& original, GameObject* parent,
                                  CloneMap& map, std::vector<Component*>& copies) {
    GameObject* copy = engine.CreateObject(original.name_, parent);
    map.Add(&original, copy);
    copy->tag_ = original.tag_;
    copy->transform_ = original.transform_;
    // Goes through SetActive so the effective state follows from the new parent; the caller's
    // QuietScope keeps hooks from firing.
    copy->SetActive(original.activeSelf_);
    copy->components_.reserve(original.components_.size());
    for (const auto& c : original.components_) {
        if (c->destroyed_) continue;
        std::unique_ptr<Component> cc = c->Clone();
        if (!cc) {
            Debug::Log("Instantiate: a component of " + original.Path() + " cannot be copied");
            continue;
        }
        // Recorded before Attach takes ownership, because `cc` is empty after the move.
        map.Add(c.get(), cc.get());
        copies.push_back(cc.get());
        // Attach while the engine is in its quiet clone state: hooks run after the remap.
        copy->Attach(std::move(cc));
    }
    copy->children_.reserve(original.children_.size());
    for (const auto& child : original.children_) CloneTree(engine, *child, copy, map, copies);
    return copy;
}

GameObject* GameObject::Instantiate(const GameObject& original, GameObject* parent) {
    Engine& engine = RequireEngine();
    std::size_t objects = 0, components = 0;
    CountTree(original, objects, components);
    CloneMap map;
    map.Reserve(objects, components);
    std::vector<Component*> copies;
    copies.reserve(components);
    // A copy that goes inside its own original is built apart and moved in afterwards, so that
    // it never meets itself among the children it copies.
    bool inside = false;
    for (const GameObject* p = parent; p && !inside; p = p->parent_) inside = p == &original;
    GameObject* copy;
    {
        // The scope covers copying, moving and remapping, and must close before the building()
        // check below, which would otherwise still see this clone as unfinished.
        Engine::QuietScope quiet(engine);
        copy = CloneTree(engine, original, inside ? nullptr : parent, map, copies);
        if (inside) copy->SetParent(parent);
        // Remapping waits for the whole tree, since a component may refer to an object that is
        // cloned after it.
        for (Component* c : copies) c->RemapReferences(map);
    }
    // Inside an outer build or clone, the hooks are left for that outer step to run.
    if (!engine.building()) engine.RunPendingAwakes(copy);
    return copy;
}

void GameObject::AddComponentForClone(std::unique_ptr<Component> component) {
    Attach(std::move(component));
}

}  // namespace platform
