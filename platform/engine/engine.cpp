/*
 * Runs the game: it owns the root objects, the registry of components and the routines, and Step
 * moves them all forward by one frame. A step advances the clocks, runs fixed ticks, starts,
 * updates, routines and late updates with the frame services in between, and then cleans up. Loops
 * walk the registry and the routines by index while hooks change them, so removal in mid-frame
 * only blanks or flags an entry, and EndOfFrame closes the gaps. Queued destroys and scene
 * requests also wait for the end of the frame. The static views at the end reach the one running
 * engine through `g_current`.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "platform/engine/debug.h"

namespace platform {
namespace {

// Set before the modules start and cleared last in the destructor, so hooks that run during
// teardown can still reach the engine.
Engine* g_current = nullptr;
constexpr int MAX_FIXED_TICKS_PER_FRAME = 8;
// Absorbs rounding in the summed times, so a tick or wait that is due now does not slip to the
// next frame.
constexpr double TIME_EPSILON = 1e-6;

}  // namespace

// Rethrows the exception in flight to learn its type. It goes no further than this, so one failing
// routine does not break the frame loop that resumed it.
void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::Log(std::string("A routine stopped on an error: ") + e.what());
    } catch (...) {
        Debug::Log("A routine stopped on an unknown error");
    }
}

namespace detail {

// Notes the counter that ResumeRoutines later compares: ticks for a fixed-tick wait, frames for
// the other kinds. The counter must have moved past this value, so a wait begun in frame 7 ends in
// frame 8 at the earliest.
void BeginWait(RoutineWait& wait) {
    Engine* e = Engine::Current();
    if (!e) return;
    wait.beganFrame =
        wait.kind == RoutineWait::Kind::FixedTick ? e->fixedTickCount() : e->frameCount();
}

double GameTime() {
    Engine* e = Engine::Current();
    return e ? e->time() : 0.0;
}

}  // namespace detail

template <typename Hook>
void Engine::EachService(Hook hook) {
    for (FrameService* m : modules_) hook(*m);
    // A copy: a service may remove itself (or add another) while it runs.
    for (FrameService* s : std::vector<FrameService*>(services_)) hook(*s);
}

Engine::Engine(std::vector<FrameService*> modules) : modules_(std::move(modules)) {
    if (g_current) {
        std::fprintf(stderr, "velunor: only one engine may run at a time\n");
        std::abort();
    }
    g_current = this;
    // Called after `g_current` is set, so a module can already use Engine::Current here.
    for (FrameService* m : modules_) m->OnEngineStart();
}

// The order matters: objects go first, while their hooks can still use services and modules, then
// the routine frames that are left, then services, then modules.
Engine::~Engine() {
    shuttingDown_ = true;
    // Everything goes, kept objects included, so that singletons hear OnDestroy.
    for (auto& root : roots_) root->MarkDestroy();
    // The last root is looked up anew each turn, because a hook run by DestroyNow may add or
    // remove roots.
    while (!roots_.empty()) {
        GameObject* root = roots_.back().get();
        DestroyNow(root);
    }
    for (auto& entry : routines_)
        if (entry->handle) entry->handle.destroy();
    routines_.clear();
    routineById_.clear();
    routinesOf_.clear();
    for (FrameService* s : std::vector<FrameService*>(services_)) s->OnEngineShutdown();
    services_.clear();
    for (FrameService* m : modules_) m->OnEngineShutdown();
    modules_.clear();
    g_current = nullptr;
}

Engine* Engine::Current() {
    return g_current;
}

// ---- scenes ---------------------------------------------------------------------------------

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    // Registering a name again replaces its builder but keeps its place in the order, and so its
    // scene index.
    if (!sceneBuilders_.count(name)) sceneOrder_.push_back(name);
    sceneBuilders_[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) const {
    return sceneBuilders_.count(name) > 0;
}
std::vector<std::string> Engine::SceneNames() const {
    return sceneOrder_;
}

// The last request before the end of the frame wins. The operations of earlier requests are kept
// too, and all of them finish with that one load.
void Engine::RequestLoad(const std::string& name, std::shared_ptr<AsyncOperation> op) {
    pendingScene_ = name;
    hasPendingScene_ = true;
    if (op) pendingOps_.push_back(std::move(op));
}

void Engine::UnloadSceneObjects() {
    // Collected first because DestroyNow takes roots out of the list.
    std::vector<GameObject*> doomed;
    for (auto& root : roots_)
        if (!root->dontDestroyOnLoad_) doomed.push_back(root.get());
    // Every doomed object is marked before the first hook runs: an OnDisable or OnDestroy that
    // destroys another object of the scene then finds it already going, instead of queueing
    // an object that is freed a moment later.
    for (GameObject* root : doomed) root->MarkDestroy();
    for (GameObject* root : doomed) DestroyNow(root);
}

// Replaces the active scene at once. An unknown name returns before anything is touched, so the
// current scene stays.
bool Engine::LoadSceneNow(const std::string& name) {
    auto it = sceneBuilders_.find(name);
    if (it == sceneBuilders_.end()) {
        Debug::Log("Scene '" + name + "' is not known and cannot be loaded");
        return false;
    }
    // Queued objects go first, including those marked to survive a load, so none of them reaches
    // the new scene.
    ProcessDestroys();
    UnloadSceneObjects();
    auto index = std::find(sceneOrder_.begin(), sceneOrder_.end(), name) - sceneOrder_.begin();
    activeScene_ = Scene{name, static_cast<int>(index)};
    SceneBuilder builder = it->second;  // a builder may register scenes itself
    building_ = true;
    builder(activeScene_);
    building_ = false;
    // Awake waits until the builder is done, so it can find every object the scene built. Roots
    // returns a copy, since Awake may create roots. Kept objects are visited too, but their flags
    // prevent a second Awake.
    for (GameObject* root : Roots()) RunPendingAwakes(root);
    return true;
}

void Engine::LoadPending() {
    if (!hasPendingScene_) return;
    // The request is taken out before loading, so one made by an Awake of the new scene is kept
    // for the next frame.
    hasPendingScene_ = false;
    std::string name = pendingScene_;
    auto ops = std::move(pendingOps_);
    pendingOps_.clear();
    LoadSceneNow(name);
    // Runs for an unknown scene as well, so that nobody is left waiting for the operation.
    for (auto& op : ops) op->Finish();
}

// ---- objects --------------------------------------------------------------------------------

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    // Ownership moves to the parent's child list or to the roots; the caller gets a plain pointer.
    // No hook runs here.
    std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    raw->engine_ = this;
    if (parent) {
        raw->parent_ = parent;
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(object));
        parent->TouchChildren();
    } else {
        roots_.push_back(std::move(object));
    }
    return raw;
}

void Engine::AdoptRoot(std::unique_ptr<GameObject> object) {
    roots_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Engine::ReleaseRoot(GameObject* object) {
    // From the back: teardown releases the last root first.
    auto it = std::find_if(roots_.rbegin(), roots_.rend(),
                           [&](const auto& r) { return r.get() == object; });
    if (it == roots_.rend()) return nullptr;
    auto owned = std::move(*it);
    // A reverse iterator's base is one place further on, hence the step: for the last of three
    // roots, `it.base()` is the end and `std::next(it).base()` is index 2.
    roots_.erase(std::next(it).base());
    return owned;
}

std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

std::vector<GameObject*> Engine::AllObjects() const {
    std::vector<GameObject*> out;
    for (const auto& r : roots_) r->CollectPreorder(out);
    return out;
}

std::size_t Engine::componentCount() const {
    // Passes over the blanked entries that DestroyNow leaves until the registry is compacted.
    return std::count_if(components_.begin(), components_.end(), [](const Registered& r) {
        return r.component && !r.component->destroyed_;
    });
}

// Keeps the slot number in the component, so DestroyNow can blank it without a search. A type with
// only Update (4) is listed as 5: the loops call Update only once `started_` is set, and RunStarts
// sets it only where the START bit is present.
void Engine::RegisterComponent(Component* component) {
    // A type without any per-frame hook is never started: nothing would tell.
    const std::uint8_t hooks = component->hooks_ ? component->hooks_ | hooks::START : 0;
    component->registryIndex_ = components_.size();
    components_.push_back({component, hooks});
}

// Can be called repeatedly: the flags let Awake run once and OnEnable once per enabling. They are
// set before the hooks, so a nested call does not run them again.
void Engine::RunAwakeAndEnable(Component* c) {
    if (c->destroyed_ || !c->gameObject_ || !c->gameObject_->activeInHierarchy_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Everything is tested again because Awake may have disabled, deactivated or destroyed its own
    // object.
    if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_ && c->gameObject_->activeInHierarchy_ &&
        !c->gameObject_->destroyPending_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void Engine::RunPendingAwakes(GameObject* root) {
    // Nothing below an inactive object is due (a row cloned into a hidden list, say).
    if (!root->activeInHierarchy_) return;
    std::vector<GameObject*> objects;
    root->CollectPreorder(objects);
    for (GameObject* o : objects) {
        // Tested per object, since the Awake of an earlier one may have switched this one off or
        // marked it for removal.
        if (!o->activeInHierarchy_ || o->destroyPending_) continue;
        for (Component* c : o->AllComponents()) RunAwakeAndEnable(c);
    }
}

void Engine::QueueDestroy(GameObject* object) {
    destroyQueue_.push_back(object);
}

// Works in passes over the whole subtree: mark, OnDisable, OnDestroy, unregister, then free. A
// hook can thus still reach every other object of the subtree, as none is freed before the end.
void Engine::DestroyNow(GameObject* object) {
    std::vector<GameObject*> subtree;
    object->CollectPreorder(subtree);
    for (GameObject* o : subtree) o->destroyPending_ = true;
    std::vector<Component*> doomed;
    for (GameObject* o : subtree)
        for (auto& c : o->components_) doomed.push_back(c.get());
    for (Component* c : doomed)
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    // A component that never awoke, because its object was never active, gets no OnDestroy.
    for (Component* c : doomed)
        if (c->awoken_ && !c->destroyed_) c->OnDestroy();
    for (Component* c : doomed) {
        c->destroyed_ = true;
        // Routine frames are destroyed while the component still exists, since their locals may
        // refer to it.
        StopRoutinesOf(c);
        // The entry goes at the end of the frame; until then the loops pass over it.
        if (c->registryIndex_ < components_.size() &&
            components_[c->registryIndex_].component == c) {
            // Blanked, not erased: a loop over the registry may be running, and erasing would
            // shift the entries it has yet to visit.
            components_[c->registryIndex_] = {nullptr, 0};
            registryHoles_ = true;
        }
    }
    std::unordered_set<GameObject*> freed(subtree.begin(), subtree.end());
    // Set only while ProcessDestroys works through its list, which has to know what went in the
    // meantime.
    if (freedLog_) freedLog_->insert(subtree.begin(), subtree.end());
    // Services are told while the pointers are still valid, so they can drop what they hold for
    // the object.
    for (GameObject* o : subtree) EachService([o](FrameService& s) { s.OnObjectDestroyed(o); });
    // Nothing freed here may stay queued for the end of the frame.
    std::erase_if(destroyQueue_, [&](GameObject* o) { return freed.count(o) > 0; });

    // The object leaves its list before it is freed, so destructors find a tree without it.
    std::unique_ptr<GameObject> owned;
    if (GameObject* parent = object->parent_) {
        auto& siblings = parent->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == object; });
        if (it != siblings.end()) {
            owned = std::move(*it);
            siblings.erase(it);
            parent->TouchChildren();
        }
    } else {
        owned = ReleaseRoot(object);
    }
    // `owned` frees the subtree here.
}

void Engine::ProcessDestroys() {
    // Hooks may queue more objects while this runs, so it repeats until nothing is queued.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        std::unordered_set<GameObject*> queued(queue.begin(), queue.end());
        // Only the topmost queued objects are destroyed; their subtrees go with them. Decide
        // before anything is freed, while every queued pointer is still valid.
        std::vector<GameObject*> tops;
        std::unordered_set<GameObject*> isTop;
        // With A, its child B, an unrelated C and A again in the queue, the tops are A and C: B
        // goes with A, and `isTop` drops the repeat.
        for (GameObject* o : queue) {
            bool underQueued = false;
            for (GameObject* p = o->parent_; p && !underQueued; p = p->parent_)
                if (queued.count(p)) underQueued = true;
            if (!underQueued && isTop.insert(o).second) tops.push_back(o);
        }
        // A top may still sit below another top destroyed first (a hook may move or destroy
        // objects): skip what is gone already.
        std::unordered_set<GameObject*> freed;
        freedLog_ = &freed;
        for (GameObject* o : tops)
            if (!freed.count(o)) DestroyNow(o);
        freedLog_ = nullptr;
    }
}

// ---- routines -------------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
    // The engine owns the coroutine frame from here on.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++nextRoutineId_;
    entry->handle = h;
    entry->owner = owner;
    RoutineEntry* raw = entry.get();
    // The entry is listed everywhere before its first step, because the body may stop itself or
    // start other routines. `raw` stays valid when the list grows, as entries are held by pointer.
    routineById_.emplace(raw->id, raw);
    if (owner) routinesOf_[owner].push_back(raw);
    routines_.push_back(std::move(entry));
    Resume(*raw);
    // True both when the body ran to its end and when it was stopped during its first step. The
    // entry itself stays until CollectGarbageRoutines.
    if (raw->finished) return {};
    return RoutineHandle{raw->id};
}

void Engine::Resume(RoutineEntry& entry) {
    // A list, because a running routine may start another, which then runs nested inside it.
    // StopRoutine searches it to see whose frame is in use.
    runningRoutines_.push_back(entry.id);
    std::uint64_t previous = currentRoutine_;
    currentRoutine_ = entry.id;
    entry.handle.resume();
    currentRoutine_ = previous;
    runningRoutines_.pop_back();
    // A routine that stopped itself but then suspended is not done, so its frame is left for
    // CollectGarbageRoutines.
    if (entry.handle && entry.handle.done()) {
        entry.finished = true;
        entry.handle.destroy();
        entry.handle = {};
    }
}

void Engine::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    auto found = routineById_.find(handle.id);
    if (found == routineById_.end()) return;
    RoutineEntry* e = found->second;
    if (e->finished) return;
    // Set before the frame is destroyed, so destructors of its locals that ask about this routine
    // see it as stopped.
    e->finished = true;
    // A routine that stops itself is still on the stack: its frame goes once it has suspended.
    bool running = std::find(runningRoutines_.begin(), runningRoutines_.end(), e->id) !=
                   runningRoutines_.end();
    if (!running && e->handle) {
        e->handle.destroy();
        e->handle = {};
    }
}

void Engine::StopRoutinesOf(Component* owner) {
    auto found = routinesOf_.find(owner);
    if (found == routinesOf_.end()) return;
    // Taken out first: stopping runs no code of the owner, but the list must not move under us.
    std::vector<RoutineEntry*> entries = std::move(found->second);
    routinesOf_.erase(found);
    for (RoutineEntry* e : entries) {
        if (!e->finished) StopRoutine(RoutineHandle{e->id});
        // The owner is about to be freed. Without this, CollectGarbageRoutines and ResumeRoutines
        // would follow a dangling pointer.
        e->owner = nullptr;
    }
}

bool Engine::IsRoutineRunning(RoutineHandle handle) const {
    if (!handle) return false;
    auto found = routineById_.find(handle.id);
    return found != routineById_.end() && !found->second->finished;
}

void Engine::ResumeRoutines(bool fixedTick) {
    // Routines started during this pass have already run their first step and are left for a later
    // pass. Entries are erased only at the end of the frame, so the indexes hold.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.finished || !e.handle || !e.owner) continue;
        GameObject* object = e.owner->gameObject_;
        // An inactive object pauses its routines and they go on when it is active again. Disabling
        // only the component does not pause them.
        if (!object || !object->activeInHierarchy_ || e.owner->destroyed_) continue;
        const RoutineWait& w = e.handle.promise().wait;
        bool isFixed = w.kind == RoutineWait::Kind::FixedTick;
        // Fixed-tick waits are served only by the call inside a tick, all other waits only by the
        // call once per frame.
        if (isFixed != fixedTick) continue;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::FixedTick:
                ready = fixedTicks_ > w.beganFrame;
                break;
            case RoutineWait::Kind::Seconds:
                // Uses scaled time, so the wait stands still at time scale 0. With an end at 3.5,
                // a clock at 3.4999995 counts as there.
                ready = frameCount_ > w.beganFrame && time_ + TIME_EPSILON >= w.untilTime;
                break;
            case RoutineWait::Kind::Until:
                // The condition is asked once per frame, starting with the frame after the wait
                // began. An empty one acts like a wait for the next frame.
                ready = frameCount_ > w.beganFrame && (!w.condition || w.condition());
                break;
            case RoutineWait::Kind::NextFrame:
            case RoutineWait::Kind::None:
                ready = frameCount_ > w.beganFrame;
                break;
        }
        if (ready) Resume(e);
    }
}

void Engine::CollectGarbageRoutines() {
    // The owners' lists first, while every entry is still alive; one pass per owner touched.
    std::unordered_set<Component*> owners;
    for (const auto& e : routines_)
        if (e->finished && e->owner) owners.insert(e->owner);
    for (Component* owner : owners) {
        auto found = routinesOf_.find(owner);
        if (found == routinesOf_.end()) continue;
        std::erase_if(found->second, [](const RoutineEntry* e) { return e->finished; });
        if (found->second.empty()) routinesOf_.erase(found);
    }
    std::erase_if(routines_, [this](const std::unique_ptr<RoutineEntry>& e) {
        if (!e->finished) return false;
        // Frees the frames of routines that stopped themselves while running; StopRoutine could
        // not do it then.
        if (e->handle) e->handle.destroy();
        routineById_.erase(e->id);
        return true;
    });
}

void Engine::CompactRegistry() {
    if (!registryHoles_) return;
    std::erase_if(components_, [](const Registered& r) { return !r.component; });
    // Erasing shifted the later entries but kept their order, so with A, a gap and C, the index of
    // C goes from 2 to 1. DestroyNow relies on these numbers.
    for (std::size_t i = 0; i < components_.size(); ++i)
        components_[i].component->registryIndex_ = i;
    registryHoles_ = false;
}

// ---- frame ----------------------------------------------------------------------------------

void Engine::SetTimeScale(float scale) {
    // Game time can be slowed or paused but not sped up: 2.5 becomes 1.
    timeScale_ = std::clamp(scale, 0.0f, 1.0f);
}

// Advances one frame. A negative duration counts as zero, so the clocks do not run backwards.
void Engine::Step(float unscaledSeconds) {
    if (unscaledSeconds < 0) unscaledSeconds = 0;
    ++frameCount_;
    unscaledDeltaTime_ = unscaledSeconds;
    deltaTime_ = unscaledSeconds * timeScale_;
    unscaledTime_ += unscaledSeconds;
    time_ += deltaTime_;
    input_.BeginFrame();

    // Runs before RunStarts, so a new component gets its first FixedUpdate in the frame after its
    // Start at the earliest.
    RunFixedTicks();
    RunStarts();
    EachService([](FrameService& s) { s.BeforeUpdate(); });
    RunUpdates();
    EachService([](FrameService& s) { s.OnFrame(); });
    // After the updates, so a resumed routine sees this frame's results, and before the late
    // updates, which see what the routine changed.
    ResumeRoutines(false);
    RunLateUpdates();
    EndOfFrame();
}

void Engine::RunFixedTicks() {
    fixedAccumulator_ += deltaTime_;
    int ticks = 0;
    // What is left carries over: with a tick of 0.02 and an empty accumulator, a 0.05 s frame runs
    // two ticks and keeps 0.01.
    while (fixedAccumulator_ + TIME_EPSILON >= fixedDeltaTime_ &&
           ticks < MAX_FIXED_TICKS_PER_FRAME) {
        fixedAccumulator_ -= fixedDeltaTime_;
        ++ticks;
        ++fixedTicks_;
        inFixedStep_ = true;
        const std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!(components_[i].hooks & hooks::FIXED_UPDATE)) continue;
            Component* c = components_[i].component;
            if (c && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
        }
        ResumeRoutines(true);
        inFixedStep_ = false;
    }
    // Drops the backlog after a long frame, so that catching up does not slow the following
    // frames. With a tick of 0.02, a 0.5 s frame runs 0.16 s and forgets the other 0.34.
    if (ticks == MAX_FIXED_TICKS_PER_FRAME && fixedAccumulator_ > fixedDeltaTime_)
        fixedAccumulator_ = 0;
}

void Engine::RunStarts() {
    // The size is read anew each turn, unlike in the other loops, so components added by a Start
    // can start in this same pass. One that is not yet due keeps its START bit and is tried again
    // next frame.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (!(components_[i].hooks & hooks::START)) continue;
        Component* c = components_[i].component;
        // An object already marked for removal never starts (a copy that removes itself in
        // Awake, for example).
        if (c && !c->started_ && c->awoken_ && c->isActiveAndEnabled() &&
            !c->gameObject_->destroyPending_) {
            // Before Start, which may add components and so move the registry.
            components_[i].hooks &= static_cast<std::uint8_t>(~hooks::START);
            c->started_ = true;
            c->Start();
        }
    }
}

void Engine::RunUpdates() {
    // Components added by an Update lie beyond `n`; they have to pass RunStarts first anyway.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!(components_[i].hooks & hooks::UPDATE)) continue;
        Component* c = components_[i].component;
        if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
}

void Engine::RunLateUpdates() {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!(components_[i].hooks & hooks::LATE_UPDATE)) continue;
        Component* c = components_[i].component;
        if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
}

// The order matters: destroying and loading leave gaps in the registry, so compaction follows
// them. No component loop or routine is running here, so entries can be moved and erased. Services
// come last and see the settled state.
void Engine::EndOfFrame() {
    ProcessDestroys();
    LoadPending();
    CompactRegistry();
    CollectGarbageRoutines();
    EachService([](FrameService& s) { s.OnEndOfFrame(); });
}

void Engine::ReportSound(SoundEvent event) {
    // Stamped with unscaled time, so sounds can be told apart in time even while the game is
    // paused.
    event.time = unscaledTime_;
    if (soundListener) soundListener(event);
    sounds_.push_back(std::move(event));
    // The 10001st event drops the oldest 5000 and leaves 5001, so the erasing is rare.
    if (sounds_.size() > 10000) sounds_.erase(sounds_.begin(), sounds_.begin() + 5000);
}

void Engine::AddFrameService(FrameService* service) {
    // Adding a service twice has no effect, so it is not called twice per frame. The engine only
    // borrows the pointer.
    if (std::find(services_.begin(), services_.end(), service) == services_.end())
        services_.push_back(service);
}

void Engine::RemoveFrameService(FrameService* service) {
    std::erase(services_, service);
}

// ---- static views ---------------------------------------------------------------------------

float Time::DeltaTime() {
    // Without an engine these views return neutral values, here 0, so callers need no check of
    // their own.
    return g_current ? g_current->deltaTime() : 0;
}
float Time::UnscaledDeltaTime() {
    return g_current ? g_current->unscaledDeltaTime() : 0;
}
float Time::FixedDeltaTime() {
    return g_current ? g_current->fixedDeltaTime() : 0.02f;
}
double Time::time() {
    return g_current ? g_current->time() : 0;
}
double Time::unscaledTime() {
    return g_current ? g_current->unscaledTime() : 0;
}
float Time::TimeScale() {
    return g_current ? g_current->timeScale() : 1;
}
void Time::SetTimeScale(float scale) {
    if (g_current) g_current->SetTimeScale(scale);
}
std::uint64_t Time::FrameCount() {
    return g_current ? g_current->frameCount() : 0;
}

void SceneManager::LoadScene(const std::string& name) {
    // Only a request: the current frame finishes with the old objects, and the scene changes in
    // EndOfFrame.
    if (g_current) g_current->RequestLoad(name);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    // Shared between the caller and the engine until the load is done. Without an engine it
    // finishes at once, so a caller does not wait for a load that cannot happen.
    auto op = std::make_shared<AsyncOperation>();
    if (g_current)
        g_current->RequestLoad(name, op);
    else
        op->Finish();
    return op;
}

void SceneManager::ReloadActiveScene() {
    // Takes the same path as any load: the builder runs again, and objects marked to survive stay.
    if (g_current) g_current->RequestLoad(g_current->activeScene().name);
}

Scene SceneManager::GetActiveScene() {
    return g_current ? g_current->activeScene() : Scene{};
}

void Application::Quit() {
    if (g_current) g_current->Quit();
}

}  // namespace platform
