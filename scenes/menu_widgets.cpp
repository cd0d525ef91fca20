/*
 * Builds the menus' shared parts out of plain nodes: a node gets a place and a size, then an
 * image, a label or a button is added, and larger pieces such as the toggles and booster badges
 * are put together from those. Sounds are synthesised once and shared by the buttons and the music
 * object. The sound and music objects and their toggles are tied together by matching tags and
 * preference keys, and later code finds child nodes by name, so these strings must stay in step.
 */
#include "scenes/menu_widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/picture.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/button.h"
#include "scenes/synth_clips.h"
#include "screens/progress_badges.h"
#include "screens/sound.h"

using platform::GameObject;

namespace menus {
namespace {

// Starts the music object's tune once it is sure to stay: a copy that VLNGlobalMusic removes
// still gets its Start before it goes.
class MenuTuneStarter : public platform::Component {
  public:
    void Start() override {
        if (gameObject()->isDestroyed()) return;
        auto* source = gameObject()->GetComponent<platform::AudioSource>();
        // A source that is already playing is left alone, so its tune does not jump back to the
        // beginning.
        if (source && !source->isPlaying()) source->Play();
    }
};

// Lets a sound or music toggle show plainly when it is off: the sound's icon turns to a muted
// speaker and the icon and caption fade, beside the dimmer button the toggle itself sets.
class ToggleLook : public platform::Component {
  public:
    // Set by SoundToggles right after the component is added; while it is null the look counts as
    // off.
    Velunor::Types::VLNToggleSound* toggle = nullptr;
    // Both icons are bare pointers that the component does not own, so their text must outlive it.
    const char* iconOn = "";
    const char* iconOff = "";
    // Reads the toggle's state on each update instead of listening for clicks, so the look follows
    // however the state was changed. A missing child is skipped.
    void Update() override {
        const bool on = toggle && toggle->currentState == toggle->volumeOn;
        const float alpha = on ? 1.0f : 0.4f;
        if (auto* icon = gameObject()->FindChild("Icon")) {
            auto* label = icon->GetComponent<platform::Label>();
            label->SetText(on ? iconOn : iconOff);
            // Just the alpha is written, so the label keeps the colour it was built with.
            label->color.a = alpha;
        }
        if (auto* caption = gameObject()->FindChild("Text"))
            caption->GetComponent<platform::Label>()->color.a = alpha;
    }
};

}  // namespace

// The clips are made on the first call and kept in a static, so later callers share them and pay
// nothing for the synthesis.
const MenuSounds& GetMenuSounds() {
    static const MenuSounds sounds = [] {
        MenuSounds s;
        s.click = SynthClip("Click", {{1320, 1320, 0.05f}}, SynthWave::Sine, 0.5f);
        s.swoosh = SynthClip("Swoosh", {{300, 900, 0.18f}}, SynthWave::Sine, 0.35f);
        // A pentatonic tune in C, four bars that loop.
        const float C = 523.25f, D = 587.33f, E = 659.25f, G = 783.99f, A = 880.0f, LOW_A = 440.0f,
                    LOW_G = 392.0f;
        // Length of one beat. Each line of notes below adds up to 8 beats, 2.4 seconds, so the
        // whole tune lasts 32 × 0.3 = 9.6 seconds; a line with another sum would upset the rhythm
        // of the loop.
        const float beat = 0.3f;
        std::vector<SynthNote> notes;
        for (auto [hz, beats] : std::vector<std::pair<float, float>>{
                 {C, 1},     {E, 1}, {G, 1}, {A, 1}, {G, 1}, {E, 1}, {D, 2},
                 {E, 1},     {G, 1}, {A, 1}, {G, 1}, {E, 1}, {D, 1}, {C, 2},
                 {LOW_A, 1}, {C, 1}, {D, 1}, {E, 1}, {D, 1}, {C, 1}, {LOW_G, 2},
                 {LOW_A, 1}, {C, 1}, {D, 1}, {E, 1}, {G, 1}, {E, 1}, {C, 2}})
            notes.push_back({hz, hz, beats * beat});
        s.tune = SynthClip("MenuTune", notes, SynthWave::Sine, 0.25f);
        return s;
    }();
    return sounds;
}

// Makes a 4 × 4 picture of a single colour, four bytes a pixel in the order red, green, blue,
// alpha.
std::shared_ptr<const platform::Picture> SolidPicture(platform::Color color) {
    auto picture = std::make_shared<platform::Picture>();
    picture->width = 4;
    picture->height = 4;
    // Clamping comes first because a value outside 0 to 1 would wrap when narrowed to a byte. For
    // example, 0.5 gives 127.5, which rounds to 128.
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(platform::Clamp01(v) * 255));
    };
    // The 16 passes must equal width × height, or the pixel data would not match the stated size.
    for (int i = 0; i < 16; ++i) {
        picture->rgba.push_back(byte(color.r));
        picture->rgba.push_back(byte(color.g));
        picture->rgba.push_back(byte(color.b));
        picture->rgba.push_back(byte(color.a));
    }
    return picture;
}

