/*
 * Copies progress into labels, badges and object visibility, and treats a missing store as level 1
 * with no medals or boosters. The stage, medal and last-level displays read their values once in
 * Start, so later changes do not reach them. Badges instead redraw through the shared Refresh,
 * which asks the subclass's Count for the number.
 */
#include "screens/progress_badges.h"

#include <charconv>
#include <string>

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"

namespace {

// A float as a plain decimal number: "12" for a whole value, "1.5" otherwise.
std::string PlainDecimal(float value) {
    // Fixed format rules out exponents, and without a precision to_chars writes the fewest digits
    // that still identify the value, so 12.0f gives "12".
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace

void KRO_ShowHideByStageMax::Start() {
    GameSystem* context = GameSystem::Instance();
    // With maxLevel 50, level 49 leaves the scene as laid out, while 50 and above swap the two
    // lists.
    if (context->currentLevel < context->maxLevel) return;
    for (platform::GameObject* o : toHide)
        if (o) o->SetActive(false);
    for (platform::GameObject* o : toShow)
        if (o) o->SetActive(true);
}

void KRO_Stage::Start() {
    if (!txtNumStage) return;
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    txtNumStage->SetText("STAGE" + std::to_string(progress ? progress->levelUnlockIndex : 1));
}

void KRO_Medal::Start() {
    if (!txtNumMedal) return;
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    txtNumMedal->SetText(PlainDecimal(progress ? progress->totalMedal : 0));
}

void KRO_BoosterBadge::Refresh() {
    int count = Count();
    // A negative count is shown like zero.
    if (count <= 0) {
        // The label keeps its last text while hidden.
        if (plusSign) plusSign->SetActive(true);
        if (counterSign) counterSign->SetActive(false);
        return;
    }
    if (plusSign) plusSign->SetActive(false);
    if (counterSign) counterSign->SetActive(true);
    if (!counterText) return;
    std::string text = std::to_string(count);
    counterText->SetText(KRO_Locale::IsKm() ? GameSystem::GetStringNumberAsUnicode(text) : text);
}

int KRO_ButtonHandBooster::Count() const {
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    return progress ? progress->HandBooster() : 0;
}

int KRO_ButtonIceTimerBooster::Count() const {
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    return progress ? progress->IceTimerBooster() : 0;
}
