#include "platform/ui/audio.h"

#include "platform/engine/engine.h"

namespace platform {

void AudioSource::SetVolume(float volume) { volume_ = Clamp01(volume); }

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    Engine* engine = Engine::Current();
    if (!engine || !oneShot) return;
    engine->ReportSound({SoundEvent::Kind::OneShot, oneShot->name, gameObject()->Path(),
                         volume_ * volumeScale, 0});
}

void AudioSource::Play() {
    Engine* engine = Engine::Current();
    if (!engine || !clip) return;
    playing_ = true;
    startedAt_ = engine->unscaledTime();
    engine->ReportSound({SoundEvent::Kind::Play, clip->name, gameObject()->Path(), volume_, 0});
}

void AudioSource::Stop() {
    Engine* engine = Engine::Current();
    if (!playing_) return;
    playing_ = false;
    if (engine && clip) engine->ReportSound({SoundEvent::Kind::Stop, clip->name, gameObject()->Path(), volume_, 0});
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    if (loop) return true;
    Engine* engine = Engine::Current();
    return engine && engine->unscaledTime() - startedAt_ < clip->length();
}

}  // namespace platform
