#include "progress/shared_game_data.h"

#include "platform/engine/game_object.h"

KRO_SharedGameData* KRO_SharedGameData::sharedGameData = nullptr;

void KRO_SharedGameData::Awake() {
    // The first instance wins; a later copy removes its whole object.
    if (!sharedGameData) {
        sharedGameData = this;
        platform::GameObject::DontDestroyOnLoad(gameObject());
    } else if (sharedGameData != this) {
        platform::GameObject::Destroy(gameObject());
    }
}

void KRO_SharedGameData::OnDestroy() {
    if (sharedGameData == this) sharedGameData = nullptr;
}
