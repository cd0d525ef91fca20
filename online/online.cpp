// The online services are filled in with the leaderboard.
#include "online/facebook_service.h"
#include "online/server_parsing_service.h"
