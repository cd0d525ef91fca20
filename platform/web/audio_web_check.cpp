// A page that plays two made-up clips through WebAudio on the engine's own frames, steered from
// the outside (scripts/web-audio-check.py calls these functions over the developer tools and
// reads what the page's audio graph did). The trace is on: the "audio: …" lines go to the
// console.

#include <emscripten.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/ui/audio.h"
#include "platform/web/audio_web.h"

namespace {

platform::Engine* engine = nullptr;
platform::WebAudio* audio = nullptr;
platform::AudioClipRef tune, pop;

platform::AudioClipRef Tone(const char* name, float seconds, float hertz) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = name;
    clip->samples.resize(static_cast<std::size_t>(seconds * clip->sampleRate));
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] =
            0.2f * std::sin(6.2831853f * hertz * static_cast<float>(i) / clip->sampleRate);
    return clip;
}

void Frame() {
    engine->Step(1.0f / 60);
}

}  // namespace

// kind: the SoundEvent kind's number; clip 0 is the looped tune on "Music", 1 the short pop on
// "Sound".
extern "C" EMSCRIPTEN_KEEPALIVE void check_sound(int kind, int clip, float volume) {
    platform::SoundEvent e;
    e.kind = static_cast<platform::SoundEvent::Kind>(kind);
    e.samples = clip == 0 ? tune : pop;
    e.clip = e.samples->name;
    e.source = clip == 0 ? "Music" : "Sound";
    e.volume = volume;
    e.loop = clip == 0;
    engine->ReportSound(e);
}

extern "C" EMSCRIPTEN_KEEPALIVE double check_frames() {
    return static_cast<double>(engine->frameCount());
}

extern "C" EMSCRIPTEN_KEEPALIVE int check_voices() {
    return static_cast<int>(audio->voices());
}

int main() {
    tune = Tone("tune", 0.5f, 440);
    pop = Tone("pop", 0.1f, 880);
    engine = new platform::Engine();
    audio = new platform::WebAudio();
    audio->SetTrace(true);
    audio->Attach(*engine);
    emscripten_set_main_loop(Frame, 0, 1);
}
