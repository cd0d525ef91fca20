/*
 * Runs one named clip at a time on a clock that Update advances, and derives scale, rotation and
 * offset from the elapsed time when asked. The running clip is a pointer into the clips vector, so
 * additions during play must go through AddClip, which finds it again by name.
 */
#include "platform/ui/animation.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace platform {
namespace {
constexpr float PI = 3.14159265f;
}

void Animation::AddClip(AnimationClip clip) {
    // Pointers into `clips` may move: drop the running clip's pointer and find it again.
    std::string running = playing_ ? playing_->name : std::string();
    clips.push_back(std::move(clip));
    playing_ = running.empty() ? nullptr : Find(running);
}

const AnimationClip* Animation::Find(std::string_view name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

std::optional<float> Animation::GetClipLength(std::string_view name) const {
    if (const AnimationClip* c = Find(name)) return c->length;
    return std::nullopt;
}

bool Animation::Play(std::string_view name) {
    const AnimationClip* c = Find(name);
    if (!c) return false;
    playing_ = c;
    // Stays set after the clip ends or is stopped, unlike playing_.
    current_ = c->name;
    elapsed_ = 0;
    history_.push_back(c->name);
    // Bounds the history: the 257th entry drops the oldest 128 and leaves 129.
    if (history_.size() > 256) history_.erase(history_.begin(), history_.begin() + 128);
    return true;
}

bool Animation::Play() {
    return !clips.empty() && Play(clips.front().name);
}

void Animation::Stop() {
    playing_ = nullptr;
    elapsed_ = 0;
}

void Animation::OnEnable() {
    if (!playOnEnable.empty()) Play(playOnEnable);
}

void Animation::Update() {
    if (!playing_) return;
    elapsed_ += Time::DeltaTime();
    if (elapsed_ >= playing_->length) {
        if (playing_->loop && playing_->length > 0) {
            // Carries the overshoot into the next round: 0.6 s into a 0.5 s clip resumes at 0.1 s.
            elapsed_ = std::fmod(elapsed_, playing_->length);
        } else {
            playing_ = nullptr;
            elapsed_ = 0;
        }
    }
}

float Animation::visualScale() const {
    if (!playing_ || playing_->length <= 0) return 1;
    float t = elapsed_ / playing_->length;
    switch (playing_->tween) {
        case AnimationClip::Tween::Pulse:
            // Swells to 1.15 halfway and is back at 1 by the end.
            return 1 + 0.15f * std::sin(t * PI);
        case AnimationClip::Tween::Pop:
            // Grows from 0 to 1.1 at 70% of the clip, then settles to 1; both branches meet at
            // 1.1.
            return t < 0.7f ? t / 0.7f * 1.1f : 1.1f - (t - 0.7f) / 0.3f * 0.1f;
        case AnimationClip::Tween::Shrink:
            return 1 - t;
        default:
            return 1;
    }
}

float Animation::visualRotation() const {
    if (!playing_ || playing_->tween != AnimationClip::Tween::Spin || playing_->length <= 0)
        return 0;
    return 360 * elapsed_ / playing_->length;
}

float Animation::visualOffsetX() const {
    if (!playing_ || playing_->tween != AnimationClip::Tween::Shake) return 0;
    // Swings 12 either way at a rate independent of clip length, so no zero-length check is
    // needed.
    return 12 * std::sin(elapsed_ * 40);
}

}  // namespace platform
