#pragma once
// What is playing, from the engine's sound events: the rule every sound backend follows, so the
// desktop's mixer and the browser's audio graph play the same voices at the same volumes. A
// one-shot is a voice of its own at the volume it was asked at; a source's own clip is one voice
// per source (Play replaces it, Stop ends it, Volume changes it, a one-shot leaves it alone).
// How a voice sounds and when a clip has run out is the backend's business.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/audio.h"

namespace platform {

struct SoundVoice {
    std::uint32_t id = 0;  // new for every voice, never reused
    AudioClipRef clip;
    std::string source;
    float volume = 1;
    bool loop = false;
    bool oneShot = true;
    double startedAt = 0;      // the event's time (unscaled seconds)
    std::size_t position = 0;  // samples stepped through, for a backend that mixes by itself
};

class SoundVoices {
  public:
    // Beyond this many one-shots at once the oldest one-shot gives way to the new one (never a
    // source's own clip: a burst of effects does not stop the music).
    static constexpr std::size_t MAX_ONE_SHOTS = 32;

    void Handle(const SoundEvent& event);

    const std::vector<SoundVoice>& voices() const { return voices_; }
    std::vector<SoundVoice>& voices() { return voices_; }
    bool empty() const { return voices_.empty(); }
    std::size_t size() const { return voices_.size(); }

    // Ends the voices `done` says have run their course.
    template <class Done>
    void EraseIf(Done done) {
        if (std::erase_if(voices_, done) > 0) ++changes_;
    }

    // Goes up whenever a voice starts, ends or changes volume: a backend that mirrors the voices
    // elsewhere has nothing to do while it stays the same.
    std::uint64_t changes() const { return changes_; }

  private:
    void EndSourceVoice(const std::string& source);

    std::vector<SoundVoice> voices_;
    std::uint32_t nextId_ = 1;
    std::uint64_t changes_ = 0;
};

}  // namespace platform
