#pragma once
// The parts of the platform above the engine that the frame loop drives on every host: the
// UI's pointer module (a press and a release on the same button make a click) with the event
// systems' selection bookkeeping, and the preference store (read again when the engine starts,
// flushed at the end of a frame in which something changed and when the engine stops). A host
// makes them before its engine, so they see the engine's whole life:
//   PlatformModules modules;
//   Engine engine(modules.List());

#include <vector>

#include "platform/engine/engine.h"

namespace platform {

class PlatformModules {
  public:
    PlatformModules() = default;
    PlatformModules(const PlatformModules&) = delete;
    PlatformModules& operator=(const PlatformModules&) = delete;

    // In the order the engine calls them.
    std::vector<FrameService*> List() { return {&pointer_, &preferences_}; }

  private:
    class Pointer : public FrameService {
      public:
        void BeforeUpdate() override;
        void OnObjectDestroyed(GameObject* object) override;

      private:
        GameObject* pressed_ = nullptr;  // the button a press went down on
    };
    class Preferences : public FrameService {
      public:
        void OnEngineStart() override;
        void OnEndOfFrame() override;
        void OnEngineShutdown() override;
    };

    Pointer pointer_;
    Preferences preferences_;
};

}  // namespace platform
