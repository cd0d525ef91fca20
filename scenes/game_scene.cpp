#include "scenes/game_scene.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/game_system.h"
#include "platform/engine/game_object.h"
#include "platform/ui/animation.h"
#include "platform/ui/audio.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/motion.h"
#include "progress/shared_game_data.h"
#include "round/countdown.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "round/vln_words.h"
#include "scenes/menu_scenes.h"
#include "scenes/menu_widgets.h"
#include "scenes/round_look.h"
#include "scenes/style.h"
#include "scenes/synth_clips.h"
#include "screens/load_level.h"
#include "screens/progress_badges.h"
#include "screens/select_button.h"

#if __has_include("ads/ad_setup.h")
#include "ads/ad_setup.h"
#define VELUNOR_HAS_AD_SETUP 1
#endif

using platform::Color;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;
using Velunor::VLNGameController;

namespace {

// ---- look ---------------------------------------------------------------------------------------

// The palette is the game's style (scenes/style.h).
const Color BACKGROUND = style::BACKGROUND;
const Color PANEL_SHADE = style::PANEL_SHADE;
const Color CARD = style::CARD;
const Color TILE = style::TILE_EDGE;
const Color TILE_TEXT = style::TILE_TEXT;
const Color TEXT = style::TEXT;
const Color ACCENT = style::ACCENT;
const Color ICE = style::ICE;
const Color BUTTON = style::BUTTON;
const Color BUTTON_CLOSE = style::BUTTON_QUIET;

using platform::CANVAS_HEIGHT;
using platform::CANVAS_WIDTH;

// Six columns of 160-unit cells: twelve pieces (the longest Khmer words) take two rows, and the
// grid still fits the canvas width with a margin.
constexpr int GRID_COLUMNS = 6;
constexpr float CELL = 160;
constexpr float CELL_SPACING = 12;

// Clip lengths (seconds). The spawn clip is also how long new tiles stay untappable, and the
// correct clip how long a solved word stays on the board: both short enough not to eat into the
// countdown, long enough to be seen.
constexpr float CLIP_SPAWN = 0.3f;
constexpr float CLIP_SELECT = 0.6f;
constexpr float CLIP_IDLE = 0.2f;
constexpr float CLIP_CORRECT = 0.45f;
constexpr float ICE_EFFECT_SECONDS = 0.6f;

// How long the end-screen and pause-menu buttons wait before the scene changes: long enough for
// the click to sound and the press to show, short enough that the next round seems to follow
// the tap at once (a level button of the map waits 0.2 s).
constexpr float PANEL_LOAD_DELAY = 0.3f;

// The languages differ in fonts and texts only.
struct SceneTexts {
    bool khmer = false;
    platform::FontRole wordFont = platform::FontRole::Ui;  // tile pieces and end-screen messages
    platform::FontRole uiFont = platform::FontRole::Ui;    // interface texts of this scene
    const char* levelPrefix = "Level";
    const char* start = "TAP TO START";
    const char* paused = "PAUSED";
    const char* resume = "RESUME";
    const char* gameOver = "GAME OVER";
    const char* gameOverScore = "TIME IS UP";
    const char* victory = "STAGE CLEAR";
    const char* finished = "YOU HAVE FINISHED EVERY STAGE!";
    const char* endKeys = "Enter: play again    Esc: menu";
    const char* next = "NEXT";
    const char* replay = "REPLAY";
    const char* menu = "MENU";
    const char* watch = "WATCH";
    const char* close = "CLOSE";
    const char* offerIce = "Watch a video for 3 ice boosters?";
    const char* offerHand = "Watch a video for 3 hand boosters?";
    const char* offerGift = "Free gift: watch a video for 3 of each booster!";
    const char* hint = "HINT";
    const char* answer = "ANSWER";
    const char* handCaption = "HAND";
    const char* iceCaption = "ICE";
};

SceneTexts KhmerTexts() {
    SceneTexts t;
    t.khmer = true;
    t.wordFont = platform::FontRole::LegacyKhmer;
    t.uiFont = platform::FontRole::UnicodeKhmer;
    t.levelPrefix = "កម្រិត ";
    t.start = "ចុចដើម្បីចាប់ផ្ដើម";
    t.paused = "ផ្អាក";
    t.resume = "បន្ត";
    t.gameOver = "អស់ម៉ោង";
    t.gameOverScore = "";
    t.victory = "ជោគជ័យ";
    t.finished = "អ្នកបានបញ្ចប់គ្រប់កម្រិតហើយ!";
    t.next = "បន្ទាប់";
    t.replay = "លេងម្ដងទៀត";
    t.menu = "ម៉ឺនុយ";
    t.watch = "មើលវីដេអូ";
    t.close = "បិទ";
    t.hint = "ជំនួយ";
    t.endKeys = "Enter៖ លេងម្ដងទៀត    Esc៖ ម៉ឺនុយ";
    t.handCaption = "ដៃ";
    t.iceCaption = "ទឹកកក";
    t.offerIce = "មើលវីដេអូដើម្បីទទួលបានទឹកកក ៣";
    t.offerHand = "មើលវីដេអូដើម្បីទទួលបានដៃជំនួយ ៣";
    t.offerGift = "អំណោយ៖ មើលវីដេអូដើម្បីទទួលបានជំនួយទាំងពីរ ៣";
    return t;
}

// ---- small scene components ---------------------------------------------------------------------

// Removes its object a while after it appears (the ice effect cleans up after itself).
class TimedRemoval : public platform::Component {
  public:
    VELUNOR_CLONEABLE(TimedRemoval)
    float seconds = 1;
    void OnEnable() override {
        Invoke([this] { GameObject::Destroy(gameObject()); }, seconds);
    }
};

// Spreads the shown buttons of an end screen evenly around its centre line, so that the row
// stays centred when one of them is hidden (the last stage's victory offers no next one).
class CentredButtonRow : public platform::Component {
  public:
    std::vector<GameObject*> buttons;
    float step = 340;
    void LateUpdate() override {
        const auto shown = std::count_if(buttons.begin(), buttons.end(),
                                         [](GameObject* b) { return b->activeSelf(); });
        float x = -step * (static_cast<float>(shown) - 1) / 2;
        for (GameObject* b : buttons) {
            if (!b->activeSelf()) continue;
            b->transform().localPosition.x = x;
            x += step;
        }
    }
};

// Shows how many boosters of one kind the player has left, on the booster's button.
// Khmer games count in Khmer digits, as the menu's badges do.
class BoosterCountLabel : public platform::Component {
  public:
    bool hand = true;
    bool khmer = false;
    void Update() override {
        auto* label = gameObject()->GetComponent<platform::Label>();
        KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
        if (!label || !progress) return;
        int count = hand ? progress->HandBooster() : progress->IceTimerBooster();
        std::string text = count > 0 ? std::to_string(count) : std::string("+");
        if (khmer && count > 0) text = GameSystem::GetStringNumberAsUnicode(text);
        if (label->text() != text) label->SetText(text);
    }
};

// ---- builders -----------------------------------------------------------------------------------

GameObject* Node(const std::string& name, GameObject* parent, Vec3 at, Vec2 size) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform().localPosition = at;
    o->transform().size = size;
    return o;
}

