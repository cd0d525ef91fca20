#pragma once
// Short synthesized sound clips for scenes that ship no sound files.

#include <string>
#include <vector>

#include "platform/ui/audio.h"

struct SynthNote {
    float startHz = 440;  // pitch glides from startHz to endHz over the note
    float endHz = 440;
    float seconds = 0.1f;
};

enum class SynthWave { Sine, Square, Triangle, Noise };

// A clip of the notes one after another, each with a short attack and a decay so that nothing
// clicks. Deterministic: the same arguments give the same samples.
platform::AudioClipRef SynthClip(const std::string& name, const std::vector<SynthNote>& notes,
                                 SynthWave wave = SynthWave::Sine, float gain = 0.5f);

// The round's eight sounds, and the countdown's tick of its last seconds, made once per run and
// shared by both game scenes.
struct RoundSounds {
    platform::AudioClipRef select, correct, swap, timeUp, levelUp, gameOver, victory, iceBreak;
    platform::AudioClipRef tick;
};
const RoundSounds& GetRoundSounds();
