/*
 * Lets the round use animations, the progress store and the ad manager without checking for them
 * first: a missing one turns into no effect, zero boosters or no video.
 */
#include "round/round_helpers.h"

#include <cmath>
#include <cstdio>

#include "ads/ad_manager.h"
#include "platform/ui/animation.h"
#include "progress/shared_game_data.h"

namespace Velunor::round_helpers {

void PlayClip(const platform::GameObject* object, std::string_view clip) {
    if (!object) return;
    if (auto* animation = object->GetComponent<platform::Animation>()) animation->Play(clip);
}

void PlayFirstClip(const platform::GameObject* object) {
    if (!object) return;
    if (auto* animation = object->GetComponent<platform::Animation>()) animation->Play();
}

std::string DecimalText(float value) {
    // The size test guards the cast, since converting a float outside the range of long long is
    // undefined. 12.0f gives "12"; 0.5f fails the whole-number test and is printed by "%.7g" as
    // "0.5".
    if (std::isfinite(value) && std::fabs(value) < 1e9f && value == std::trunc(value))
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

KRO_SharedGameData* Progress() {
    return KRO_SharedGameData::sharedGameData;
}

int HandBoosters() {
    return Progress() ? Progress()->HandBooster() : 0;
}

int IceBoosters() {
    return Progress() ? Progress()->IceTimerBooster() : 0;
}

bool IsVideoLoaded() {
    return AdManager::instance && AdManager::instance->IsVideoLoaded();
}

}  // namespace Velunor::round_helpers
