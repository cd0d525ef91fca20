#pragma once
// The login's name entry: a full-screen panel that asks the player for the name shown on the
// leaderboard, typed through the platform's text input (the system's input method on the
// desktop, so Khmer and English alike), with OK and Cancel. The menu installs it as the social
// service's way of asking for a name while the menu exists.
//
//   NameEntryPanel(canvas, sound, {"YOUR NAME", "OK", "CANCEL"}, platform::FontRole::Ui);
//
// Objects: "NameEntryPanel" with "Title", "Field/Text" (the name as typed, with the input
// method's composition and a caret), "Hint" (why a name is refused), "NameOkButton" and
// "NameCancelButton".

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"

struct NameEntryTexts {
    std::string title = "YOUR NAME";
    std::string ok = "OK";
    std::string cancel = "CANCEL";
};

class NameEntry : public platform::Component {
  public:
    using Answer = std::function<void(std::optional<std::string>)>;

    platform::Label* txtName = nullptr;
    platform::Label* txtHint = nullptr;

    void Update() override;

    // Shows the panel, empty, and asks the platform for text; `answer` gets the name on OK,
    // none on Cancel.
    void Open(Answer answer);
    void Confirm();
    void Cancel();

    const std::string& typed() const { return typed_; }

  private:
    void Close(std::optional<std::string> name);
    void Show();

    std::string typed_;
    std::string shownComposition_;
    Answer answer_;
};

// Installs an entry as the social service's way of asking for a name while the menu it sits on
// exists (the entry's own panel is hidden, so it cannot do it itself).
class NameEntryHook : public platform::Component {
  public:
    NameEntry* entry = nullptr;

    void Awake() override;
    void OnDestroy() override;
};

platform::GameObject* NameEntryPanel(platform::GameObject* canvas,
                                     platform::GameObject* soundSource, const NameEntryTexts& texts,
                                     platform::FontRole font);
