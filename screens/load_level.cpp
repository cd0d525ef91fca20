/*
 * Splits each scene action into a press and a delayed second half. The public methods do what has
 * to happen at once, and Schedule then resets the time scale, plays the sound and runs the
 * matching Execute method after loadDelay seconds. StartGame is the exception: it messages the
 * controller found in Start straight away.
 */
#include "screens/load_level.h"

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/services/open_url.h"

namespace Velunor {

void VLNLoadLevel::Start() {
    if (platform::GameObject* controller = platform::GameObject::FindWithTag("GameController"))
        gameController = controller;
    // A source set in the scene wins over the tag lookup, whereas a tagged controller replaces
    // whatever gameController held.
    if (!soundSource && !soundSourceTag.empty())
        if (platform::GameObject* found = platform::GameObject::FindWithTag(soundSourceTag))
            soundSource = found;
}

void VLNLoadLevel::Schedule(void (VLNLoadLevel::*secondHalf)()) {
    platform::Time::SetTimeScale(1);
    if (soundSource && soundLoad)
        if (auto* source = soundSource->GetComponent<platform::AudioSource>())
            source->PlayOneShot(soundLoad);
    Invoke([this, secondHalf] { (this->*secondHalf)(); }, loadDelay);
}

void VLNLoadLevel::LoadLevel() {
    Schedule(&VLNLoadLevel::ExecuteLoadLevel);
}

void VLNLoadLevel::RestartLevel() {
    Schedule(&VLNLoadLevel::ExecuteRestartLevel);
}

void VLNLoadLevel::NextLevel() {
    // The reloaded scene finds the next level already in the context: from level 4, Khmer loads
    // the words for the text "5" and English for the number 5, through separate overloads.
    GameSystem* context = GameSystem::Instance();
    context->currentLevel += 1;
    if (KRO_Locale::IsKm())
        context->LoadAndGenerateWord(std::to_string(context->currentLevel));
    else
        context->LoadAndGenerateWord(context->currentLevel);
    Schedule(&VLNLoadLevel::ExecuteRestartLevel);
}

void VLNLoadLevel::LoadURL() {
    Schedule(&VLNLoadLevel::ExecuteLoadURL);
}

void VLNLoadLevel::StartGame() {
    if (gameController) gameController->SendMessage("StartGame");
}

void VLNLoadLevel::ExecuteLoadLevel() {
    if (levelName.empty()) {
        platform::Debug::Log("VLNLoadLevel: " + gameObject()->Path() + " has no scene to load");
        return;
    }
    // Coming back to the Khmer menu from a round opens it on the level map.
    if (levelName == "CS_StartMenu") GameSystem::Instance()->backFromGamePlay = true;
    platform::SceneManager::LoadScene(levelName);
}

void VLNLoadLevel::ExecuteRestartLevel() {
    platform::SceneManager::ReloadActiveScene();
}

void VLNLoadLevel::ExecuteLoadURL() {
    platform::OpenUrl(urlName);
}

}  // namespace Velunor