platform::Image* AddImage(GameObject* o, Color color,
                          platform::Image::Shape shape = platform::Image::Shape::Rect,
                          bool raycast = true) {
    auto* image = o->AddComponent<platform::Image>();
    image->color = color;
    image->shape = shape;
    image->raycastTarget = raycast;
    return image;
}

platform::Label* AddLabel(GameObject* o, const std::string& text, float size,
                          platform::FontRole font, Color color = TEXT) {
    auto* label = o->AddComponent<platform::Label>();
    label->SetText(text);
    label->fontSize = size;
    label->font = font;
    label->color = color;
    return label;
}

GameObject* LabelNode(const std::string& name, GameObject* parent, Vec3 at, Vec2 size,
                      const std::string& text, float fontSize, platform::FontRole font,
                      Color color = TEXT) {
    GameObject* o = Node(name, parent, at, size);
    AddLabel(o, text, fontSize, font, color);
    return o;
}

GameObject* ButtonNode(const std::string& name, GameObject* parent, Vec3 at, Vec2 size,
                       const std::string& caption, platform::FontRole font, Color color,
                       std::function<void()> onClick) {
    GameObject* o = Node(name, parent, at, size);
    AddImage(o, color, platform::Image::Shape::RoundedRect);
    auto* button = o->AddComponent<platform::Button>();
    if (onClick) button->onClick.Subscribe(std::move(onClick));
    LabelNode("Label", o, {0, 0, 0}, size, caption, 44, font, style::TextOn(color));
    return o;
}

