/*
 * Computes mono-style sample runs from lists of gliding notes and keeps one shared set of them for
 * the rounds. For each sample, SynthClip moves a phase on by the current pitch, has Wave turn it
 * into a level, and scales that by an envelope and the gain. GetRoundSounds runs this on its first
 * call and afterwards returns the same set.
 */
#include "scenes/synth_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr int SAMPLE_RATE = 22050;
constexpr float TWO_PI = 6.28318531f;
constexpr float ATTACK_SECONDS = 0.005f;

float Wave(SynthWave wave, float phase, std::uint32_t& noise) {
    switch (wave) {
        case SynthWave::Sine:
            return std::sin(TWO_PI * phase);
        case SynthWave::Square:
            return phase < 0.5f ? 0.6f : -0.6f;
        case SynthWave::Triangle:
            return 4 * std::fabs(phase - 0.5f) - 1;
        case SynthWave::Noise:
            // The unsigned product wraps by design; the top 24 bits fit a float exactly and map to
            // -1 up to just under 1.
            noise = noise * 1664525u + 1013904223u;
            return static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    }
    return 0;
}

}  // namespace

platform::AudioClipRef SynthClip(const std::string& name, const std::vector<SynthNote>& notes,
                                 SynthWave wave, float gain) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = name;
    clip->sampleRate = SAMPLE_RATE;
    std::uint32_t noise = 12345;
    for (const SynthNote& note : notes) {
        // Half a second gives 11025 samples; a zero length still gives one, which is silent.
        const int count = std::max(1, static_cast<int>(note.seconds * SAMPLE_RATE));
        float phase = 0;
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / SAMPLE_RATE;
            const float along = static_cast<float>(i) / static_cast<float>(count);
            const float hz = note.startHz + (note.endHz - note.startHz) * along;
            // Summing steps keeps a glide true: hz * t would end a 420 to 760 glide at 1100.
            phase += hz / SAMPLE_RATE;
            // Square and Triangle need a phase from 0 up to 1.
            phase -= std::floor(phase);
            const float attack = std::min(1.0f, t / ATTACK_SECONDS);
            // Halfway through a note this is 0.25; it nears zero at the end, so the next note
            // joins without a jump.
            const float decay = (1 - along) * (1 - along);
            clip->samples.push_back(gain * attack * decay * Wave(wave, phase, noise));
        }
    }
    return clip;
}

const RoundSounds& GetRoundSounds() {
    static const RoundSounds sounds = [] {
        RoundSounds s;
        s.select = SynthClip("Select", {{880, 990, 0.06f}});
        s.swap = SynthClip("Swap", {{420, 760, 0.12f}}, SynthWave::Triangle);
        s.correct = SynthClip("Correct", {{660, 660, 0.1f}, {990, 990, 0.18f}});
        s.timeUp = SynthClip("TimeUp", {{620, 180, 0.5f}}, SynthWave::Square, 0.35f);
        s.levelUp = SynthClip("LevelUp", {{523, 523, 0.1f}, {659, 659, 0.1f}, {784, 784, 0.22f}},
                              SynthWave::Triangle);
        s.gameOver = SynthClip("GameOver", {{392, 392, 0.2f}, {330, 330, 0.2f}, {262, 200, 0.4f}},
                               SynthWave::Square, 0.3f);
        s.victory = SynthClip(
            "Victory",
            {{523, 523, 0.12f}, {659, 659, 0.12f}, {784, 784, 0.12f}, {1047, 1047, 0.45f}});
        // Noise ignores the phase, so the pitches can be 0.
        s.iceBreak = SynthClip("IceBreak", {{0, 0, 0.3f}}, SynthWave::Noise, 0.4f);
        // Short and dry, so that five in a row read as a clock, not a tune.
        s.tick = SynthClip("Tick", {{1760, 1500, 0.04f}}, SynthWave::Triangle, 0.45f);
        return s;
    }();
    return sounds;
}
