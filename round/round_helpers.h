#pragma once
// Small helpers that the files of the round controller share: showing, finding and animating
// scene elements that may be missing, numbers as the round writes them, and the progress store's
// booster counts and the ad facade's video, which may be missing too (a round opened without
// them plays with none).

#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

class KRO_SharedGameData;

namespace Velunor::round_helpers {

inline void SetShown(platform::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

inline void SetShown(platform::Component* component, bool shown) {
    if (component) component->gameObject()->SetActive(shown);
}

inline bool IsShown(const platform::GameObject* object) {
    return object && object->activeInHierarchy();
}

template <class T>
T* FindComponent(std::string_view path) {
    platform::GameObject* o = platform::GameObject::Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

// Plays the clip of the object's animation, or its first clip; nothing without one.
void PlayClip(const platform::GameObject* object, std::string_view clip);
void PlayFirstClip(const platform::GameObject* object);

// A number as the game writes it: whole values without a fraction ("12", not "12.0").
std::string DecimalText(float value);

KRO_SharedGameData* Progress();
int HandBoosters();
int IceBoosters();
bool IsVideoLoaded();

}  // namespace Velunor::round_helpers
