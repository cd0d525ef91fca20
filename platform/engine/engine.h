#pragma once
// The engine: owns every loaded object, runs the frame loop and the routines, loads scenes.
//
// One frame (Step):
//   1. time advances (scaled by the time scale); input for the frame is latched;
//   2. fixed ticks: for every 0.02 s of scaled time, FixedUpdate, then routines waiting for a tick;
//   3. Start for components that have not started;
//   4. the modules' step before Update (the UI pointer module turns presses and releases into
//      button clicks);
//   5. Update;
//   6. routines waiting for the next frame, for seconds or for a condition; polled services
//      (HTTP, ad stand-ins) run their frame step before this;
//   7. LateUpdate (layout);
//   8. end of frame: destroyed objects go, a requested scene load happens, the modules' end of
//      frame runs (preferences are flushed when something changed).
// There is one engine at a time; the static helpers (Time, SceneManager, ...) talk to it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/routine.h"

namespace platform {

struct Scene;
using SceneBuilder = std::function<void(Scene&)>;

struct Scene {
    std::string name;
    int buildIndex = -1;
};

// What a host hears about sounds (the headless host records them, the desktop host plays them).
struct AudioClip;

// Volume: a playing source's volume changed (a sound toggle).
struct SoundEvent {
    enum class Kind { OneShot, Play, Stop, Volume } kind = Kind::OneShot;
    std::string clip;
    std::string source;  // path of the object with the audio source
    float volume = 1;
    double time = 0;                           // unscaled seconds since start
    std::shared_ptr<const AudioClip> samples;  // what to play (OneShot, Play)
    bool loop = false;                         // Play: the source loops its clip
};

// What the frame loop calls beside the components, at fixed points of the frame. Two kinds
// register: polled services (HTTP, the ad stand-ins) come and go with AddFrameService; the
// platform's modules above the engine (the UI's pointer module, the preference store's flush)
// are handed to the engine when it is made, so they see its whole life, first and last. The
// engine knows them only through these calls, which keeps it below the layers they live in.
class FrameService {
  public:
    virtual ~FrameService() = default;
    // The engine has just been made (modules only: a service added later never hears it).
    virtual void OnEngineStart() {}
    // Step 4, before Update: the pointer module turns presses and releases into clicks.
    virtual void BeforeUpdate() {}
    // Step 6, after Update and before the routines: polled work.
    virtual void OnFrame() {}
    // Step 8, the last thing in a frame (after destroys, a scene load and routine cleanup).
    virtual void OnEndOfFrame() {}
    // `object` is about to be freed: nothing may keep pointing at it.
    virtual void OnObjectDestroyed(GameObject* object) { (void)object; }
    // The engine is going: routines are gone, so whatever the service still runs for them
    // should stop. Services hear it first, then the modules; none is called afterwards.
    virtual void OnEngineShutdown() {}
};

class Engine {
  public:
    // `modules` outlive the engine; they are called in this order, before the services.
    explicit Engine(std::vector<FrameService*> modules = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // Runs one frame of `unscaledSeconds` of real time.
    void Step(float unscaledSeconds);

    // Scenes.
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    std::vector<std::string> SceneNames() const;
    // Replaces the loaded scene at once (hosts use it to open the first scene).
    bool LoadSceneNow(const std::string& name);
    void RequestLoad(const std::string& name, std::shared_ptr<AsyncOperation> op = nullptr);
    const Scene& activeScene() const { return activeScene_; }

    // Time.
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 0 ? seconds : 0.02f; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale);
    std::uint64_t frameCount() const { return frameCount_; }
    std::uint64_t fixedTickCount() const { return fixedTicks_; }

    InputSystem& input() { return input_; }

    // Quitting: the app asks, the host ends the run after the frame.
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Sounds played through audio sources.
    void ReportSound(SoundEvent event);
    const std::vector<SoundEvent>& sounds() const { return sounds_; }
    void ClearSounds() { sounds_.clear(); }
    std::function<void(const SoundEvent&)> soundListener;

    void AddFrameService(FrameService* service);
    void RemoveFrameService(FrameService* service);

    // Every loaded root object, in hierarchy order (scene objects and kept ones).
    std::vector<GameObject*> Roots() const;
    // Every loaded object, depth first.
    std::vector<GameObject*> AllObjects() const;
    std::size_t componentCount() const;

