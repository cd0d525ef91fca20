#pragma once
// The round's moving look, beside the scene that builds it: the countdown's warning in its last
// seconds and the stars of a solved word or a won stage. Both keep their motion down when the
// player or the system asks for it (platform/ui/motion.h).

#include "platform/engine/component.h"

namespace platform {
class AudioSource;
class GameObject;
class Image;
class Label;
}  // namespace platform
namespace Velunor {
class VLNGameController;
}

namespace round_look {

// In its last seconds the countdown's ring and digits turn to the warning colour, pulse once a
// second and tick at the sound volume (through the round's sound source); under the ice the
// digits turn dark, so they read on the light cover.
class CountdownLook : public platform::Component {
  public:
    static constexpr float WARN_SECONDS = 5;
    Velunor::VLNGameController* controller = nullptr;
    platform::Image* ring = nullptr;
    platform::Label* digits = nullptr;
    platform::GameObject* ice = nullptr;
    platform::AudioSource* sound = nullptr;

    void LateUpdate() override;

  private:
    int lastTick_ = 0;
};

// A short burst of stars where a word was solved (over the board, under the panels) and where a
// stage was won (over the victory card); none when motion is kept down.
class Celebration : public platform::Component {
  public:
    static constexpr float SECONDS = 0.7f;
    platform::GameObject* grid = nullptr;
    platform::GameObject* victory = nullptr;
    platform::GameObject* burst = nullptr;  // its children are the stars

    void LateUpdate() override;

  private:
    void Begin(bool won);
    void Spread(float t);
    bool wasSolved_ = false;
    bool wasWon_ = false;
    float age_ = 0;
    float reach_ = 0;
};

}  // namespace round_look
