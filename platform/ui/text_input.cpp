/*
 * One state for the whole process links the two sides: the host's calls queue commits and erasures
 * in order and overwrite the composition, and the control drains the queue.
 */
#include "platform/ui/text_input.h"

namespace platform {
namespace {

struct State {
    bool wanted = false;
    std::vector<TextInput::Event> events;
    std::string composition;
};

State& Current() {
    static State state;
    return state;
}

}  // namespace

void TextInput::Begin() {
    State& s = Current();
    s.wanted = true;
    s.events.clear();
    s.composition.clear();
}

void TextInput::End() {
    // Events not yet taken go too, so a control takes its last ones before ending.
    Current() = State{};
}

bool TextInput::wanted() {
    return Current().wanted;
}

std::vector<TextInput::Event> TextInput::TakeEvents() {
    std::vector<Event> events;
    // The swap leaves the queue empty, so each event is delivered once.
    events.swap(Current().events);
    return events;
}

const std::string& TextInput::composition() {
    return Current().composition;
}

void TextInput::Commit(std::string_view utf8) {
    State& s = Current();
    if (!s.wanted || utf8.empty()) return;
    s.composition.clear();
    s.events.push_back({Event::Kind::Commit, std::string(utf8)});
}

void TextInput::Compose(std::string_view utf8) {
    State& s = Current();
    if (s.wanted) s.composition = utf8;
}

void TextInput::Erase() {
    State& s = Current();
    if (s.wanted) s.events.push_back({Event::Kind::Erase, {}});
}

}  // namespace platform
