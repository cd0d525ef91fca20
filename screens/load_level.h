#pragma once
// The scene loader: a button component for scene changes after a short delay, with a sound. It
// opens a named scene, reloads the current one, goes on to the next level, opens a web address
// or tells the round's controller object to start.

#include <string>

#include "platform/engine/component.h"
#include "platform/ui/audio.h"

namespace platform {
class GameObject;
}

namespace Velunor {

class VLNLoadLevel : public platform::Component {
  public:
    float loadDelay = 1.0f;  // seconds to wait before loading a level or address
    std::string urlName;     // the address LoadURL opens
    std::string levelName;   // the scene LoadLevel opens
    platform::AudioClipRef soundLoad;
    std::string soundSourceTag = "Sound";
    platform::GameObject* soundSource = nullptr;     // found by tag when the scene leaves it unset
    platform::GameObject* gameController = nullptr;  // the object tagged "GameController", if any

    void LoadLevel();
    void RestartLevel();
    // Counts the level on and loads its words at once; the scene reloads after the delay.
    void NextLevel();
    void LoadURL();
    void StartGame();

    void Start() override;

  private:
    // The second halves; a scene change that removes this component first cancels them.
    void ExecuteLoadLevel();
    void ExecuteRestartLevel();
    void ExecuteLoadURL();
    // The steps every delayed action ends with.
    void Schedule(void (VLNLoadLevel::*secondHalf)());
};

}  // namespace Velunor
