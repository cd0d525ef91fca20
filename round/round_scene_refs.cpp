// The round's scene elements, found by name when the scene starts, each set up as it is found.
// Only the board and the sound object are needed; a scene may leave out any other element, and
// what uses it is then skipped.

#include <functional>
#include <string>
#include <utility>

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"
#include "round/game_controller.h"
#include "round/round_helpers.h"

namespace Velunor {

using namespace round_helpers;
using platform::GameObject;

namespace {

// A scene without this button, or with an object of that name that has no Button, drops the action
// silently.
void BindClick(std::string_view name, std::function<void()> action) {
    if (auto* button = FindComponent<platform::Button>(name))
        button->onClick.Subscribe(std::move(action));
}

}  // namespace

// The handlers hold a bare `this`, so no click may reach them after the controller is gone.
void VLNGameController::BindHelpButtons() {
    BindClick("ButtonAnswer", [this] { ShowAnswer(); });
    BindClick("ButtonPauseTimer", [this] { UseIceTimerBooster(); });
    BindClick("ButtonJoker", [this] { UseHandBooster(); });
}

// Returns false at the first needed element that is missing, leaving in place whatever was found
// before it. The board must be found before the last loop, which walks `lettersGrid`.
bool VLNGameController::FindSceneElements() {
    FindTopBar();
    if (!FindBoard()) return false;
    // Without a progress store `highScore` keeps the value it already had.
    if (Progress()) highScore = Progress()->highScore;
    FindTimer();
    ShowMedalCount();
    FindHints();
    if (!FindSoundSource()) return false;
    // Tiles left in the grid by the scene are placeholders, never played.
    for (GameObject* placeholder : lettersGrid->Children()) placeholder->SetActive(false);
    return true;
}

void VLNGameController::FindTopBar() {
    scoreText = FindComponent<platform::Label>("ScoreText");
    UpdateScore();

    levelText = FindComponent<platform::Label>("LevelText");
    if (!levelText) return;
    const std::string stage = std::to_string(GameSystem::Instance()->currentLevel);
    // Khmer puts the converted stage number right after the prefix; otherwise it goes on a second
    // line, so stage 12 reads as the prefix, a line break and "12".
    levelText->SetText(KRO_Locale::IsKm()
                           ? levelNamePrefix + GameSystem::GetStringNumberAsUnicode(stage)
                           : levelNamePrefix + "\n" + stage);
}

bool VLNGameController::FindBoard() {
    lettersGrid = GameObject::Find("LettersGrid");
    // The path only leads to the template while it is still a child of the grid, so this lookup
    // has to come before the move below.
    letterDefault = GameObject::Find("LettersGrid/Letter");
    if (!lettersGrid || !letterDefault) {
        platform::Debug::Log(
            "VLNGameController: the scene has no \"LettersGrid\" with a \"Letter\" template; the "
            "round cannot start");
        return false;
    }
    // The template leaves the grid so that it is never counted, shown or mixed as a tile.
    platform::Vec3 templateAt = letterDefault->position();
    // The position is read before the change of parent and written back after it, so the template
    // stays where the scene put it. MakeTiles copies that position, and the local scale, to every
    // tile.
    letterDefault->SetParent(lettersGrid->parent());
    letterDefault->SetPosition(templateAt);
    // The template itself stays hidden for the whole layout; MakeTiles switches on each copy it
    // makes.
    letterDefault->SetActive(false);
    return true;
}

void VLNGameController::FindTimer() {
    GameObject* icon = GameObject::Find("TimerIcon");
    // Without the icon the other timer elements are not looked up either, "TimeBonusText"
    // included, although its path is not under the icon.
    if (!icon) return;
    timerIcon = icon;
    timerBar = FindComponent<platform::Image>("TimerIcon/Bar");
    timerText = FindComponent<platform::Label>("TimerIcon/Text");
    timeBonusText = FindComponent<platform::Label>("TimeBonusText");
    SetShown(timeBonusText, false);
    imageIceCover = FindComponent<platform::Image>("TimerIcon/ImageIceCover");
    SetShown(imageIceCover, false);
}

void VLNGameController::ShowMedalCount() {
    if (!GameObject::Find("MedalIcon")) return;
    if (auto* medals = FindComponent<platform::Label>("MedalIcon/Text"))
        medals->SetText(DecimalText(Progress() ? Progress()->totalMedal : 0));
}

// Both hints start hidden; ShowSlotHints decides for each word which of them, or the hint button,
// appears.
void VLNGameController::FindHints() {
    cursor = GameObject::Find("Cursor");
    SetShown(cursor, false);
    textHintObject = FindComponent<platform::Label>("TextHint");
    SetShown(textHintObject, false);
    imageHintObject = FindComponent<platform::Image>("ImageHint");
    SetShown(imageHintObject, false);

    buttonHint = FindComponent<platform::Button>("ButtonHint");
    // The button gets a handler only when there is a text or image hint for it to show, but
    // `buttonHint` is kept either way, since UpdateLevel hides it before each word.
    if (buttonHint && (textHintObject || imageHintObject))
        buttonHint->onClick.Subscribe([this] { ShowHint(); });
}

bool VLNGameController::FindSoundSource() {
    soundSource = GameObject::FindWithTag(soundSourceTag);
    auto* audio = soundSource ? soundSource->GetComponent<platform::AudioSource>() : nullptr;
    if (!audio) {
        platform::Debug::Log("VLNGameController: no object tagged \"" + soundSourceTag +
                             "\" with an audio source; the round cannot start");
        // A tagged object without an audio source is dropped, so after this method a non-null
        // `soundSource` has one.
        soundSource = nullptr;
        return false;
    }
    // The source's own volume is the fallback: one set to 0.7 in the scene stays at 0.7 until a
    // "SoundVolume" is stored.
    audio->SetVolume(platform::PlayerPrefs::GetFloat("SoundVolume", audio->volume()));
    return true;
}

}  // namespace Velunor
