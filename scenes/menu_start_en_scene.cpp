// "CS_StartMenu_En": the English start menu. One screen: the play button starts the highest
// unlocked level; sound and music toggles, stage and medal labels, the booster badges and the
// leaderboard.

#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/menu_scenes.h"
#include "scenes/menu_widgets.h"
#include "screens/navigation_controller.h"
#include "screens/progress_badges.h"
#include "screens/select_button.h"

using platform::FontRole;
using platform::GameObject;
using namespace menus;

void BuildStartMenuSceneEn(platform::Scene&) {
    GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    GameObject* sound = SoundObject();
    MusicObject();

    // Comes before the canvas because the play button's callback captures this pointer; the canvas
    // is handed back to it afterwards.
    auto* navigation =
        GameObject::Create("NavigationController")->AddComponent<KRO_NavigationController>();
    navigation->soundLoad = GetMenuSounds().swoosh;
    navigation->soundSource = sound;

    GameObject* canvas = MenuScreen();
    // CanvasLevel is left unset, since this menu has no level map. That is why play calls
    // SelectButtonLevel here, where the Khmer menu calls ShowLevelSelection.
    navigation->CanvasMenu = canvas;

    GameObject* play =
        ButtonNode("PlayButton", canvas, {0, 20, 0}, {520, 190}, "PLAY", 80, FontRole::Ui, BUTTON,
                   [navigation] { navigation->SelectButtonLevel(); });
    AddClickSound(play, sound);
    // The position is the middle of the pair: SoundToggles puts its two buttons 150 to either side
    // of it.
    SoundToggles(canvas, {0, -250, 0}, "SOUND", "MUSIC", FontRole::Ui, sound);
    BoosterBadge(Booster::Hand, "HandBooster", canvas, {-130, -500, 0}, 150, FontRole::Ui);
    BoosterBadge(Booster::IceTimer, "IceBooster", canvas, {130, -500, 0}, 150, FontRole::Ui);
    // Built under the same canvas as the buttons above, and added after them.
    Leaderboard(canvas, sound, {"LEADERBOARD", "BACK", "LOG IN"}, FontRole::Ui);

    canvas->AddComponent<Velunor::VLNSelectButton>()->selectedButton = play;
}
