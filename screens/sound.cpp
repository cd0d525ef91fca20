/*
 * Handles scene sound through a toggle that stores a volume, a player for single clips and a music
 * object that outlives scene changes. The toggle keeps its volume in currentState, and SetSound
 * pushes that to the preferences, the icon and the audio source together. The clip player uses
 * PlayOneShot, on a click or on enable. The music object checks for duplicates in Awake and marks
 * itself as persistent in Start.
 */
#include "screens/sound.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

namespace Velunor::Types {

void VLNToggleSound::FindSoundObject() {
    if (soundObject || soundObjectTag.empty()) return;
    if (platform::GameObject* found = platform::GameObject::FindWithTag(soundObjectTag))
        soundObject = found;
}

void VLNToggleSound::Awake() {
    FindSoundObject();
    platform::AudioSource* source =
        soundObject ? soundObject->GetComponent<platform::AudioSource>() : nullptr;
    // A stored preference comes first, then the source's present volume, then the currentState
    // already set. SetSound writes the result back, so the key exists from the first run on.
    float fallback = source ? source->volume() : currentState;
    currentState = platform::PlayerPrefs::HasKey(playerPref)
                       ? platform::PlayerPrefs::GetFloat(playerPref, fallback)
                       : fallback;
    SetSound();
}

void VLNToggleSound::SetSound() {
    FindSoundObject();
    platform::PlayerPrefs::SetFloat(playerPref, currentState);
    if (auto* image = gameObject()->GetComponent<platform::Image>()) {
        // Exactly on: the toggle's own level; anything else (off, or a volume stored by some
        // other control) shows as not on.
        image->color.a = currentState == volumeOn ? 1.0f : 0.5f;
    }
    if (!soundObject) return;
    if (auto* source = soundObject->GetComponent<platform::AudioSource>())
        source->SetVolume(currentState);
}

void VLNToggleSound::ToggleSound() {
    // Any level other than volumeOn counts as off: with volumeOn at 1, a stored 0.3 goes to 1 on
    // the first press and to volumeOff on the next.
    currentState = currentState == volumeOn ? volumeOff : volumeOn;
    SetSound();
}

void VLNToggleSound::StartSound() {
    if (!soundObject) return;
    if (auto* source = soundObject->GetComponent<platform::AudioSource>()) source->Play();
}

}  // namespace Velunor::Types

namespace Velunor {

void VLNPlaySound::Start() {
    if (auto* button = gameObject()->GetComponent<platform::Button>())
        button->onClick.Subscribe([this] { PlaySound(); });
}

void VLNPlaySound::OnEnable() {
    // playOnStart acts on every enable, not just the first.
    if (playOnStart) PlaySound();
}

void VLNPlaySound::PlaySound() {
    if (soundSourceTag.empty() || !sound || !soundSource) return;
    if (auto* source = soundSource->GetComponent<platform::AudioSource>())
        source->PlayOneShot(sound);
}

void VLNGlobalMusic::Awake() {
    platform::Engine* engine = platform::Engine::Current();
    if (!engine) return;
    // Counted by hand rather than with FindGameObjectsWithTag: a music object whose removal
    // was asked for in this same frame still counts, so two laid out together both go.
    std::vector<platform::GameObject*> tagged;
    for (platform::GameObject* o : engine->AllObjects())
        if (o->activeInHierarchy() && o->tag() == musicTag) tagged.push_back(o);
    if (tagged.size() < 2) return;
    for (platform::GameObject* o : tagged) {
        auto* music = o->GetComponent<VLNGlobalMusic>();
        if (music && music->instanceTime <= 0) {
            // The object running this check removes only itself, so one kept from an earlier scene
            // is left alone.
            platform::GameObject::Destroy(gameObject());
            return;
        }
    }
}

void VLNGlobalMusic::Start() {
    platform::GameObject::DontDestroyOnLoad(gameObject());
}

}  // namespace Velunor
