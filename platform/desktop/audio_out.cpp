#include "platform/desktop/audio_out.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/debug.h"

namespace platform {
namespace {

constexpr int RATE = 22050;  // the synthesized clips' rate
// Queued ahead of the frame: four frames at 60 Hz, enough to ride out a slow frame.
constexpr double AHEAD_SECONDS = 4.0 / 60.0;

// Returns 0 on failure and then leaves rate untouched. The null callback puts the device in queue
// mode, which SDL_QueueAudio needs, and allowing no format changes makes SDL convert, so Mix can
// write mono floats whatever the hardware takes.
SDL_AudioDeviceID OpenDevice(int* rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{}, have{};
    want.freq = RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id != 0) *rate = have.freq;
    return id;
}

}  // namespace

AudioOut::AudioOut() {
    device_ = OpenDevice(&rate_);
    if (device_ == 0) {
        // Copied before the subsystem is shut down, since later SDL calls may replace the error
        // text.
        std::string why = SDL_GetError();
        Debug::Log("sound: no sound device (" + why + "); the game runs muted");
        // A driver that is set but has no server can leave the subsystem half started.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens devices paused; without this the queue would never drain.
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOut::Handle(const SoundEvent& e) {
    voices_.Handle(e);
}

void AudioOut::Mix(std::vector<float>& out) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (SoundVoice& v : voices_.voices()) {
        const std::vector<float>& s = v.clip->samples;
        // Clips of another rate are stepped through at the device's rate.
        double step =
            static_cast<double>(v.clip->sampleRate > 0 ? v.clip->sampleRate : RATE) / rate_;
        for (std::size_t i = 0; i < out.size(); ++i) {
            auto at = static_cast<std::size_t>(static_cast<double>(v.position) * step);
            if (at >= s.size()) {
                if (!v.loop) break;
                v.position = 0;
                at = 0;
            }
            out[i] += s[at] * v.volume;
            ++v.position;
        }
    }
    for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
    voices_.EraseIf([&](const SoundVoice& v) {
        double step =
            static_cast<double>(v.clip->sampleRate > 0 ? v.clip->sampleRate : RATE) / rate_;
        return !v.loop && static_cast<double>(v.position) * step >=
                              static_cast<double>(v.clip->samples.size());
    });
}

void AudioOut::Pump() {
    if (device_ == 0) {
        // Muted: the voices still run their course, so nothing piles up.
        voices_.EraseIf([](const SoundVoice& v) { return !v.loop; });
        return;
    }
    auto wanted = static_cast<std::size_t>(AHEAD_SECONDS * rate_);
    std::size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(float);
    if (queued >= wanted) return;
    buffer_.resize(wanted - queued);
    Mix(buffer_);
    SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float)));
}

void AudioOut::SetPaused(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace platform
