#pragma once
// The start menus' online part: the leaderboard button, the login button and the leaderboard
// panel (hidden until the button is pressed), with the FacebookController on the menu canvas.
//
//   Leaderboard(canvas, sound, {"LEADERBOARD", "BACK", "LOG IN"}, platform::FontRole::Ui);
//
// Objects: "LeaderboardButton", "LoginButton", "LeaderboardPanel" with "Title", "MyMedals/Count",
// "MyRank" (the logged-in player's own rank), "List/Content" (the rows; the template row is
// "Content/Row"), "CloseButton"; and the login's "NameEntryPanel" (scenes/name_entry_panel.h).

#include <string>

#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"
#include "scenes/name_entry_panel.h"

struct LeaderboardTexts {
    std::string title;
    std::string close;
    std::string login;
    NameEntryTexts nameEntry = {};
};

// Builds the panel and its buttons under `canvas` and returns the panel.
platform::GameObject* Leaderboard(platform::GameObject* canvas, platform::GameObject* soundSource,
                                  const LeaderboardTexts& texts, platform::FontRole font);
