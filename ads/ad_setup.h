#pragma once
// Wiring of the advertising objects, and the text steering of the simulated ad networks.

#include <string>
#include <string_view>

namespace platform {
class GameObject;
}

// Builds the "AdManager" object the game scenes carry: the manager, with child objects
// "AdmobService" (the service and its top banner, bottom banner, interstitial and video
// adapters) and "ChartboostService" (the service and its two adapters), all wired together and
// set up from the publisher settings (ads/ad_settings.h). It also starts the Chartboost SDK,
// which, once started in a run, ignores later starts. In a scene that already has a live
// manager from an earlier scene, the new object removes itself. Needs a running engine; returns
// null without one.
platform::GameObject* BuildAdManagerObject();

// Steers both simulated ad networks from a text such as "admob=empty,chartboost=fill,viewer=early"
// (the --ads option). Returns an empty string when accepted, else a one-line reason, in which
// case nothing changes.
//
//   options    = [ option *( "," option ) ]      blanks around keys and values are ignored
//   option     = key "=" value
//   admob      = fill | empty | error | noshow | fail<N>
//   chartboost = fill | empty | error | noshow | fail<N>
//   viewer     = end | early | stay              (both networks)
//   load       = <seconds>                       how long a load or cache takes (both networks)
//   length     = <seconds>                       how long a shown ad runs (both networks)
//
//   fill     loads fill                         empty   loads fail: the network has no ad
//   error    loads fail with a network error    noshow  loads fill, but showing fails
//   fail<N>  the first N loads fail (no fill), later ones fill (0 <= N <= 1000)
//   end      the player watches the ad to its end, then closes it
//   early    the player closes the ad before its end (no reward)
//   stay     the ad stays on screen until closed (the overlay's close button)
//   seconds  a decimal number from 0 to 600
//
// Every call starts from the defaults — "admob=fill,chartboost=fill,viewer=end,load=1,length=5" —
// so keys left out take their default; a key given twice takes the last value.
std::string ConfigureAdSimulation(std::string_view options);

// Back to the defaults, with empty call logs (tests call it between cases).
void ResetAdSimulation();
