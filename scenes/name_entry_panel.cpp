#include "scenes/name_entry_panel.h"

#include "core/game_system.h"
#include "online/facebook_service.h"
#include "platform/engine/input.h"
#include "platform/text/utf8.h"
#include "platform/ui/text_input.h"
#include "scenes/menu_widgets.h"

using platform::GameObject;
using platform::TextInput;
using namespace menus;

namespace {

// The last character typed, as a backspace takes it: one code point (a Khmer syllable is
// erased sign by sign, as on a phone's keyboard).
void EraseLast(std::string& text) {
    if (text.empty()) return;
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.erase(cut);
}

}  // namespace

void NameEntryHook::Awake() {
    DUXFacebookService* social = GameSystem::Instance()->facebookService.get();
    if (!social || !entry) return;
    NameEntry* target = entry;
    social->askName = [target](DUXFacebookService::NameAnswer answer) {
        target->Open(std::move(answer));
    };
}

void NameEntryHook::OnDestroy() {
    // The service outlives this menu; the next menu installs its own entry.
    if (DUXFacebookService* social = GameSystem::Instance()->facebookService.get())
        social->askName = nullptr;
    TextInput::End();
}

void NameEntry::Open(Answer answer) {
    answer_ = std::move(answer);
    typed_.clear();
    if (txtHint) txtHint->SetText("");
    gameObject()->SetActive(true);
    TextInput::Begin();
    Show();
}

void NameEntry::Update() {
    if (!answer_) return;
    bool changed = false;
    for (const TextInput::Event& e : TextInput::TakeEvents()) {
        changed = true;
        if (e.kind == TextInput::Event::Kind::Erase) {
            EraseLast(typed_);
            continue;
        }
        // Line breaks and tabs are no part of a name; the rest is kept up to the length the
        // server takes, a whole commit or none of it.
        std::string text;
        for (char c : e.text)
            if (c != '\n' && c != '\r' && c != '\t') text += c;
        if (platform::text::Utf16Length(typed_ + text) <= DUXFacebookService::MAX_NAME_UNITS)
            typed_ += text;
    }
    if (changed || TextInput::composition() != shownComposition_) {
        shownComposition_ = TextInput::composition();
        Show();
    }
    if (platform::Input::GetKeyDown(platform::Key::Return)) Confirm();
}

void NameEntry::Show() {
    if (txtName) txtName->SetText(typed_ + TextInput::composition() + "|");
}

void NameEntry::Confirm() {
    if (!answer_) return;
    const std::string name = platform::text::Trim(typed_);
    std::string why;
    if (!DUXFacebookService::IsUsableName(name, &why)) {
        if (txtHint) txtHint->SetText(why);
        return;
    }
    Close(name);
}

void NameEntry::Cancel() {
    if (answer_) Close(std::nullopt);
}

void NameEntry::Close(std::optional<std::string> name) {
    TextInput::End();
    gameObject()->SetActive(false);
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    answer(std::move(name));
}

GameObject* NameEntryPanel(GameObject* canvas, GameObject* soundSource, const NameEntryTexts& texts,
                           platform::FontRole font) {
    // Full screen, as the leaderboard: taps and keys reach only its own buttons while it is open.
    GameObject* panel = Node("NameEntryPanel", canvas, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(panel, style::PANEL_SHADE);
    AddImage(Node("Card", panel, {0, 100, 0}, {940, 760}), CARD,
             platform::Image::Shape::RoundedRect, false);
    LabelNode("Title", panel, {0, 360, 0}, {860, 120}, texts.title, 64, font, ACCENT);
    GameObject* field = Node("Field", panel, {0, 170, 0}, {820, 150});
    AddImage(field, BACKGROUND, platform::Image::Shape::RoundedRect, false);
    auto* entry = panel->AddComponent<NameEntry>();
    entry->txtName = LabelNode("Text", field, {0, 0, 0}, {780, 130}, "|", 56, font)
                         ->GetComponent<platform::Label>();
    entry->txtHint = LabelNode("Hint", panel, {0, 40, 0}, {860, 70}, "", 34, platform::FontRole::Ui)
                         ->GetComponent<platform::Label>();
    GameObject* ok = ButtonNode("NameOkButton", panel, {210, -110, 0}, {360, 140}, texts.ok, 48,
                                font, BUTTON, [entry] { entry->Confirm(); });
    AddClickSound(ok, soundSource);
    GameObject* cancel =
        ButtonNode("NameCancelButton", panel, {-210, -110, 0}, {360, 140}, texts.cancel, 48, font,
                   BUTTON_QUIET, [entry] { entry->Cancel(); });
    AddClickSound(cancel, soundSource);
    panel->SetActive(false);
    canvas->AddComponent<NameEntryHook>()->entry = entry;
    return panel;
}