    // Routine bookkeeping (used by Component).
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(Component* owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    // Id of the routine being resumed right now (0 outside routines).
    std::uint64_t currentRoutine() const { return currentRoutine_; }

    // Object bookkeeping (used by GameObject).
    GameObject* CreateObject(std::string name, GameObject* parent);
    void AdoptRoot(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> ReleaseRoot(GameObject* object);
    void RegisterComponent(Component* component);
    void QueueDestroy(GameObject* object);
    void RunAwakeAndEnable(Component* component);
    // Awake/OnEnable for every component below `root` that is due (active and not yet run).
    void RunPendingAwakes(GameObject* root);
    // True while a scene is being built or a tree cloned: hooks wait until it is complete.
    bool building() const { return building_ || quiet_ > 0; }
    class QuietScope {
      public:
        explicit QuietScope(Engine& e) : e_(e) { ++e_.quiet_; }
        ~QuietScope() { --e_.quiet_; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

      private:
        Engine& e_;
    };

  private:
    struct RoutineEntry {
        std::uint64_t id = 0;
        Routine::Handle handle;
        Component* owner = nullptr;
        bool finished = false;
    };

    void RunFixedTicks();
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void ResumeRoutines(bool fixedTick);
    void Resume(RoutineEntry& entry);
    void EndOfFrame();
    void ProcessDestroys();
    void DestroyNow(GameObject* object);
    // Drops the registry entries of destroyed components (between frames, never during a loop).
    void CompactRegistry();
    void CollectGarbageRoutines();
    void LoadPending();
    void UnloadSceneObjects();
    // Calls `hook` on every module, then on every service registered when the call began.
    template <typename Hook>
    void EachService(Hook hook);

    std::vector<std::unique_ptr<GameObject>> roots_;
    // The registry, in creation order, with the per-frame hooks each entry still needs (hooks::
    // bits; START until it has started), read before the component is touched.
    struct Registered {
        Component* component;
        std::uint8_t hooks;
    };
    std::vector<Registered> components_;
    bool registryHoles_ = false;  // some entries are of destroyed components (null)
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    // Lookups for the routines that are still listed, so a handle or an owner costs one step
    // whatever the number of routines (a list of 40,000 rows each loading a picture).
    std::unordered_map<std::uint64_t, RoutineEntry*> routineById_;
    std::unordered_map<Component*, std::vector<RoutineEntry*>> routinesOf_;
    // While a batch of destroys runs: every object freed so far.
    std::unordered_set<GameObject*>* freedLog_ = nullptr;
    std::vector<GameObject*> destroyQueue_;
    std::vector<FrameService*> modules_;
    std::vector<FrameService*> services_;
    std::map<std::string, SceneBuilder> sceneBuilders_;
    std::vector<std::string> sceneOrder_;
    Scene activeScene_;
    std::string pendingScene_;
    std::vector<std::shared_ptr<AsyncOperation>> pendingOps_;
    bool hasPendingScene_ = false;
    bool building_ = false;
    int quiet_ = 0;
    std::vector<std::uint64_t> runningRoutines_;  // stack of routines being resumed

    double time_ = 0;
    double unscaledTime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float fixedDeltaTime_ = 0.02f;
    double fixedAccumulator_ = 0;
    float timeScale_ = 1;
    bool inFixedStep_ = false;
    std::uint64_t frameCount_ = 0;
    std::uint64_t fixedTicks_ = 0;
    std::uint64_t nextRoutineId_ = 0;
    std::uint64_t currentRoutine_ = 0;
    bool quitRequested_ = false;
    bool shuttingDown_ = false;

    InputSystem input_;
    std::vector<SoundEvent> sounds_;
};

// Static views of the current engine, named as game code expects them.
class Time {
  public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static double time();
    static double unscaledTime();
    static float TimeScale();
    // The time scale is kept within 0…1 (0 pauses game time).
    static void SetTimeScale(float scale);
    static std::uint64_t FrameCount();
};

class SceneManager {
  public:
    // Loads the scene at the end of the current frame, replacing the current one.
    static void LoadScene(const std::string& name);
    // The same; the operation reports done once the new scene is in place.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static void ReloadActiveScene();
    static Scene GetActiveScene();
};

class Application {
  public:
    static void Quit();
};

}  // namespace platform
