#pragma once
// A plain record of advertising placement settings. Nothing in the game creates or reads one;
// it is kept so that a remote configuration can be dropped in without changing its shape.

#include <string>

struct AdsConfig {
    bool banner_top_loader = false;
    bool banner_bottom_loader = false;
    bool banner_top_search = false;
    bool banner_top_result = false;
    bool banner_bottom_history = false;
    bool banner_bottom_request = false;
    bool banner_bottom_leaderboard = false;
    int gameover_video_counter = 3;
    int topicpopup_interstitial_counter = 3;
    std::string api_version;

    void Log() const {}
};
