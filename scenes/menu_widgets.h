#pragma once
// Building blocks shared by the menu scenes: nodes, pictures, labels, buttons, the sound and
// music objects, the sound toggles, booster badges and the menus' synthesized sounds.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/audio.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "scenes/style.h"

namespace menus {

using platform::CANVAS_HEIGHT;
using platform::CANVAS_WIDTH;

// The palette is the game's style (scenes/style.h).
inline constexpr platform::Color BACKGROUND = style::BACKGROUND;
inline constexpr platform::Color CARD = style::CARD;
inline constexpr platform::Color ACCENT = style::ACCENT;
inline constexpr platform::Color BUTTON = style::BUTTON;
inline constexpr platform::Color BUTTON_QUIET = style::BUTTON_QUIET;
inline constexpr platform::Color TEXT = style::TEXT;
inline constexpr platform::Color TEXT_DARK = style::TEXT_DARK;

struct MenuSounds {
    platform::AudioClipRef click;   // every button
    platform::AudioClipRef swoosh;  // the menu switching screens
    platform::AudioClipRef tune;    // the looping background music
};
// Made once per run.
const MenuSounds& GetMenuSounds();

platform::GameObject* Node(const std::string& name, platform::GameObject* parent, platform::Vec3 at,
                           platform::Vec2 size);
platform::Image* AddImage(platform::GameObject* node, platform::Color color,
                          platform::Image::Shape shape = platform::Image::Shape::Rect,
                          bool raycastTarget = true);
platform::GameObject* LabelNode(const std::string& name, platform::GameObject* parent,
                                platform::Vec3 at, platform::Vec2 size, const std::string& text,
                                float fontSize, platform::FontRole font,
                                platform::Color color = TEXT);
// A rounded button with its label in a child "Text"; `onClick` (when given) runs on a press.
platform::GameObject* ButtonNode(const std::string& name, platform::GameObject* parent,
                                 platform::Vec3 at, platform::Vec2 size, const std::string& text,
                                 float fontSize, platform::FontRole font, platform::Color face,
                                 std::function<void()> onClick = {});
// The click sound on a press of the button.
void AddClickSound(platform::GameObject* button, platform::GameObject* soundSource);

// The scene's sound-effect source, tagged "Sound".
platform::GameObject* SoundObject();
// The volume a sound toggle stored under `key` (1 when none was stored).
float StoredVolume(const std::string& key);
// The background music, tagged "Music": kept for the run by VLNGlobalMusic, started once.
platform::GameObject* MusicObject();
// Two toggles: sound effects (key "SoundVolume") and music (key "MusicVolume").
void SoundToggles(platform::GameObject* parent, platform::Vec3 at, const std::string& soundText,
                  const std::string& musicText, platform::FontRole font,
                  platform::GameObject* soundSource);

// A booster badge: an icon with a plus sign for none left and a counter for the count.
enum class Booster { Hand, IceTimer };
platform::GameObject* BoosterBadge(Booster kind, const std::string& name,
                                   platform::GameObject* parent, platform::Vec3 at, float size,
                                   platform::FontRole counterFont);

// A start menu's screen: full-canvas background, the title, and the stage and medal labels.
platform::GameObject* MenuScreen();

// A small picture in one colour; a tinted image keeps it readable under a white label.
std::shared_ptr<const platform::Picture> SolidPicture(platform::Color color);

}  // namespace menus
