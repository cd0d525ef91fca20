// "CS_Loading": the first scene. Five dots light up in turn; after the first full row the
// language panel appears. The language holder and the level data live here and keep themselves
// for the whole run.

#include <vector>

#include "core/locale.h"
#include "core/words.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "scenes/menu_scenes.h"
#include "scenes/menu_widgets.h"
#include "screens/loading.h"

using platform::FontRole;
using platform::GameObject;
using namespace menus;

namespace {
constexpr int DOT_COUNT = 5;
constexpr float DOT_STEP = 120;

// The dots light up one after another; the lit ones stay centred under the title as the row
// grows, instead of filling a row that starts at its left end.
class CentredDots : public platform::Component {
  public:
    void LateUpdate() override {
        std::vector<GameObject*> shown;
        for (GameObject* dot : gameObject()->Children())
            if (dot->activeSelf()) shown.push_back(dot);
        float x = -DOT_STEP * (static_cast<float>(shown.size()) - 1) / 2;
        for (GameObject* dot : shown) {
            dot->transform().localPosition.x = x;
            x += DOT_STEP;
        }
    }
};

}  // namespace

void BuildLoadingScene(platform::Scene&) {
    GameObject::Create("Locale")->AddComponent<KRO_Locale>();
    GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    GameObject* sound = SoundObject();

    GameObject* canvas = Node("Canvas", nullptr, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(canvas, BACKGROUND, platform::Image::Shape::Rect, false);
    LabelNode("Title", canvas, {0, 420, 0}, {900, 220}, "Velunor", 140, FontRole::Ui, ACCENT);

    auto* loading = GameObject::Create("Loading")->AddComponent<KRO_Loading>();

    GameObject* dots = Node("Dots", canvas, {0, -640, 0}, {720, 80});
    for (int i = 0; i < DOT_COUNT; ++i) {
        const float x = (static_cast<float>(i) - (DOT_COUNT - 1) / 2.0f) * DOT_STEP;
        GameObject* dot = Node("Dot" + std::to_string(i + 1), dots, {x, 0, 0}, {56, 56});
        loading->imageList.push_back(AddImage(dot, ACCENT, platform::Image::Shape::Circle, false));
    }

    dots->AddComponent<CentredDots>();

    GameObject* panel = Node("LanguagePanel", canvas, {0, -60, 0}, {900, 640});
    AddImage(panel, CARD, platform::Image::Shape::RoundedRect);
    // "Choose a language", in both.
    LabelNode("TitleKm", panel, {0, 220, 0}, {820, 100},
              "\u1787\u17D2\u179A\u17BE\u179F\u179A\u17BE\u179F\u1797\u17B6\u179F\u17B6", 56,
              FontRole::UnicodeKhmer);
    LabelNode("TitleEn", panel, {0, 130, 0}, {820, 80}, "Choose a language", 44, FontRole::Ui);
    GameObject* english =
        ButtonNode("EnglishButton", panel, {-200, -110, 0}, {340, 200}, "English", 60, FontRole::Ui,
                   BUTTON, [loading] { loading->ChooseLanguage(static_cast<int>(Locale::EN)); });
    GameObject* khmer =
        ButtonNode("KhmerButton", panel, {200, -110, 0}, {340, 200},
                   "\u1781\u17D2\u1798\u17C2\u179A", 64, FontRole::UnicodeKhmer, BUTTON,
                   [loading] { loading->ChooseLanguage(static_cast<int>(Locale::KM)); });
    AddClickSound(english, sound);
    AddClickSound(khmer, sound);
    panel->SetActive(false);
    loading->languageSelectPanel = panel;
}
