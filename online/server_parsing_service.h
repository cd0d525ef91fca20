#pragma once
// The client of the game's own HTTP server (player list, login, push and rank requests).

#include "platform/engine/component.h"

class DUXServerParsingService : public platform::Component {};
