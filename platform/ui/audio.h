#pragma once
// Sound clips and the sources that play them. A source reports what it plays to the engine;
// the desktop host mixes it, the headless host records it.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace platform {

struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<float> samples;  // mono, -1…1
    float length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0;
    }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

class AudioSource : public Component {
  public:
    VELUNOR_CLONEABLE(AudioSource)

    AudioClipRef clip;
    bool loop = false;
    bool playOnAwake = false;

    float volume() const { return volume_; }
    void SetVolume(float volume);

    // Plays `clip` once on top of whatever the source plays (does not stop it).
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
    // Starts (or restarts) the source's own clip.
    void Play();
    void Stop();
    bool isPlaying() const;

    void Awake() override;

  private:
    float volume_ = 1;
    bool playing_ = false;
    double startedAt_ = 0;
};

}  // namespace platform
