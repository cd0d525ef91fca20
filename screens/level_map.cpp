/*
 * Drives level buttons from the numbers in their labels. KRO_LevelUi compares its number with the
 * highest unlocked level in Start and again on each enable, and sets press state, star and fade
 * from the result. A press puts the level's words and number into the shared GameSystem, then
 * loads the game scene after a short delay, so the label is both display and data.
 * KRO_ChapterConroller writes those labels, numbering a chapter's children in order.
 */
#include "screens/level_map.h"

#include <charconv>
#include <string>

#include "core/game_system.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"

// ---- KRO_LevelUi ----------------------------------------------------------------------------

void KRO_LevelUi::Start() {
    if (platform::GameObject* text = gameObject()->FindChild("Text"))
        levelText = text->GetComponent<platform::Label>();
    if (platform::GameObject* star = gameObject()->FindChild("StarImage"))
        starImage = star->GetComponent<platform::Image>();
    // Called for its effect: making the context also makes the progress store, which
    // CheckLevelStatus reads below.
    GameSystem::Instance();
    if (auto* button = gameObject()->GetComponent<platform::Button>()) {
        button->onClick.Subscribe([this] {
            SelectButtonLevel();
            if (!soundSource || !soundLoad) return;
            if (auto* source = soundSource->GetComponent<platform::AudioSource>())
                source->PlayOneShot(soundLoad);
        });
    }
    CheckLevelStatus();
}

// Showing the map again re-reads the progress (a round may have unlocked a level).
void KRO_LevelUi::OnEnable() {
    CheckLevelStatus();
}

// A clone must point at its own label and star, so a scene pointer added to this class needs a
// line here too.
void KRO_LevelUi::RemapReferences(const platform::CloneMap& map) {
    map.Remap(levelText);
    map.Remap(starImage);
    map.Remap(soundSource);
}

std::optional<int> KRO_LevelUi::LevelNumber() const {
    if (!levelText) return std::nullopt;
    const std::string& text = levelText->text();
    std::size_t first = text.find_first_not_of(" \t\r\n");
    std::size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a minus sign but no plus, so a leading plus is skipped by hand. " +12 "
    // gives 12, while "12a" or a number too big for int gives nullopt.
    if (*begin == '+') ++begin;
    int value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

void KRO_LevelUi::CheckLevelStatus() {
    if (!levelText) return;
    std::optional<int> n = LevelNumber();
    if (!n) {
        platform::Debug::Log("KRO_LevelUi: " + gameObject()->Path() +
                             " has no level number in its label (\"" + levelText->text() + "\")");
        return;
    }
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    int unlocked = progress ? progress->levelUnlockIndex : 1;
    // With level 5 unlocked, 4 is open with a star, 5 is open without one and 6 is locked. With no
    // progress store, level 1 counts as the unlocked one.
    if (*n == unlocked)
        Unlock();
    else if (*n < unlocked)
        Active();
    else
        InActive();
}

void KRO_LevelUi::Apply(bool pressable, bool star, platform::Color color) {
    if (auto* button = gameObject()->GetComponent<platform::Button>())
        button->interactable = pressable;
    if (starImage) starImage->gameObject()->SetActive(star);
    if (auto* image = gameObject()->GetComponent<platform::Image>()) image->color = color;
    if (levelText) levelText->color = color;
}

void KRO_LevelUi::Unlock() {
    Apply(true, false, OPEN_COLOR);
}
void KRO_LevelUi::Active() {
    Apply(true, true, OPEN_COLOR);
}
void KRO_LevelUi::InActive() {
    Apply(false, false, LOCKED_COLOR);
}

void KRO_LevelUi::SelectButtonLevel() {
    std::optional<int> n = LevelNumber();
    if (!n) {
        platform::Debug::Log("KRO_LevelUi: " + gameObject()->Path() +
                             " cannot open a level without a number");
        return;
    }
    GameSystem* context = GameSystem::Instance();
    // The word loader gets the label's text, not the parsed number; the parse above has made sure
    // it is a whole number.
    context->LoadAndGenerateWord(levelText->text());
    context->currentLevel = *n;
    LoadLevel();
}

void KRO_LevelUi::LoadLevel() {
    platform::Time::SetTimeScale(1);
    Invoke([this] { ExecuteLoadLevel(); }, LOAD_DELAY);
}

void KRO_LevelUi::ExecuteLoadLevel() {
    platform::SceneManager::LoadScene("CS_Game");
}

// ---- KRO_ChapterConroller -------------------------------------------------------------------

void KRO_ChapterConroller::GiveNameToChildren() {
    int i = 0;
    for (platform::GameObject* child : gameObject()->Children()) {
        // Chapter 3 with 18 per chapter starts at 18 * 2 + 0 + 1 = 37. A child without a label
        // still uses up a number.
        int number = childPerChapter * (chapterIndex - 1) + i + 1;
        ++i;
        if (platform::GameObject* text = child->FindChild("Text"))
            if (auto* label = text->GetComponent<platform::Label>())
                label->SetText(std::to_string(number));
        child->SetName("Level" + std::to_string(number));
    }
}
