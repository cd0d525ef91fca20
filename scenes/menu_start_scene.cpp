// "CS_StartMenu": the Khmer start menu. Two screens: the main menu (play, sound and music
// toggles, stage, medals, boosters and the leaderboard) and the level map (a button for every
// stage of the level data, in chapters of 18 on a strip of pages that snaps to whole pages, a back
// button and the booster badges).

#include <algorithm>
#include <string>

#include "core/game_system.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/menu_scenes.h"
#include "scenes/menu_widgets.h"
#include "screens/level_map.h"
#include "screens/navigation_controller.h"
#include "screens/progress_badges.h"
#include "screens/scroll_view_control.h"
#include "screens/select_button.h"

using platform::FontRole;
using platform::GameObject;
using namespace menus;

namespace {

constexpr int LEVELS_PER_CHAPTER = 18;
constexpr int PAGE_COLUMNS = 3;
constexpr float PAGE_WIDTH = 1108;
// Snapping speed of the strip, as a fraction of the remaining distance per second.
constexpr float SNAP_SPEED = 10;

// Khmer captions, to be drawn with FontRole::UnicodeKhmer. BACK serves twice: on the level map's
// back button and as the leaderboard's close text.
const char* const PLAY = "លេង";
const char* const BACK = "ត្រឡប់";
const char* const CHOOSE_LEVEL = "ជ្រើសរើសកម្រិត";
const char* const CHAPTER = "ជំពូក";
const char* const SOUND = "សំឡេង";
const char* const MUSIC = "តន្ត្រី";
const char* const LEADERBOARD = "តារាងពិន្ទុ";
const char* const LOGIN = "ចូលគណនី";

GameObject* LevelButton(GameObject* chapter, int indexInChapter, GameObject* soundSource) {
    const int column = indexInChapter % PAGE_COLUMNS;
    const int row = indexInChapter / PAGE_COLUMNS;
    const platform::Vec3 at{(static_cast<float>(column) - 1) * 330,
                            450 - static_cast<float>(row) * 190, 0};
    // Named and numbered by the chapter below.
    GameObject* button = Node("Level", chapter, at, {280, 160});
    auto* face = AddImage(button, KRO_LevelUi::OPEN_COLOR, platform::Image::Shape::RoundedRect);
    // The state colours tint this picture, so the white label stays readable on it.
    static const auto picture = SolidPicture(BUTTON);
    face->sprite = picture;
    button->AddComponent<platform::Button>();
    // The label holds the level's number as the chapter writes it; it shows in Khmer digits.
    style::KhmerDigits::On(LabelNode("Text", button, {0, 0, 0}, {280, 160}, "", 64, FontRole::Ui));
    GameObject* star = Node("StarImage", button, {100, 50, 0}, {70, 70});
    AddImage(star, ACCENT, platform::Image::Shape::Star, false);
    star->SetActive(false);
    auto* level = button->AddComponent<KRO_LevelUi>();
    level->soundLoad = GetMenuSounds().click;
    level->soundSource = soundSource;
    return button;
}

GameObject* BuildLevelMap(GameObject* soundSource, KRO_NavigationController* navigation) {
    // As many stages as the app context counts (the level data's last level number).
    const int levelCount = std::max(GameSystem::Instance()->maxLevel, 0);
    const int chapterCount = (levelCount + LEVELS_PER_CHAPTER - 1) / LEVELS_PER_CHAPTER;
    // The strip holds one page more than the chapters: the last one shows the trophy.
    const float pages = static_cast<float>(chapterCount + 1);

    GameObject* canvas = Node("CanvasLevel", nullptr, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(canvas, BACKGROUND, platform::Image::Shape::Rect, false);

    GameObject* back = ButtonNode("BackButton", canvas, {-390, 850, 0}, {240, 130}, BACK, 48,
                                  FontRole::UnicodeKhmer, BUTTON_QUIET,
                                  [navigation] { navigation->HideLevelSelection(); });
    AddClickSound(back, soundSource);
    BoosterBadge(Booster::Hand, "HandBooster", canvas, {270, 850, 0}, 120, FontRole::UnicodeKhmer);
    BoosterBadge(Booster::IceTimer, "IceBooster", canvas, {430, 850, 0}, 120,
                 FontRole::UnicodeKhmer);
    LabelNode("Title", canvas, {0, 690, 0}, {900, 120}, CHOOSE_LEVEL, 64, FontRole::UnicodeKhmer,
              ACCENT);

    GameObject* viewport = Node("LevelScroll", canvas, {0, -120, 0}, {CANVAS_WIDTH, 1400});
    GameObject* strip = Node("Strip", viewport, {0, 0, 0}, {PAGE_WIDTH * pages, 1400});
    auto* scroll = viewport->AddComponent<platform::ScrollRect>();
    scroll->content = strip;
    scroll->minPosition = {-PAGE_WIDTH * (pages - 1), 0};
    scroll->maxPosition = {0, 0};
    scroll->wheelStep = 0;  // the strip turns whole pages on the wheel
    strip->AddComponent<ScrollViewControl>()->speedScroll = SNAP_SPEED;

    GameObject* firstLevel = nullptr;
    for (int c = 1; c <= chapterCount; ++c) {
        GameObject* page = Node("Page" + std::to_string(c), strip,
                                {PAGE_WIDTH * static_cast<float>(c - 1), 0, 0}, {PAGE_WIDTH, 1400});
        std::string title =
            std::string(CHAPTER) + " " + GameSystem::GetStringNumberAsUnicode(std::to_string(c));
        LabelNode("ChapterTitle", page, {0, 620, 0}, {900, 100}, title, 52, FontRole::UnicodeKhmer);
        GameObject* chapterObject =
            Node("Chapter" + std::to_string(c), page, {0, 0, 0}, {PAGE_WIDTH, 1400});
        auto* chapter = chapterObject->AddComponent<KRO_ChapterConroller>();
        chapter->childPerChapter = LEVELS_PER_CHAPTER;
        chapter->chapterIndex = c;
        const int first = LEVELS_PER_CHAPTER * (c - 1) + 1;
        const int count = std::min(LEVELS_PER_CHAPTER, levelCount - first + 1);
        for (int i = 0; i < count; ++i) {
            GameObject* button = LevelButton(chapterObject, i, soundSource);
            if (!firstLevel) firstLevel = button;
        }
        chapter->GiveNameToChildren();
    }

    // The last page: a trophy that lights up once the last level is reached.
    GameObject* trophyPage =
        Node("PageTrophy", strip, {PAGE_WIDTH * (pages - 1), 0, 0}, {PAGE_WIDTH, 1400});
    GameObject* dim = Node("TrophyLocked", trophyPage, {0, 100, 0}, {520, 520});
    AddImage(dim, {1, 1, 1, 0.2f}, platform::Image::Shape::Star, false);
    style::IconNode(dim, style::icon::TROPHY, {0, -10, 0}, 150, {1, 1, 1, 0.35f});
    GameObject* lit = Node("Trophy", trophyPage, {0, 100, 0}, {520, 520});
    AddImage(lit, ACCENT, platform::Image::Shape::Star, false);
    style::IconNode(lit, style::icon::TROPHY, {0, -10, 0}, 150, TEXT_DARK);
    lit->SetActive(false);
    auto* swap = trophyPage->AddComponent<KRO_ShowHideByStageMax>();
    swap->toHide = {dim};
    swap->toShow = {lit};

    canvas->AddComponent<Velunor::VLNSelectButton>()->selectedButton = firstLevel;
    canvas->SetActive(false);
    return canvas;
}

GameObject* BuildMainMenu(GameObject* soundSource, KRO_NavigationController* navigation) {
    GameObject* canvas = MenuScreen();
    style::KhmerDigits::On(canvas->FindChild("MedalLabel"));

    GameObject* play =
        ButtonNode("PlayButton", canvas, {0, 20, 0}, {520, 190}, PLAY, 80, FontRole::UnicodeKhmer,
                   BUTTON, [navigation] { navigation->ShowLevelSelection(); });
    AddClickSound(play, soundSource);
    SoundToggles(canvas, {0, -250, 0}, SOUND, MUSIC, FontRole::UnicodeKhmer, soundSource);
    BoosterBadge(Booster::Hand, "HandBooster", canvas, {-130, -500, 0}, 150,
                 FontRole::UnicodeKhmer);
    BoosterBadge(Booster::IceTimer, "IceBooster", canvas, {130, -500, 0}, 150,
                 FontRole::UnicodeKhmer);

    Leaderboard(canvas, soundSource, {LEADERBOARD, BACK, LOGIN, {"ឈ្មោះរបស់អ្នក", "យល់ព្រម", "បោះបង់"}},
                FontRole::UnicodeKhmer);

    canvas->AddComponent<Velunor::VLNSelectButton>()->selectedButton = play;
    return canvas;
}

}  // namespace

void BuildStartMenuScene(platform::Scene&) {
    GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    GameObject* sound = SoundObject();
    MusicObject();

    // The controller and the two canvases need each other. It is made first so that their button
    // callbacks can capture it, and the finished canvases are then stored in it.
    auto* navigation =
        GameObject::Create("NavigationController")->AddComponent<KRO_NavigationController>();
    navigation->soundLoad = GetMenuSounds().swoosh;
    navigation->soundSource = sound;
    navigation->CanvasMenu = BuildMainMenu(sound, navigation);
    navigation->CanvasLevel = BuildLevelMap(sound, navigation);
}
