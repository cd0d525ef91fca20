// "CS_StartMenu_En": the English start menu. One screen: the play button starts the highest
// unlocked level; sound and music toggles, stage and medal labels and the booster badges.

#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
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

    auto* navigation =
        GameObject::Create("NavigationController")->AddComponent<KRO_NavigationController>();
    navigation->soundLoad = GetMenuSounds().swoosh;
    navigation->soundSource = sound;

    GameObject* canvas = Node("CanvasMenu", nullptr, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(canvas, BACKGROUND, platform::Image::Shape::Rect, false);
    navigation->CanvasMenu = canvas;
    LabelNode("Title", canvas, {0, 640, 0}, {900, 220}, "Velunor", 140, FontRole::Ui, ACCENT);

    GameObject* stage =
        LabelNode("StageLabel", canvas, {0, 400, 0}, {600, 100}, "", 64, FontRole::Ui);
    canvas->AddComponent<KRO_Stage>()->txtNumStage = stage->GetComponent<platform::Label>();
    GameObject* medalIcon = Node("MedalIcon", canvas, {-70, 270, 0}, {90, 90});
    AddImage(medalIcon, ACCENT, platform::Image::Shape::Circle, false);
    GameObject* medal =
        LabelNode("MedalLabel", canvas, {60, 270, 0}, {200, 100}, "", 64, FontRole::Ui);
    canvas->AddComponent<KRO_Medal>()->txtNumMedal = medal->GetComponent<platform::Label>();

    GameObject* play =
        ButtonNode("PlayButton", canvas, {0, 20, 0}, {520, 190}, "PLAY", 80, FontRole::Ui, BUTTON,
                   [navigation] { navigation->SelectButtonLevel(); });
    AddClickSound(play, sound);
    SoundToggles(canvas, {0, -250, 0}, "SOUND", "MUSIC", FontRole::Ui, sound);
    BoosterBadge(Booster::Hand, "HandBooster", canvas, {-130, -500, 0}, 150, FontRole::Ui);
    BoosterBadge(Booster::IceTimer, "IceBooster", canvas, {130, -500, 0}, 150, FontRole::Ui);

    canvas->AddComponent<Velunor::VLNSelectButton>()->selectedButton = play;
}
