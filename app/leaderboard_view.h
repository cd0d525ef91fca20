#pragma once
// `velunor --headless --leaderboard`: opens the start menu's leaderboard, waits for the player
// list and the row pictures, and prints one tab-separated line per row: rank text, name as
// shown, medal text and the picture ("WxH" of the picture a loader set, or "none"). With a name
// it logs in first and ends with "you", the player's rank ("#3") and its name.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct LeaderboardViewOptions {
    bool khmer = true;
    float maxSeconds = 30;  // real time allowed for the list and the pictures
    // Set: log in with this name first, wait until the game server holds the player's
    // progress, and end with the line "you", the player's own rank, its name.
    std::optional<std::string> name;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// A field of a printed row: backslash, tab, line breaks and other control characters written as
// \\, \t, \n, \r and \xHH, so that a row is always one line of four fields.
std::string LeaderboardField(const std::string& text);

// 0 with the rows printed; 1 when no list came; 3 when the menu did not come.
int RunLeaderboardView(const LeaderboardViewOptions& options);

// The same one frame at a time, for a host whose frames come from outside (a browser page, where
// replies arrive between frames): Step() runs a frame and gives the exit code once there is one.
class LeaderboardView {
  public:
    explicit LeaderboardView(const LeaderboardViewOptions& options);
    ~LeaderboardView();
    LeaderboardView(const LeaderboardView&) = delete;
    LeaderboardView& operator=(const LeaderboardView&) = delete;

    std::optional<int> Step();
    float frameSeconds() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
