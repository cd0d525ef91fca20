#pragma once
// Sound through SDL audio: the engine's sound events (one-shots, looping music, volume changes)
// mixed on the main thread once per frame and queued a few frames ahead, so no callback thread
// of ours runs. Without a sound device the game runs muted after one log line.

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/audio_mix.h"

namespace platform {

class AudioOut {
  public:
    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    bool muted() const { return device_ == 0; }
    void Handle(const SoundEvent& event);
    // Mixes and queues what the next frames need.
    void Pump();
    // Minimised: the sound stops where it is and goes on when restored.
    void SetPaused(bool paused);
    std::size_t voices() const { return voices_.size(); }

  private:
    void Mix(std::vector<float>& out);

    std::uint32_t device_ = 0;
    int rate_ = 22050;
    SoundVoices voices_;
    std::vector<float> buffer_;
};

}  // namespace platform
