#pragma once
// The start menu's navigation: main menu ↔ level map, the English play button, the level map
// shown straight away when the player comes back from a round, and closing the app on a second
// press of the back key within 3 s.

#include "platform/engine/component.h"
#include "platform/ui/audio.h"

namespace platform {
class GameObject;
}

class KRO_NavigationController : public platform::Component {
  public:
    // The exit toast, in Khmer whatever the language: "press again to close".
    static constexpr const char* EXIT_TOAST_TEXT =
        "\u1785\u17BB\u1785\u1798\u17D2\u178F\u1784\u1791\u17C0\u178F\u178A\u17BE\u1798\u17D2\u1794"
        "\u17B8\u1794\u17B7\u1791";
    static constexpr float EXIT_WINDOW_SECONDS = 3.0f;
    static constexpr float LOAD_DELAY = 0.2f;

    platform::AudioClipRef soundLoad;             // played when the screen switches
    platform::GameObject* soundSource = nullptr;  // its audio source plays soundLoad
    platform::GameObject* CanvasLevel = nullptr;  // the level map
    platform::GameObject* CanvasMenu = nullptr;   // the main menu
    int claimToClose = 0;                         // back presses in the current exit window
    float counter = 0;                            // seconds (scaled) since the window opened

    void ShowLevelSelection();
    void HideLevelSelection();
    // English: plays the highest unlocked level.
    void SelectButtonLevel();
    void LoadLevel();

    void Start() override;
    void Update() override;

  private:
    void ExecuteLoadLevel();
    void ConfirmExit();
    void PlaySound();
};