// The position is relative to the parent; the canvases pass a null parent to become root objects.
GameObject* Node(const std::string& name, GameObject* parent, platform::Vec3 at,
                 platform::Vec2 size) {
    GameObject* node = GameObject::Create(name, parent);
    node->transform().localPosition = at;
    node->transform().size = size;
    return node;
}

// Pictures that are mere decoration pass false for raycastTarget, so that they do not take the
// pointer from what they cover.
platform::Image* AddImage(GameObject* node, platform::Color color, platform::Image::Shape shape,
                          bool raycastTarget) {
    auto* image = node->AddComponent<platform::Image>();
    image->color = color;
    image->shape = shape;
    image->raycastTarget = raycastTarget;
    return image;
}

// Returns the node, not the label, so callers that fill the text later fetch the Label component
// from it.
GameObject* LabelNode(const std::string& name, GameObject* parent, platform::Vec3 at,
                      platform::Vec2 size, const std::string& text, float fontSize,
                      platform::FontRole font, platform::Color color) {
    GameObject* node = Node(name, parent, at, size);
    auto* label = node->AddComponent<platform::Label>();
    label->SetText(text);
    label->fontSize = fontSize;
    label->font = font;
    label->color = color;
    return node;
}

GameObject* ButtonNode(const std::string& name, GameObject* parent, platform::Vec3 at,
                       platform::Vec2 size, const std::string& text, float fontSize,
                       platform::FontRole font, platform::Color face,
                       std::function<void()> onClick) {
    GameObject* node = Node(name, parent, at, size);
    AddImage(node, face, platform::Image::Shape::RoundedRect);
    auto* button = node->AddComponent<platform::Button>();
    // An empty handler is not subscribed. SoundToggles passes none, because its handler needs a
    // component that is added to the finished button.
    if (onClick) button->onClick.Subscribe(std::move(onClick));
    // SoundToggles and ToggleLook look this child up as "Text", so renaming it breaks them. Its
    // colour is chosen to suit the face.
    LabelNode("Text", node, {0, 0, 0}, size, text, fontSize, font, style::TextOn(face));
    return node;
}

void AddClickSound(GameObject* button, GameObject* soundSource) {
    auto* play = button->AddComponent<Velunor::VLNPlaySound>();
    play->sound = GetMenuSounds().click;
    play->soundSource = soundSource;
}

