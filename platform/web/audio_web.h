#pragma once
// Sound through the browser's Web Audio: the engine's sound events go through the same rule as
// the desktop's mixer (platform/ui/audio_mix.h), and at the end of each frame whatever changed is
// mirrored into an audio graph in the page (audio_web.js): one AudioBuffer per clip, uploaded
// once, and a source node with a gain per voice. Nothing crosses into the page in a frame where
// no voice started, ended or changed volume.
//
// Browsers start audio suspended until the player touches the page: one-shots asked for before
// that are dropped (they would burst out together later), the music starts on the first touch or
// key. While the page is hidden everything pauses where it is and goes on when it is shown again.
// Without Web Audio (an old browser, node) the game runs muted.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/audio_mix.h"

namespace platform {

class WebAudio : private FrameService {
  public:
    WebAudio();
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    // Hears the engine's sounds and plays them at the end of each of its frames, until Detach
    // or the engine's end.
    void Attach(Engine& engine);
    void Detach();

    bool muted() const { return !available_; }
    void Handle(const SoundEvent& event);
    // Mirrors what changed since the last call into the page (Attach calls it each frame).
    void Pump();
    // The host's own pause (the page's visibility is followed without it).
    void SetPaused(bool paused);
    std::size_t voices() const { return voices_.size(); }

    // "audio: …" lines in the developer log for what is played, dropped, paused and resumed.
    void SetTrace(bool trace);

  private:
    void OnEndOfFrame() override { Pump(); }
    void OnEngineShutdown() override;
    int ClipKey(const AudioClipRef& clip);
    void EndFinished(double now);

    struct Mirrored {
        std::uint32_t id;
        float volume;
    };

    bool available_ = false;
    Engine* engine_ = nullptr;
    SoundVoices voices_;
    std::uint64_t mirroredChanges_ = 0;
    std::vector<Mirrored> mirrored_;
    // Clips already in the page, kept alive so that no other clip takes their address.
    std::unordered_map<const AudioClip*, int> clipKeys_;
    std::vector<AudioClipRef> uploaded_;
};

}  // namespace platform
