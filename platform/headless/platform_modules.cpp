#include "platform/headless/platform_modules.h"

#include "platform/store/player_prefs.h"
#include "platform/ui/event_system.h"

namespace platform {

void PlatformModules::Pointer::BeforeUpdate() {
    if (Engine* engine = Engine::Current()) ui::ProcessPointer(*engine, pressed_);
}

void PlatformModules::Pointer::OnObjectDestroyed(GameObject* object) {
    if (object == pressed_) pressed_ = nullptr;
    EventSystem::ForgetObject(object);
}

// A new run reads the file of the data folder it runs with.
void PlatformModules::Preferences::OnEngineStart() {
    PlayerPrefs::Reload();
}

void PlatformModules::Preferences::OnEndOfFrame() {
    PlayerPrefs::SaveWhenDue();
}

void PlatformModules::Preferences::OnEngineShutdown() {
    PlayerPrefs::Save();
}

}  // namespace platform