// A square button with an icon and, under it, a small caption.
GameObject* IconButton(const std::string& name, GameObject* parent, Vec3 at, float size,
                       const char* glyph, const std::string& caption, platform::FontRole font,
                       Color color, std::function<void()> onClick) {
    GameObject* o =
        ButtonNode(name, parent, at, {size, size}, caption, font, color, std::move(onClick));
    Color ink = style::TextOn(color);
    if (caption.empty()) {
        o->FindChild("Label")->SetActive(false);
        style::IconNode(o, glyph, {0, 0, 0}, size * 0.5f, ink);
        return o;
    }
    GameObject* label = o->FindChild("Label");
    label->transform().localPosition = {0, -size * 0.3f, 0};
    label->transform().size = {size * 0.92f, size * 0.3f};
    label->GetComponent<platform::Label>()->fontSize = size * 0.16f;
    style::IconNode(o, glyph, {0, size * 0.1f, 0}, size * 0.4f, ink);
    return o;
}

void AddClip(platform::Animation* animation, const char* name, float length,
             platform::AnimationClip::Tween tween, bool loop = false) {
    platform::AnimationClip clip;
    clip.name = name;
    clip.length = length;
    clip.tween = tween;
    clip.loop = loop;
    animation->AddClip(clip);
}

// A full-screen panel that takes every tap while it is shown.
GameObject* Panel(const std::string& name, GameObject* canvas, bool shown) {
    GameObject* panel = Node(name, canvas, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(panel, PANEL_SHADE);
    panel->SetActive(shown);
    return panel;
}

GameObject* VideoOfferPanel(const std::string& name, GameObject* canvas, const SceneTexts& t,
                            const char* offer, GameObject* soundSource, std::function<void()> watch,
                            std::function<void()> close) {
    GameObject* panel = Panel(name, canvas, false);
    GameObject* card = Node("Card", panel, {0, 0, 0}, {900, 620});
    AddImage(card, CARD, platform::Image::Shape::RoundedRect);
    LabelNode("Text", card, {0, 150, 0}, {820, 200}, offer, 48, t.uiFont);
    style::IconNode(card, style::icon::VIDEO, {0, -20, 0}, 96, style::ACCENT);
    menus::AddClickSound(ButtonNode("ButtonWatch", card, {-190, -170, 0}, {320, 130}, t.watch,
                                    t.uiFont, ACCENT, std::move(watch)),
                         soundSource);
    menus::AddClickSound(ButtonNode("ButtonClose", card, {190, -170, 0}, {320, 130}, t.close,
                                    t.uiFont, BUTTON_CLOSE, std::move(close)),
                         soundSource);
    return panel;
}

// A card under a panel's content, so the board does not show through behind its texts.
void PanelCard(GameObject* panel, float y, float height) {
    AddImage(Node("Card", panel, {0, y, 0}, {1040, height}), CARD,
             platform::Image::Shape::RoundedRect, false);
}

// A panel button that leaves the round through the scene loader, with the click sound. Once one
// of them is pressed the whole panel stops taking presses: a second tap on "next level" before
// the scene has changed would count the level on twice, and "resume" must not wake a round
// that is on its way out.
GameObject* LoaderButton(const std::string& name, GameObject* panel, Vec3 at, Vec2 size,
                         const std::string& caption, platform::FontRole font, Color color,
                         GameObject* soundSource, const std::string& levelName,
                         void (Velunor::VLNLoadLevel::*action)()) {
    GameObject* o = ButtonNode(name, panel, at, size, caption, font, color, nullptr);
    auto* loader = o->AddComponent<Velunor::VLNLoadLevel>();
    loader->loadDelay = PANEL_LOAD_DELAY;
    loader->levelName = levelName;
    o->GetComponent<platform::Button>()->onClick.Subscribe([loader, panel, action] {
        platform::SetButtonsInteractable(*panel, false);
        (loader->*action)();
    });
    menus::AddClickSound(o, soundSource);
    return o;
}

// ---- the round's parts --------------------------------------------------------------------------

// What the round is handed once the scene is built.
struct RoundParts {
    GameObject* starBurst = nullptr;
    GameObject* board = nullptr;
    GameObject* gift = nullptr;
    GameObject* iceEffect = nullptr;
    GameObject* startCanvas = nullptr;
    GameObject* pauseCanvas = nullptr;
    GameObject* gameOverCanvas = nullptr;
    GameObject* victoryCanvas = nullptr;
    GameObject* iceOffer = nullptr;
    GameObject* handOffer = nullptr;
    GameObject* giftOffer = nullptr;
};

// The object whose audio source plays every sound of the round.
GameObject* BuildSoundSource() {
    GameObject* sound = GameObject::Create("Sound");
    sound->SetTag("Sound");
    sound->AddComponent<platform::AudioSource>()->SetVolume(menus::StoredVolume("SoundVolume"));
    return sound;
}

VLNGameController* BuildController() {
    GameObject* controllerObject = GameObject::Create("GameController");
    controllerObject->SetTag("GameController");
    auto* controller = controllerObject->AddComponent<VLNGameController>();
    // The word source copies the context's set whenever its own list is not empty.
    controllerObject->AddComponent<Velunor::VLNWords>()->words = {"stage"};
    return controller;
}

// Behind the board.
GameObject* BuildStarBurst(GameObject* canvas) {
    GameObject* starBurst = Node("StarBurst", canvas, {0, 140, 0}, {980, 980});
    AddImage(starBurst, style::BACKGROUND_GLOW, platform::Image::Shape::Star, false);
    return starBurst;
}

// Stage, word number, medals, pause.
void BuildTopBar(GameObject* canvas, const SceneTexts& t, VLNGameController* controller,
                 GameObject* sound) {
    LabelNode("LevelText", canvas, {-390, 860, 0}, {280, 140}, t.levelPrefix, 44, t.uiFont);
    GameObject* scoreText =
        LabelNode("ScoreText", canvas, {0, 860, 0}, {240, 140}, "1", 72, platform::FontRole::Ui);
    AddClip(scoreText->AddComponent<platform::Animation>(), "ScorePop", 0.3f,
            platform::AnimationClip::Tween::Pop);
    GameObject* medal = Node("MedalIcon", canvas, {290, 860, 0}, {110, 110});
    AddImage(medal, ACCENT, platform::Image::Shape::Circle, false);
    GameObject* medals = LabelNode("Text", medal, {0, 0, 0}, {110, 110}, "0", 44,
                                   platform::FontRole::Ui, style::TextOn(ACCENT));
    // The round writes both numbers in ASCII digits; a Khmer player reads Khmer ones.
    if (t.khmer) {
        style::KhmerDigits::On(scoreText);
        style::KhmerDigits::On(medals);
    }
    // Like the pause key: nothing to pause once the round has ended.
    GameObject* pause = IconButton("ButtonPause", canvas, {450, 860, 0}, 110, style::icon::PAUSE,
                                   "", platform::FontRole::Ui, BUTTON_CLOSE, [controller] {
                                       if (!controller->isGameOver) controller->Pause(true);
                                   });
    menus::AddClickSound(pause, sound);
}

// The countdown's ring and number, the ice cover over them and the bonus a round level adds.
// The digits lie over the ice cover, so a frozen countdown still shows its time.
void BuildCountdown(GameObject* canvas, const SceneTexts& t, VLNGameController* controller,
                    GameObject* sound) {
    GameObject* timer = Node("TimerIcon", canvas, {0, 620, 0}, {250, 250});
    AddImage(timer, CARD, platform::Image::Shape::Circle, false);
    AddClip(timer->AddComponent<platform::Animation>(), "TimerShake", 0.5f,
            platform::AnimationClip::Tween::Shake);
    GameObject* bar = Node("Bar", timer, {0, 0, 0}, {250, 250});
    auto* ring = AddImage(bar, ACCENT, platform::Image::Shape::Ring, false);
    GameObject* ice = Node("ImageIceCover", timer, {0, 0, 0}, {270, 270});
    AddImage(ice, ICE, platform::Image::Shape::Circle, false);
    GameObject* digits =
        LabelNode("Text", timer, {0, 0, 0}, {200, 120}, "0", 80, platform::FontRole::Ui);
    auto* look = timer->AddComponent<round_look::CountdownLook>();
    look->controller = controller;
    look->ring = ring;
    look->digits = digits->GetComponent<platform::Label>();
    look->ice = ice;
    look->sound = sound->GetComponent<platform::AudioSource>();
    GameObject* bonus =
        LabelNode("TimeBonusText", canvas, {210, 700, 0}, {200, 100}, "+0", 60,
                  t.khmer ? platform::FontRole::UnicodeKhmer : platform::FontRole::Ui, ACCENT);
    AddClip(bonus->AddComponent<platform::Animation>(), "BonusPop", 0.8f,
            platform::AnimationClip::Tween::Pop);
}

// The gift offer sits next to the countdown, where the player looks.
GameObject* BuildGiftButton(GameObject* canvas, VLNGameController* controller, GameObject* sound) {
    GameObject* gift = IconButton("ButtonGift", canvas, {330, 560, 0}, 150, style::icon::GIFT, "",
                                  platform::FontRole::Ui, ACCENT,
                                  [controller] { controller->ShowVideoCanvasForGift(); });
    menus::AddClickSound(gift, sound);
    gift->SetActive(false);
    return gift;
}

// The tile every tile of the board is cloned from: its edge, its raised face, its clips and its
// text, and the hand a reveal shows on it.
void BuildTileTemplate(GameObject* grid, const SceneTexts& t, VLNGameController* controller) {
    GameObject* letter = Node("Letter", grid, {0, 0, 0}, {CELL, CELL});
    AddImage(letter, TILE, platform::Image::Shape::RoundedRect);
    // Raised: the tile's own image is its edge, the face sits a little above it.
    GameObject* face = Node("Face", letter, {0, 5, 0}, {CELL - 8, CELL - 14});
    letter->AddComponent<style::TileLook>()->face =
        AddImage(face, style::TILE_FACE, platform::Image::Shape::RoundedRect, false);
    // Untappable until the spawn clip has played; the round enables each tile after it.
    auto* tileButton = letter->AddComponent<platform::Button>();
    tileButton->interactable = false;
    tileButton->AddPersistentListener(
        [controller](GameObject& self) { controller->SelectLetter(&self); });
    auto* animation = letter->AddComponent<platform::Animation>();
    AddClip(animation, "LetterIdle", CLIP_IDLE, platform::AnimationClip::Tween::None);
    AddClip(animation, "LetterSelect", CLIP_SELECT, platform::AnimationClip::Tween::Pulse, true);
    // A solved word's tiles pop, unless motion is kept down; the clip keeps its length, which
    // is how long the solved word stays on the board.
    AddClip(animation, "LetterCorrect", CLIP_CORRECT,
            platform::ReducedMotion() ? platform::AnimationClip::Tween::None
                                      : platform::AnimationClip::Tween::Pop);
    AddClip(animation, "LetterSpawn", CLIP_SPAWN, platform::AnimationClip::Tween::Pop);
    animation->playOnEnable = "LetterSpawn";
    auto* tileLetter = letter->AddComponent<KRO_Letter>();
    // Every tile's text on one baseline: the line box of the face, not the ink, fills the tile.
    LabelNode("Text", letter, {0, 5, 0}, {CELL - 8, CELL - 14}, "",
              style::FontSizeForLine(CELL - 14, t.wordFont, t.khmer ? 84 : 76), t.wordFont,
              TILE_TEXT);
    // A pointing finger on a small blue disc: it reads on every face a tile can have.
    GameObject* hand = Node("Hand", letter, {45, -45, 0}, {70, 70});
    tileLetter->imageHand = AddImage(hand, BUTTON, platform::Image::Shape::Circle, false);
    style::IconNode(hand, style::icon::HAND, {0, 0, 0}, 40, style::TextOn(BUTTON));
    hand->SetActive(false);
}

// The grid of tiles with its tile template, and the keyboard's cursor over it.
GameObject* BuildBoard(GameObject* canvas, const SceneTexts& t, VLNGameController* controller) {
    GameObject* grid = Node("LettersGrid", canvas, {0, 140, 0},
                            {GRID_COLUMNS * CELL + (GRID_COLUMNS - 1) * CELL_SPACING, 520});
    auto* layout = grid->AddComponent<platform::GridLayout>();
    layout->columns = GRID_COLUMNS;
    layout->cellSize = {CELL, CELL};
    layout->spacing = {CELL_SPACING, CELL_SPACING};
    BuildTileTemplate(grid, t, controller);

    GameObject* cursor = Node("Cursor", canvas, {0, 140, 0}, {CELL + 24, CELL + 24});
    AddImage(cursor, ACCENT, platform::Image::Shape::Ring, false);
    return grid;
}

// The English game shows each word's definition; no Khmer word carries a text hint.
void BuildHints(GameObject* canvas, const SceneTexts& t) {
    if (!t.khmer)
        LabelNode("TextHint", canvas, {0, -330, 0}, {1000, 220}, "", 46, platform::FontRole::Ui);
    GameObject* imageHint = Node("ImageHint", canvas, {0, -330, 0}, {420, 300});
    AddImage(imageHint, {1, 1, 1, 1}, platform::Image::Shape::RoundedRect, false);
}

// A booster button's badge with the count of that booster left.
void BoosterCountBadge(GameObject* button, bool hand, const SceneTexts& t) {
    GameObject* badge = Node("CountBadge", button, {85, 85, 0}, {76, 76});
    AddImage(badge, ACCENT, platform::Image::Shape::Circle, false);
    auto* count = LabelNode("Count", badge, {0, 0, 0}, {70, 70}, "", 36,
                            t.khmer ? platform::FontRole::UnicodeKhmer : platform::FontRole::Ui,
                            style::TextOn(ACCENT))
                      ->AddComponent<BoosterCountLabel>();
    count->hand = hand;
    count->khmer = t.khmer;
}

// The boosters and the hints along the bottom; the round binds their clicks by name.
void BuildHelpButtons(GameObject* canvas, const SceneTexts& t) {
    const float row = -700;
    const float step = t.khmer ? 300 : 260;
    const float left = t.khmer ? -step : -1.5f * step;
    GameObject* joker = IconButton("ButtonJoker", canvas, {left, row, 0}, 220, style::icon::HAND,
                                   t.handCaption, t.uiFont, BUTTON, nullptr);
    BoosterCountBadge(joker, true, t);
    GameObject* freeze = IconButton("ButtonPauseTimer", canvas, {left + step, row, 0}, 220,
                                    style::icon::ICE, t.iceCaption, t.uiFont, BUTTON, nullptr);
    BoosterCountBadge(freeze, false, t);
    IconButton("ButtonHint", canvas, {left + 2 * step, row, 0}, 220, style::icon::HINT, t.hint,
               t.uiFont, BUTTON, nullptr);
    if (!t.khmer)
        IconButton("ButtonAnswer", canvas, {left + 3 * step, row, 0}, 220, style::icon::ANSWER,
                   t.answer, t.uiFont, BUTTON, nullptr);
}

// The ice effect, cloned where the countdown is when a freeze ends.
GameObject* BuildIceEffect(GameObject* canvas) {
    GameObject* iceEffect = Node("IceExplosion", canvas, {0, 620, 0}, {420, 420});
    AddImage(iceEffect, ICE, platform::Image::Shape::Star, false);
    auto* burst = iceEffect->AddComponent<platform::Animation>();
    AddClip(burst, "IceBurst", ICE_EFFECT_SECONDS, platform::AnimationClip::Tween::Pop);
    burst->playOnEnable = "IceBurst";
    iceEffect->AddComponent<TimedRemoval>()->seconds = ICE_EFFECT_SECONDS;
    iceEffect->SetActive(false);
    return iceEffect;
}

// ---- the panels, drawn over everything
// ------------------------------------------------------------

const Vec2 PANEL_BUTTON{300, 150};

std::string MenuScene(const SceneTexts& t) {
    return t.khmer ? START_MENU_SCENE_KM : START_MENU_SCENE_EN;
}

GameObject* BuildStartPanel(GameObject* canvas, const SceneTexts& t, VLNGameController* controller,
                            GameObject* sound) {
    GameObject* startCanvas = Panel("StartCanvas", canvas, true);
    PanelCard(startCanvas, 50, 700);
    LabelNode("Title", startCanvas, {0, 200, 0}, {900, 200}, t.start, 64, t.uiFont);
    GameObject* start = IconButton("ButtonStart", startCanvas, {0, -100, 0}, 200, style::icon::PLAY,
                                   "", platform::FontRole::Ui, ACCENT, [controller, startCanvas] {
                                       startCanvas->SetActive(false);
                                       controller->Unpause();
                                   });
    menus::AddClickSound(start, sound);
    // Enter starts the round: the panel's one button has the keys from the first frame.
    auto* select = startCanvas->AddComponent<Velunor::VLNSelectButton>();
    select->selectedButton = start;
    select->forceSelect = true;
    return startCanvas;
}

GameObject* BuildPauseMenu(GameObject* canvas, const SceneTexts& t, VLNGameController* controller,
                           GameObject* sound) {
    GameObject* pauseCanvas = Panel("PauseCanvas", canvas, false);
    PanelCard(pauseCanvas, -40, 820);
    LabelNode("Title", pauseCanvas, {0, 200, 0}, {900, 200}, t.paused, 72, t.uiFont);
    GameObject* resume = ButtonNode("ButtonResume", pauseCanvas, {0, -100, 0}, {420, 160}, t.resume,
                                    t.uiFont, ACCENT, [controller] { controller->Unpause(); });
    menus::AddClickSound(resume, sound);
    LoaderButton("ButtonReplay", pauseCanvas, {-170, -330, 0}, PANEL_BUTTON, t.replay, t.uiFont,
                 BUTTON, sound, "", &Velunor::VLNLoadLevel::RestartLevel);
    LoaderButton("ButtonMenu", pauseCanvas, {170, -330, 0}, PANEL_BUTTON, t.menu, t.uiFont,
                 BUTTON_CLOSE, sound, MenuScene(t), &Velunor::VLNLoadLevel::LoadLevel);
    // Enter on the pause menu resumes (the round's own keys sleep with its object).
    pauseCanvas->AddComponent<Velunor::VLNSelectButton>()->selectedButton = resume;
    return pauseCanvas;
}

GameObject* BuildGameOverScreen(GameObject* canvas, const SceneTexts& t, GameObject* sound) {
    GameObject* gameOverCanvas = Panel("GameOverCanvas", canvas, false);
    PanelCard(gameOverCanvas, -40, 940);
    LabelNode("Title", gameOverCanvas, {0, 300, 0}, {900, 200}, t.gameOver, 80, t.uiFont);
    GameObject* scoreTexts = Node("ScoreTexts", gameOverCanvas, {0, 60, 0}, {900, 200});
    LabelNode("TextScore", scoreTexts, {0, 0, 0}, {900, 200}, t.gameOverScore, 64, t.wordFont,
              ACCENT);
    LoaderButton("ButtonMenu", gameOverCanvas, {-200, -180, 0}, PANEL_BUTTON, t.menu, t.uiFont,
                 BUTTON_CLOSE, sound, MenuScene(t), &Velunor::VLNLoadLevel::LoadLevel);
    GameObject* gameOverReplay =
        LoaderButton("ButtonReplay", gameOverCanvas, {200, -180, 0}, PANEL_BUTTON, t.replay,
                     t.uiFont, ACCENT, sound, "", &Velunor::VLNLoadLevel::RestartLevel);
    LabelNode("Keys", gameOverCanvas, {0, -420, 0}, {900, 100}, t.endKeys, 36, t.uiFont);
    // The selection sits where the round's confirm key acts anyway: on "play again".
    gameOverCanvas->AddComponent<Velunor::VLNSelectButton>()->selectedButton = gameOverReplay;
    return gameOverCanvas;
}

GameObject* BuildVictoryScreen(GameObject* canvas, const SceneTexts& t, GameObject* sound) {
    GameObject* victoryCanvas = Panel("VictoryCanvas", canvas, false);
    PanelCard(victoryCanvas, -40, 940);
    LabelNode("Title", victoryCanvas, {0, 300, 0}, {900, 200}, t.victory, 80, t.uiFont);
    LabelNode("TextScore", victoryCanvas, {0, 60, 0}, {1000, 200}, "", t.khmer ? 60 : 44,
              t.wordFont, ACCENT);
    GameObject* victoryMenu =
        LoaderButton("ButtonMenu", victoryCanvas, {-340, -180, 0}, PANEL_BUTTON, t.menu, t.uiFont,
                     BUTTON_CLOSE, sound, MenuScene(t), &Velunor::VLNLoadLevel::LoadLevel);
    GameObject* victoryReplay =
        LoaderButton("ButtonReplay", victoryCanvas, {0, -180, 0}, PANEL_BUTTON, t.replay, t.uiFont,
                     ACCENT, sound, "", &Velunor::VLNLoadLevel::RestartLevel);
    GameObject* next =
        LoaderButton("ButtonNext", victoryCanvas, {340, -180, 0}, PANEL_BUTTON, t.next, t.uiFont,
                     BUTTON, sound, "", &Velunor::VLNLoadLevel::NextLevel);
    LabelNode("Keys", victoryCanvas, {0, -420, 0}, {900, 100}, t.endKeys, 36, t.uiFont);
    // The last stage's victory ends the language: the screen says so (and offers no next one).
    GameObject* finished =
        LabelNode("TextFinished", victoryCanvas, {0, -30, 0}, {1000, 80}, t.finished, 40, t.uiFont);
    finished->SetActive(false);
    victoryCanvas->AddComponent<KRO_ShowHideByStageMax>()->toShow = {finished};
    auto* victorySelect = victoryCanvas->AddComponent<Velunor::VLNSelectButton>();
    // As on the game-over screen; the gold face marks what Enter presses.
    victorySelect->selectedButton = victoryReplay;
    victorySelect->buttonNext = next;  // hidden once the last level is won
    victoryCanvas->AddComponent<CentredButtonRow>()->buttons = {victoryMenu, victoryReplay, next};
    return victoryCanvas;
}

void BuildVideoOffers(GameObject* canvas, const SceneTexts& t, VLNGameController* controller,
                      GameObject* sound, RoundParts& parts) {
    parts.iceOffer = VideoOfferPanel(
        "CanvasVideoTimerBooster", canvas, t, t.offerIce, sound,
        [controller] { controller->PlayVideoFroIceTimerBooster(); },
        [controller] { controller->HideVideoCanvasForIceTimerBooster(); });
    parts.handOffer = VideoOfferPanel(
        "CanvasVideoHandBooster", canvas, t, t.offerHand, sound,
        [controller] { controller->PlayVideoForHandBooster(); },
        [controller] { controller->HideVideoCanvasForHandBooster(); });
    parts.giftOffer = VideoOfferPanel(
        "CanvasVideoGiftBooster", canvas, t, t.offerGift, sound,
        [controller] { controller->PlayVideoForGift(); },
        [controller] { controller->HideVideoCanvasForGift(); });
}

// Over everything: the stars of a solved word or a won stage.
void BuildCelebration(GameObject* canvas, const RoundParts& parts) {
    constexpr int STARS = 10;
    GameObject* burst = Node("Celebration", canvas, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    for (int i = 0; i < STARS; ++i) {
        const float size = i % 2 ? 56.0f : 84.0f;
        AddImage(Node("Star" + std::to_string(i + 1), burst, {0, 0, 0}, {size, size}),
                 i % 3 ? ACCENT : TEXT, platform::Image::Shape::Star, false);
    }
    burst->SetActive(false);
    auto* celebration = canvas->AddComponent<round_look::Celebration>();
    celebration->grid = parts.board;
    celebration->victory = parts.victoryCanvas;
    celebration->burst = burst;
}

// ---- the round's settings
// -------------------------------------------------------------------------

void ConfigureRound(VLNGameController& controller, const RoundParts& parts, const SceneTexts& t) {
    const RoundSounds& sounds = GetRoundSounds();
    controller.starBurst = parts.starBurst;
    controller.videoGiftButton = parts.gift;
    controller.iceExplostionPrefabs = parts.iceEffect;
    controller.levelNamePrefix = t.levelPrefix;
    // English stages are played shortest first against a fixed countdown. The Khmer countdown
    // is worked out from the first word, so Khmer stages are shuffled: played shortest first,
    // a stage that opens with a two-letter word before eight- and nine-letter ones (levels 14
    // and 20) would get 10 s for all ten words and could never be won.
    controller.randomizeList = t.khmer;
    controller.startCanvas = parts.startCanvas;
    controller.pauseCanvas = parts.pauseCanvas;
    controller.gameOverCanvas = parts.gameOverCanvas;
    controller.victoryCanvas = parts.victoryCanvas;
    controller.canvasVideoTimerBooster = parts.iceOffer;
    controller.canvasVideoHandBooster = parts.handOffer;
    controller.canvasVideoGiftBooster = parts.giftOffer;
    controller.mainMenuLevelName = MenuScene(t);
    controller.soundSelect = sounds.select;
    controller.soundCorrect = sounds.correct;
    controller.soundSwap = sounds.swap;
    controller.soundTimeUp = sounds.timeUp;
    controller.soundLevelUp = sounds.levelUp;
    controller.soundGameOver = sounds.gameOver;
    controller.soundVictory = sounds.victory;
    controller.soundIceBreak = sounds.iceBreak;
    if (!t.khmer) {
        controller.time = Velunor::countdown::EnglishRoundSeconds();
        // The definition is on screen for every word without the player asking for it, so it
        // costs no points.
        controller.showHintAtStart = true;
        controller.hintBonusLoss = 1;
    }
}

// The scene, in drawing order: the board's background and top bar, the countdown, the board,
// the hints and help buttons, then the panels over everything.
void BuildRound(const SceneTexts& t) {
    GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    GameObject* sound = BuildSoundSource();
#ifdef VELUNOR_HAS_AD_SETUP
    BuildAdManagerObject();
#endif
    VLNGameController* controller = BuildController();

    GameObject* canvas = Node("Canvas", nullptr, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(canvas, BACKGROUND, platform::Image::Shape::Rect, false);

    RoundParts parts;
    parts.starBurst = BuildStarBurst(canvas);
    BuildTopBar(canvas, t, controller, sound);
    BuildCountdown(canvas, t, controller, sound);
    parts.gift = BuildGiftButton(canvas, controller, sound);
    parts.board = BuildBoard(canvas, t, controller);
    BuildHints(canvas, t);
    BuildHelpButtons(canvas, t);
    parts.iceEffect = BuildIceEffect(canvas);

    parts.startCanvas = BuildStartPanel(canvas, t, controller, sound);
    parts.pauseCanvas = BuildPauseMenu(canvas, t, controller, sound);
    parts.gameOverCanvas = BuildGameOverScreen(canvas, t, sound);
    parts.victoryCanvas = BuildVictoryScreen(canvas, t, sound);
    BuildVideoOffers(canvas, t, controller, sound, parts);
    BuildCelebration(canvas, parts);

    ConfigureRound(*controller, parts, t);
}

}  // namespace

void BuildGameScene(platform::Scene&) {
    BuildRound(KhmerTexts());
}

void BuildGameSceneEn(platform::Scene&) {
    BuildRound(SceneTexts{});
}
