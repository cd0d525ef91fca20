/*
 * Logs the player in on the game server and pushes changed progress, with one request under way at
 * a time. Update follows the user id, then starts a login or a push when the stage, busy_ and the
 * retry time allow it. Replies clear busy_ and lead to Ready, Failed or Refused. A push is due
 * when the local record differs from synced_, so the reply handlers steer the next frames through
 * that field.
 */
#include "online/player_sync.h"

#include <algorithm>

#include "core/game_system.h"
#include "core/locale.h"
#include "online/facebook_service.h"
#include "online/server_parsing_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/services/native_toasts_helper.h"
#include "progress/shared_game_data.h"

using platform::Debug;

namespace {

constexpr long HTTP_FORBIDDEN = 403;

}  // namespace

// One smaller value is enough, even where the server is ahead in the other two.
bool PlayerSync::ServerHoldsLess(const std::string& server, const std::string& local) {
    return KRO_SharedGameData::GetHighScoreFrom(server) <
               KRO_SharedGameData::GetHighScoreFrom(local) ||
           KRO_SharedGameData::GetMedalFrom(server) < KRO_SharedGameData::GetMedalFrom(local) ||
           KRO_SharedGameData::GetLevelUnlockIndexFrom(server) <
               KRO_SharedGameData::GetLevelUnlockIndexFrom(local);
}

// While a failed push waits for its retry this is false, since synced_ still differs from the
// local record.
bool PlayerSync::Settled() const {
    if (stage_ == Stage::LoggedOut || stage_ == Stage::Refused) return true;
    if (stage_ != Stage::Ready || busy_) return false;
    const KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    return !progress || progress->GenStringFromData() == synced_;
}

void PlayerSync::Update() {
    GameSystem* context = GameSystem::Instance();
    DUXFacebookService* social = context->facebookService.get();
    DUXServerParsingService* client = context->parsingService;
    const std::string id = social ? social->UserId() : "";
    if (id != userId_) {
        // Logged in (or out) since the last frame: start over for this account.
        userId_ = id;
        stage_ = id.empty() ? Stage::LoggedOut : Stage::LoggingIn;
        // A new flag expires the weak copies held by requests for the former account, so their
        // answers are dropped. Those callbacks will then not clear busy_, which is why it is reset
        // here too.
        alive_ = std::make_shared<bool>(true);
        busy_ = false;
        failures_ = 0;
        delay_ = FIRST_RETRY_SECONDS;
        nextTry_ = 0;
    }
    if (!client || busy_ || stage_ == Stage::LoggedOut || stage_ == Stage::Refused) return;
    if (platform::Time::unscaledTime() < nextTry_) return;
    // Past the stage checks the id is not empty, so social is not null and may be dereferenced
    // here and for the push.
    if (stage_ == Stage::LoggingIn) return StartLogin(*client, *social);
    const KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    if (!progress) return;
    const std::string record = progress->GenStringFromData();
    if (record != synced_) StartPush(*client, *social, record);
}

void PlayerSync::StartLogin(DUXServerParsingService& client, DUXFacebookService& social) {
    // Must precede the call: without a network the client answers before Login returns, and
    // setting busy_ afterwards would block Update for good.
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    client.Login(
        userId_, social.UserName(), social.ServerSecret(),
        [this, alive](std::optional<DUXServerParsingService::LoginReply> reply, long status) {
            if (alive.expired()) return;
            busy_ = false;
            // Tested before the reply, because a refusal may come without one and would otherwise
            // be retried.
            if (status == HTTP_FORBIDDEN) return Refused("login");
            if (!reply) return Failed();
            DUXFacebookService* social = GameSystem::Instance()->facebookService.get();
            // A reply without a secret leaves the stored one in place.
            if (!reply->secret.empty() && social) social->SetServerSecret(reply->secret);
            serverRecord_ = reply->data;
            const KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
            const std::string local = progress ? progress->GenStringFromData() : "";
            // Pushed next frame when this device holds more than the server.
            synced_ = ServerHoldsLess(serverRecord_, local) ? serverRecord_ : local;
            failures_ = 0;
            delay_ = FIRST_RETRY_SECONDS;
            stage_ = Stage::Ready;
            Debug::Log("game server: logged in as " + userId_);
        });
}

void PlayerSync::StartPush(DUXServerParsingService& client, DUXFacebookService& social,
                           const std::string& record) {
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    client.PushPlayerData(userId_, record, social.ServerSecret(),
                          [this, alive, record](bool ok, long status) {
                              if (alive.expired()) return;
                              busy_ = false;
                              if (status == HTTP_FORBIDDEN) return Refused("progress update");
                              // Only a 200 stores the record; anything else is tried again.
                              if (!ok || status != 200) return Failed();
                              // Takes the record that was sent, not the current one: progress made
                              // while the push was under way still differs and goes out next.
                              synced_ = serverRecord_ = record;
                              failures_ = 0;
                              delay_ = FIRST_RETRY_SECONDS;
                              Debug::Log("game server: progress " + record + " stored");
                          });
}

// The stage is left alone, so Update repeats the same step once nextTry_ has passed.
void PlayerSync::Failed() {
    ++failures_;
    wait_ = delay_;
    nextTry_ = platform::Time::unscaledTime() + wait_;
    Debug::Log("game server: request failed; trying again in " +
               std::to_string(static_cast<int>(wait_)) + " s");
    // The waits run 2, 4, 8 and so on to 256 seconds, then stay at 300, as 512 is cut down.
    delay_ = std::min(delay_ * 2, LONGEST_RETRY_SECONDS);
}

// Only a change of user id leads out of this stage. told_ is not reset by that change, so a second
// refused account gets a log line but no toast.
void PlayerSync::Refused(const std::string& what) {
    stage_ = Stage::Refused;
    Debug::Log("game server: " + what + " refused (403): the server holds this player with " +
               "another secret; progress is no longer sent from this device");
    if (told_) return;
    told_ = true;
    NativeToastsHelper::ShowShortToast(KRO_Locale::IsKm()
                                           ? "ម៉ាស៊ីនមេមិនទទួលស្គាល់គណនីនេះទេ"
                                           : "The game server does not accept this account");
}