GameObject* MenuScreen() {
    GameObject* canvas = Node("CanvasMenu", nullptr, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(canvas, BACKGROUND, platform::Image::Shape::Rect, false);
    LabelNode("Title", canvas, {0, 640, 0}, {900, 220}, "Velunor", 140, platform::FontRole::Ui,
              ACCENT);
    GameObject* stage =
        LabelNode("StageLabel", canvas, {0, 400, 0}, {600, 100}, "", 64, platform::FontRole::Ui);
    // The stage and medal labels start empty; the components added here are given them to write
    // into.
    canvas->AddComponent<KRO_Stage>()->txtNumStage = stage->GetComponent<platform::Label>();
    GameObject* medalIcon = Node("MedalIcon", canvas, {-70, 270, 0}, {90, 90});
    AddImage(medalIcon, ACCENT, platform::Image::Shape::Circle, false);
    style::IconNode(medalIcon, style::icon::MEDAL, {0, 0, 0}, 48, style::TextOn(ACCENT));
    GameObject* medal =
        LabelNode("MedalLabel", canvas, {60, 270, 0}, {200, 100}, "", 64, platform::FontRole::Ui);
    canvas->AddComponent<KRO_Medal>()->txtNumMedal = medal->GetComponent<platform::Label>();
    return canvas;
}

GameObject* SoundObject() {
    GameObject* sound = GameObject::Create("Sound");
    // SoundToggles gives its sound toggle this same tag, which is how the toggle is pointed at
    // this object.
    sound->SetTag("Sound");
    // At the stored volume from the start: a scene without the sound toggle (the loading
    // screen) stays as silent as the player left the game.
    sound->AddComponent<platform::AudioSource>()->SetVolume(StoredVolume("SoundVolume"));
    return sound;
}

float StoredVolume(const std::string& key) {
    // Full volume when the player has nothing stored under the key yet.
    return platform::PlayerPrefs::GetFloat(key, 1);
}

GameObject* MusicObject() {
    GameObject* music = GameObject::Create("Music");
    music->SetTag("Music");
    // First, so that a copy is marked for removal before anything else on it wakes.
    music->AddComponent<Velunor::VLNGlobalMusic>();
    auto* source = music->AddComponent<platform::AudioSource>();
    source->clip = GetMenuSounds().tune;
    source->loop = true;
    // The volume is set while the source is still silent; MenuTuneStarter begins the tune later,
    // so it starts at the stored level.
    source->SetVolume(StoredVolume("MusicVolume"));
    music->AddComponent<MenuTuneStarter>();
    return music;
}

void SoundToggles(GameObject* parent, platform::Vec3 at, const std::string& soundText,
                  const std::string& musicText, platform::FontRole font, GameObject* soundSource) {
    struct ToggleLayout {
        const char* name;
        // References to the caller's strings are enough here, since the table does not outlive the
        // call.
        const std::string& text;
        const char* tag;
        const char* key;
        float dx;
    };
    // The offsets centre the pair on `at`: with buttons 240 wide, the inner edges lie at -30 and
    // 30, leaving a gap of 60.
    const ToggleLayout toggles[] = {{"SoundToggle", soundText, "Sound", "SoundVolume", -150},
                                    {"MusicToggle", musicText, "Music", "MusicVolume", 150}};
    for (const ToggleLayout& layout : toggles) {
        GameObject* node = ButtonNode(layout.name, parent, {at.x + layout.dx, at.y, at.z},
                                      {240, 160}, layout.text, 44, font, BUTTON_QUIET);
        // Makes room for the icon: the button reaches from -80 to 80, the caption now fills -75 to
        // -15, and an icon of size 64 centred at 22 begins at -10.
        GameObject* caption = node->FindChild("Text");
        caption->transform().localPosition = {0, -45, 0};
        caption->transform().size = {230, 60};
        caption->GetComponent<platform::Label>()->fontSize = 36;
        // Comparing through std::string checks the characters; two plain pointers would compare
        // addresses.
        const bool sound = layout.tag == std::string("Sound");
        style::IconNode(node, sound ? style::icon::SOUND : style::icon::MUSIC, {0, 22, 0}, 64);
        auto* toggle = node->AddComponent<Velunor::Types::VLNToggleSound>();
        toggle->soundObjectTag = layout.tag;
        // The same key that SoundObject or MusicObject reads its starting volume from, so both
        // sides use one stored value.
        toggle->playerPref = layout.key;
        auto* look = node->AddComponent<ToggleLook>();
        look->toggle = toggle;
        look->iconOn = sound ? style::icon::SOUND : style::icon::MUSIC;
        // The music toggle has the same icon in both states and shows being off by fading.
        look->iconOff = sound ? style::icon::SOUND_OFF : style::icon::MUSIC;
        // The handler holds a bare pointer to the toggle, which sits on the same node as the
        // button.
        node->GetComponent<platform::Button>()->onClick.Subscribe(
            [toggle] { toggle->ToggleSound(); });
        AddClickSound(node, soundSource);
    }
}

// Any kind other than Hand gets the ice look and the ice component.
GameObject* BoosterBadge(Booster kind, const std::string& name, GameObject* parent,
                         platform::Vec3 at, float size, platform::FontRole counterFont) {
    GameObject* badge = Node(name, parent, at, {size, size});
    if (kind == Booster::Hand)
        AddImage(badge, ACCENT, platform::Image::Shape::Circle, false);
    else
        AddImage(badge, {0.55f, 0.85f, 1.0f, 1}, platform::Image::Shape::Star, false);
    style::IconNode(badge, kind == Booster::Hand ? style::icon::HAND : style::icon::ICE, {0, 0, 0},
                    size * 0.45f, TEXT_DARK);

    // The sign sits on the upper right corner and sticks out a little: at size 150 its centre is
    // at 57 and it is 67.5 wide, so it ends at 90.75, past the badge's edge at 75.
    const float corner = size * 0.38f, dot = size * 0.45f;
    GameObject* plus = Node("PlusSign", badge, {corner, corner, 0}, {dot, dot});
    AddImage(plus, {0.12f, 0.50f, 0.22f, 1}, platform::Image::Shape::Circle, false);
    LabelNode("Text", plus, {0, 0, 0}, {dot, dot}, "+", dot * 0.8f, platform::FontRole::Ui);
    GameObject* counter = Node("CounterSign", badge, {corner, corner, 0}, {dot, dot});
    AddImage(counter, {0.75f, 0.15f, 0.15f, 1}, platform::Image::Shape::Circle, false);
    GameObject* text =
        LabelNode("Text", counter, {0, 0, 0}, {dot, dot}, "", dot * 0.6f, counterFont);
    // Both signs share one spot, so the counter starts hidden to keep it from covering the plus.
    counter->SetActive(false);

    // Held as the common base type, so the wiring below serves both boosters.
    KRO_BoosterBadge* component = nullptr;
    if (kind == Booster::Hand)
        component = badge->AddComponent<KRO_ButtonHandBooster>();
    else
        component = badge->AddComponent<KRO_ButtonIceTimerBooster>();
    // These are filled in after the component is added, so code it runs while being added finds
    // them unset.
    component->plusSign = plus;
    component->counterSign = counter;
    component->counterText = text->GetComponent<platform::Label>();
    return badge;
}

}  // namespace menus
