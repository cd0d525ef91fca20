#pragma once
// Text the player types, as the host's input method delivers it. A control that wants text
// asks for it with Begin() and gives it back with End(); while text is wanted the host shows
// its way of typing (the desktop the system's input method through SDL text input, the web
// build a DOM input, the headless host whatever a test or bot types) and feeds what comes:
//
//   platform::TextInput::Begin();                        // a name field opens
//   for (const auto& e : platform::TextInput::TakeEvents())
//       e.kind == TextInput::Event::Kind::Commit ? name += e.text : EraseLast(name);
//   ShowPreedit(platform::TextInput::composition());    // a Khmer syllable being composed
//
// Committed text is whole UTF-8 (an input method commits a syllable at once); the composition
// is shown, never kept. What a host feeds while no text is wanted is dropped.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TextInput {
  public:
    struct Event {
        enum class Kind { Commit, Erase };
        Kind kind;
        std::string text;  // Commit: the committed text
    };

    // Game side.
    static void Begin();
    static void End();
    static bool wanted();
    // The events since the last call, oldest first.
    static std::vector<Event> TakeEvents();
    // The text the input method is still composing (empty when none).
    static const std::string& composition();

    // Host side.
    static void Commit(std::string_view utf8);
    static void Compose(std::string_view utf8);
    static void Erase();
};

}  // namespace platform
