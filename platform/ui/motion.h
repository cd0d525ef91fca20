#pragma once
// Whether the game keeps its motion down (celebrations, pulsing warnings): the player's own
// choice, the preference "reduced_motion" (1 on, 0 off), when there is one; else what the
// desktop or the browser asks for, as its host tells it (a host that cannot tell leaves it off).
//
//     platform::SetSystemReducedMotion(true);   // the web host, from prefers-reduced-motion
//     if (!platform::ReducedMotion()) StartBurst();

namespace platform {

inline constexpr const char* REDUCED_MOTION_KEY = "reduced_motion";

void SetSystemReducedMotion(bool reduced);
bool SystemReducedMotion();
bool ReducedMotion();

}  // namespace platform
