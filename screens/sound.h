#pragma once
// Sound controls: a button that switches one audio source between two volumes and remembers the
// volume, a button (or a shown object) that plays a short sound, and the background music that
// keeps playing across scene changes.

#include <string>

#include "platform/engine/component.h"
#include "platform/ui/audio.h"

namespace platform {
class GameObject;
}

namespace Velunor::Types {

class VLNToggleSound : public platform::Component {
  public:
    std::string soundObjectTag = "Sound";
    platform::GameObject* soundObject = nullptr;  // found by tag when the scene leaves it unset
    std::string playerPref = "SoundVolume";       // preference key of the stored volume
    float currentState = 1;
    float volumeOn = 1;   // the volume when this sound button is toggled on
    float volumeOff = 0;  // the volume when this sound button is toggled off

    void ToggleSound();
    void SetSound();
    void StartSound();

    void Awake() override;

  private:
    void FindSoundObject();
};

}  // namespace Velunor::Types

namespace Velunor {

class VLNPlaySound : public platform::Component {
  public:
    platform::AudioClipRef sound;                 // the sound to play
    bool playOnStart = false;                     // play each time the object is shown
    std::string soundSourceTag = "Sound";         // empty: the component stays silent
    platform::GameObject* soundSource = nullptr;  // its audio source plays the sound

    void PlaySound();

    void Start() override;
    void OnEnable() override;
};

// Keeps one background-music object for the whole run: a music object that wakes while another
// one exists removes itself, so the tune already playing goes on. Start the tune from Start
// (and only when it is not playing yet), not when the source wakes: a copy that is about to go
// still wakes once.
class VLNGlobalMusic : public platform::Component {
  public:
    std::string musicTag = "Music";  // the music object carries this tag
    float instanceTime = 0;          // nothing advances it

    void Awake() override;
    void Start() override;
};

}  // namespace Velunor
