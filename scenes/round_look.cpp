/*
 * Turns the round's state into colour, size, sound and star motion after the frame's updates,
 * without changing the round itself. The countdown derives its look afresh from the time left and
 * remembers only the last second ticked. The celebration watches for a solved word's animation or
 * the victory screen to begin, then moves one shared burst by its own age until it hides it.
 */
#include "scenes/round_look.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/animation.h"
#include "platform/ui/audio.h"
#include "platform/ui/graphic.h"
#include "platform/ui/motion.h"
#include "round/game_controller.h"
#include "scenes/style.h"
#include "scenes/synth_clips.h"

using platform::GameObject;
using platform::Vec3;

namespace round_look {

void CountdownLook::LateUpdate() {
    if (!controller || !ring || !digits) return;
    const float left = controller->timeLeft;
    const bool frozen = ice && ice->activeInHierarchy();
    const bool warn = !frozen && controller->timeRunning && !controller->isGameOver && left > 0 &&
                      left <= WARN_SECONDS;
    ring->color = warn ? style::WARNING : style::ACCENT;
    digits->color = frozen ? style::FROZEN_TEXT : (warn ? style::WARNING : style::TEXT);
    // Biggest as each second begins, settling before the next.
    float pulse = 1;
    if (warn && !platform::ReducedMotion()) {
        // The unspent part of the current second, squared so the swelling drops quickly: 3.9 left
        // gives a scale of about 1.097, 3.5 gives 1.03.
        const float rest = left - std::floor(left);
        pulse = 1 + 0.12f * rest * rest;
    }
    for (GameObject* o : {ring->gameObject(), digits->gameObject()})
        o->transform().localScale = {pulse, pulse, 1};
    // Time gained above the limit clears the memory, so the same seconds tick again on the way
    // down. Zero can stand for "none" because a warned second rounds up to at least 1.
    if (left > WARN_SECONDS) lastTick_ = 0;
    const int second = static_cast<int>(std::ceil(left));
    if (warn && second != lastTick_) {
        lastTick_ = second;
        if (sound) sound->PlayOneShot(GetRoundSounds().tick);
    }
}

void Celebration::LateUpdate() {
    if (!grid || !victory || !burst) return;
    bool solved = false;
    for (GameObject* tile : grid->Children()) {
        auto* a = tile->GetComponent<platform::Animation>();
        solved |= tile->activeSelf() && a && a->isPlaying() && a->currentClip() == "LetterCorrect";
    }
    const bool won = victory->activeSelf();
    // Both states last for many frames, so only their start counts. A win during a word's burst
    // restarts it at the win's place.
    if ((solved && !wasSolved_) || (won && !wasWon_)) Begin(won);
    wasSolved_ = solved;
    wasWon_ = won;
    if (!burst->activeSelf()) return;
    // Unscaled, so the burst keeps its length when game time is slowed or stopped.
    age_ += platform::Time::UnscaledDeltaTime();
    if (age_ >= SECONDS) {
        burst->SetActive(false);
        return;
    }
    Spread(age_ / SECONDS);
}

void Celebration::Begin(bool won) {
    if (platform::ReducedMotion()) return;
    age_ = 0;
    reach_ = won ? 520.0f : 380.0f;
    const Vec3 at = won ? Vec3{0, 300, 0} : grid->transform().localPosition;
    burst->transform().localPosition = at;
    // A word's burst stays under the panels (a pause right after the word dims it with the
    // board); a won stage's lies over its victory card.
    if (won)
        burst->SetAsLastSibling();
    else
        burst->SetSiblingIndex(grid->GetSiblingIndex() + 1);
    burst->SetActive(true);
    Spread(0);
}

void Celebration::Spread(float t) {
    const auto stars = burst->Children();
    const float out = 1 - (1 - t) * (1 - t);  // fast, then easing
    for (std::size_t i = 0; i < stars.size(); ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(stars.size());
        // Halfway through, out is 0.75: with a reach of 380, even stars stand at 285 and odd ones
        // at 213.75.
        const float r = reach_ * out * (i % 2 ? 0.75f : 1.0f);
        stars[i]->transform().localPosition = {r * std::sin(angle), r * std::cos(angle), 0};
        stars[i]->transform().rotationZ = 180 * t;
        auto* image = stars[i]->GetComponent<platform::Image>();
        image->color.a = 1 - t * t;
    }
}

}  // namespace round_look
