/*
 * Tracks whether the source is playing and reports starts, stops and volume changes to the current
 * engine as sound events. Without an engine, Play changes nothing, while SetVolume and Stop still
 * update the state.
 */
#include "platform/ui/audio.h"

#include "platform/engine/engine.h"

namespace platform {

void AudioSource::SetVolume(float volume) {
    float v = Clamp01(volume);
    // Compared after clamping, so a request that ends at the current volume reports nothing.
    if (v == volume_) return;
    volume_ = v;
    Engine* engine = Engine::Current();
    if (engine && playing_ && clip && gameObject())
        engine->ReportSound(
            {SoundEvent::Kind::Volume, clip->name, gameObject()->Path(), volume_, 0, clip, loop});
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    Engine* engine = Engine::Current();
    if (!engine || !oneShot) return;
    // Leaves playing_ alone, so isPlaying and Stop take no account of one-shots.
    engine->ReportSound({SoundEvent::Kind::OneShot, oneShot->name, gameObject()->Path(),
                         volume_ * volumeScale, 0, oneShot, false});
}

void AudioSource::Play() {
    Engine* engine = Engine::Current();
    if (!engine || !clip) return;
    playing_ = true;
    startedAt_ = engine->unscaledTime();
    engine->ReportSound(
        {SoundEvent::Kind::Play, clip->name, gameObject()->Path(), volume_, 0, clip, loop});
}

void AudioSource::Stop() {
    Engine* engine = Engine::Current();
    if (!playing_) return;
    playing_ = false;
    if (engine && clip)
        engine->ReportSound(
            {SoundEvent::Kind::Stop, clip->name, gameObject()->Path(), volume_, 0, clip, loop});
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    if (loop) return true;
    Engine* engine = Engine::Current();
    // Stop is what clears playing_, so the natural end of a non-looping clip is judged by unscaled
    // time since Play.
    return engine && engine->unscaledTime() - startedAt_ < clip->length();
}

}  // namespace platform
