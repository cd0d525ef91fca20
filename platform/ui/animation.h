#pragma once
// An animation player with named clips. A clip has a length and a visual tween that hosts draw
// on top of the object's transform (it never moves the transform itself, so layout and game
// code keep their positions).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"

namespace platform {

struct AnimationClip {
    enum class Tween { None, Pulse, Pop, Shrink, Shake, Spin };
    std::string name;
    float length = 0.5f;
    Tween tween = Tween::None;
    bool loop = false;
};

class Animation : public Component {
  public:
    VELUNOR_CLONEABLE(Animation)
    Animation() = default;
    // A copy has the original's clips but starts with nothing playing.
    Animation(const Animation& other)
        : Component(other), clips(other.clips), playOnEnable(other.playOnEnable) {}

    std::vector<AnimationClip> clips;
    // Clip played when the object is enabled (empty: none).
    std::string playOnEnable;

    void AddClip(AnimationClip clip);
    std::optional<float> GetClipLength(std::string_view name) const;
    // Plays the named clip from its start, or the first clip for Play(); false if there is none.
    bool Play(std::string_view name);
    bool Play();
    void Stop();

    bool isPlaying() const { return playing_ != nullptr; }
    const std::string& currentClip() const { return current_; }
    // Every clip started, oldest first (tests and tools read it).
    const std::vector<std::string>& history() const { return history_; }

    // What the clip does to the object's look right now.
    float visualScale() const;
    float visualRotation() const;
    float visualOffsetX() const;

    void OnEnable() override;
    void Update() override;

  private:
    const AnimationClip* Find(std::string_view name) const;

    const AnimationClip* playing_ = nullptr;
    std::string current_;
    float elapsed_ = 0;
    std::vector<std::string> history_;
};

}  // namespace platform
