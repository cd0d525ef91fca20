#pragma once
// Keeps a logged-in player's progress on the game server: logs the player in there once per
// run (GetPlayerData, with the server's secret once it gave one), pushes the progress record
// (PushPlayerData) at start-up when the server holds less, and again whenever the record
// changes (a won stage). A failed request is tried again later, waiting twice as long each time
// (2 s up to 5 min of real time); a refusal (403) is logged, told to the player once, and not
// tried again this run. Logged out it does nothing at all.
//
// It lives on the server client's object, kept for the whole run (scenes/game_services.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/component.h"

class DUXServerParsingService;
class DUXFacebookService;

class PlayerSync : public platform::Component {
  public:
    static constexpr float FIRST_RETRY_SECONDS = 2;
    static constexpr float LONGEST_RETRY_SECONDS = 300;

    enum class Stage { LoggedOut, LoggingIn, Ready, Refused };

    void Update() override;

    Stage stage() const { return stage_; }
    // The record the server is known to hold for this player (after its login reply or a push).
    const std::string& serverRecord() const { return serverRecord_; }
    bool busy() const { return busy_; }
    // Nothing left to do for now: logged out, refused, or the server holds the local record
    // and no request is on its way.
    bool Settled() const;
    // Seconds until the next attempt after a failure (0 when nothing failed).
    float retryDelay() const { return failures_ ? wait_ : 0; }

    // Whether the server's record `server` holds less than the local one `local`: a lower best
    // score, fewer medals or a lower level.
    static bool ServerHoldsLess(const std::string& server, const std::string& local);

  private:
    void StartLogin(DUXServerParsingService& client, DUXFacebookService& social);
    void StartPush(DUXServerParsingService& client, DUXFacebookService& social,
                   const std::string& record);
    void Failed();
    void Refused(const std::string& what);

    Stage stage_ = Stage::LoggedOut;
    std::string userId_;
    std::string serverRecord_;
    // The local record as last handed to the server, or found not ahead of it at login.
    std::string synced_;
    bool busy_ = false;
    int failures_ = 0;
    float delay_ = FIRST_RETRY_SECONDS;  // the wait after the next failure
    float wait_ = 0;                     // the wait after the last one
    double nextTry_ = 0;
    bool told_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
