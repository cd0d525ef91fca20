#pragma once
// The player's progress while the app runs.

#include "platform/engine/component.h"

class KRO_SharedGameData : public platform::Component {
public:
    static KRO_SharedGameData* sharedGameData;

    void Awake() override;
    void OnDestroy() override;
};
