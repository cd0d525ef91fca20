#pragma once
// The first scene's screen: a row of dots that light up one after the other and, once the first
// row is complete, the language panel. Choosing a language sets it for the run, makes the app
// context and its progress store, loads that language's progress and opens its start menu.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace platform {
class GameObject;
class Image;
}  // namespace platform

class KRO_Loading : public platform::Component {
  public:
    int loadingIndex = 0;                                 // the next dot to light
    int roundToStart = 0;                                 // full rows of dots completed
    platform::GameObject* languageSelectPanel = nullptr;  // laid out inactive
    std::vector<platform::Image*> imageList;              // the dots, in display order

    // Bound to the panel's buttons: 0 for English, 1 for Khmer. The first press decides: from
    // then on the panel takes no presses and later calls change nothing.
    void ChooseLanguage(int lang);

    void Start() override;

  private:
    void HideAllDot();
    platform::Routine Loading();
    platform::Routine NextScene(std::string sceneName);

    bool languageChosen_ = false;
};
