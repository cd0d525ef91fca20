/*
 * Keeps one list of voices in start order, new ones at the back. Play and Stop end a source's clip
 * through EraseIf, which counts the change itself, while Handle counts starts and volume changes.
 * A Play that replaces a sounding clip therefore raises the counter by two.
 */
#include "platform/ui/audio_mix.h"

#include <algorithm>

namespace platform {

void SoundVoices::EndSourceVoice(const std::string& source) {
    EraseIf([&](const SoundVoice& v) { return !v.oneShot && v.source == source; });
}

void SoundVoices::Handle(const SoundEvent& e) {
    switch (e.kind) {
        case SoundEvent::Kind::OneShot:
            // Nothing can raise a one-shot's volume later: a muted one is no voice at all.
            if (!e.samples || e.samples->samples.empty() || e.volume <= 0) return;
            // New voices go to the back, so the first one-shot found is the oldest: with 32
            // sounding, it leaves before the 33rd is added.
            if (std::count_if(voices_.begin(), voices_.end(), [](const SoundVoice& v) {
                    return v.oneShot;
                }) >= static_cast<std::ptrdiff_t>(MAX_ONE_SHOTS))
                voices_.erase(std::find_if(voices_.begin(), voices_.end(),
                                           [](const SoundVoice& v) { return v.oneShot; }));
            voices_.push_back({nextId_++, e.samples, e.source, e.volume, false, true, e.time, 0});
            ++changes_;
            break;
        case SoundEvent::Kind::Play:
            // Runs before the clip is checked, so Play with a null or empty clip still ends the
            // source's old voice.
            EndSourceVoice(e.source);
            if (!e.samples || e.samples->samples.empty()) return;
            voices_.push_back({nextId_++, e.samples, e.source, e.volume, e.loop, false, e.time, 0});
            ++changes_;
            break;
        case SoundEvent::Kind::Stop:
            EndSourceVoice(e.source);
            break;
        case SoundEvent::Kind::Volume:
            for (SoundVoice& v : voices_)
                if (!v.oneShot && v.source == e.source && v.volume != e.volume) {
                    v.volume = e.volume;
                    ++changes_;
                }
            break;
    }
}

}  // namespace platform
