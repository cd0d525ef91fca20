#pragma once
// Scene objects: a name, a tag, an active flag, an ordered list of children, a transform and
// components. Objects are found by name, by path ("TimerIcon/Bar") or by tag.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace platform {

class Engine;

// Position, scale and rotation relative to the parent, plus the size of the object's rectangle
// in canvas units. The canvas has its origin at the centre of the screen, x to the right and y
// up; a rectangle is centred on its object's position.
struct Transform {
    Vec3 localPosition;
    Vec3 localScale{1, 1, 1};
    float rotationZ = 0;  // degrees, counter-clockwise on screen
    Vec2 size{100, 100};
};

class GameObject {
  public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates an object in the active scene, as a child of `parent` when one is given.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    // Clones `original` with its components and children as the last child of `parent`
    // (or as a root of the active scene). The copy is active when the original is.
    static GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Removes the object and its children at the end of the frame.
    static void Destroy(GameObject* object);
    // Keeps a root object (and so its children) across scene loads.
    static void DontDestroyOnLoad(GameObject* object);

    // Active objects only, searched through every loaded object in hierarchy order.
    // A path "A/B" matches an object named B whose parent is named A.
    static GameObject* Find(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // Like Find, but inactive objects are found too.
    static GameObject* FindIncludingInactive(std::string_view path);

    // Looks below this object (not at itself) for a relative path, inactive objects included.
    GameObject* FindChild(std::string_view path) const;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    std::string Path() const;  // "Root/Child/Leaf", for log lines

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool isDestroyed() const { return destroyPending_; }
    bool keptAcrossScenes() const;

    // Hierarchy. The order of children is their sibling index (and a grid's tile order).
    GameObject* parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    GameObject* Child(std::size_t index) const;
    std::vector<GameObject*> Children() const;
    // Moves the object under `newParent` (or to the roots) as its last child; the local
    // transform is kept.
    void SetParent(GameObject* newParent);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Bumped whenever children are added, removed, reordered or (de)activated.
    std::uint64_t childrenVersion() const { return childrenVersion_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // Position in canvas units, parents' positions and scales applied.
    Vec3 position() const;
    void SetPosition(const Vec3& world);
    Vec3 lossyScale() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        owned->hooks_ = HooksOf<T>();
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    std::vector<Component*> AllComponents() const;

    // Calls OnMessage(message) on every component of this object.
    void SendMessage(const std::string& message);

    // For Instantiate: attaches an already made component copy.
    void AddComponentForClone(std::unique_ptr<Component> component);

  private:
    friend class Engine;
    explicit GameObject(std::string name);

    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive, bool notify);
    void CollectPreorder(std::vector<GameObject*>& out);
    void MarkDestroy();
    bool MatchesPath(std::string_view path) const;
    void TouchChildren();
    // Instantiate's steps: the size of a subtree, and its copy without any hook run yet.
    static void CountTree(const GameObject& root, std::size_t& objects, std::size_t& components);
    static GameObject* CloneTree(Engine& engine, const GameObject& original, GameObject* parent,
                                 CloneMap& map, std::vector<Component*>& copies);

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool dontDestroyOnLoad_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    std::uint64_t childrenVersion_ = 0;
    Engine* engine_ = nullptr;
};

}  // namespace platform
