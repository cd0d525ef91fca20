/*
 * Fills the leaderboard panel and drives the menu's login and leaderboard buttons. The list is
 * asked for in Start, and its reply goes to Fill, which sorts the players, makes a row for each
 * and starts the picture routines. The player's own rank takes a separate path: Update polls until
 * the login on the game server is through, then asks once. Replies may come after a component is
 * gone, so the callbacks hold a weak_ptr to its alive_ and test it before they touch a member.
 */
#include "online/leaderboard.h"

#include <algorithm>
#include <cstdint>

#include "core/game_system.h"
#include "online/facebook_service.h"
#include "online/player_sync.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/net/reachability.h"
#include "platform/text/utf8.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout.h"
#include "progress/shared_game_data.h"

using platform::Debug;

void KRO_LeaderboartController::Start() {
    grid_ = content ? content->GetComponent<platform::GridLayout>() : nullptr;
    GameSystem* context = GameSystem::Instance();
    if (!context->parsingService) return;
    // Captured as a weak_ptr on purpose: a copy of alive_ itself would keep the flag alive, and
    // the reset in OnDestroy would go unnoticed by the callback.
    std::weak_ptr<bool> alive = alive_;
    context->parsingService->GetAllPlayers(
        [this, alive](std::optional<std::vector<KRO_Player>> players) {
            if (alive.expired()) return;
            Fill(std::move(players));
        });
}

void KRO_LeaderboartController::Update() {
    if (rankAsked_) return;
    GameSystem* context = GameSystem::Instance();
    DUXFacebookService* social = context->facebookService.get();
    if (!social || !context->parsingService || !social->IsUserLogin()) return;
    // A new player is on the server only once its login there is through.
    auto* sync = context->parsingService->gameObject()->GetComponent<PlayerSync>();
    // LoggingIn also covers the pauses between login retries, while busy() holds the question back
    // during a push. A refused login does not block it, nor does a client object without a
    // PlayerSync.
    if (sync && (sync->stage() == PlayerSync::Stage::LoggingIn || sync->busy())) return;
    // Set before the request goes out, so a failed one is not repeated each frame; the label then
    // stays as it was.
    rankAsked_ = true;
    std::weak_ptr<bool> alive = alive_;
    context->parsingService->GetPlayerRank(
        social->UserId(), [this, alive](std::optional<KRO_Player> me) {
            if (alive.expired() || !me) return;
            myRank_ = me->rank;
            if (txtMyRank) {
                txtMyRank->SetText("#" + std::to_string(me->rank));
                txtMyRank->gameObject()->SetActive(true);
            }
        });
}

// Lengths are in UTF-16 units: a name of 15 is returned whole, one of 16 becomes at most 13 units
// and three dots.
std::string KRO_LeaderboartController::ShortName(const std::string& name) {
    if (platform::text::Utf16Length(name) < 16) return name;
    // The first 13 UTF-16 units, never half a surrogate pair.
    std::u32string kept;
    std::size_t units = 0;
    for (char32_t c : platform::text::DecodeUtf8(name)) {
        std::size_t width = c > 0xFFFF ? 2 : 1;
        // Twelve letters followed by an emoji stop here: 12 + 2 is 14, so the emoji is dropped
        // whole and 12 units are kept.
        if (units + width > 13) break;
        units += width;
        kept.push_back(c);
    }
    return platform::text::EncodeUtf8(kept) + "...";
}

// Handles stay in pictureLoads_ after their routines end; a finished one just no longer counts as
// running.
bool KRO_LeaderboartController::PicturesLoading() const {
    for (platform::RoutineHandle handle : pictureLoads_)
        if (IsRoutineRunning(handle)) return true;
    return false;
}

// A missing list hides the template row and leaves filled() true with listArrived() false, which
// is how a viewer tells a failed request from one still on its way.
void KRO_LeaderboartController::Fill(std::optional<std::vector<KRO_Player>> players) {
    Debug::Log("Done");
    filled_ = true;
    listArrived_ = players.has_value();
    if (!players) {
        if (defaultItem) defaultItem->SetActive(false);
        return;
    }
    // Sorted as (medal, position) pairs rather than moving the records and their texts about.
    struct Ranked {
        float medal;
        std::uint32_t index;
    };
    const std::size_t n = players->size();
    std::vector<Ranked> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = {(*players)[i].medal, static_cast<std::uint32_t>(i)};
    // Stable, so players with equal medals keep the server's order: medals 3, 7, 3 give positions
    // 1, 0, 2. The comparison needs medals that are not NaN, which KRO_Player's constructor sees
    // to.
    std::stable_sort(order.begin(), order.end(),
                     [](const Ranked& a, const Ranked& b) { return a.medal > b.medal; });
    for (const Ranked& ranked : order) Debug::Log(KRO_SharedGameData::FormatFloat(ranked.medal));

    GameSystem* context = GameSystem::Instance();
    for (std::size_t r = 1; r <= n && defaultItem && content; ++r) {
        KRO_Player& p = (*players)[order[r - 1].index];
        // The template itself becomes row 1 and the later rows are cloned from it after it was
        // filled, so each clone needs its own texts set below.
        platform::GameObject* row =
            r == 1 ? defaultItem : platform::GameObject::Instantiate(*defaultItem, content);
        row->SetParent(content);
        row->transform().localScale = {1, 1, 1};
        auto* item = row->GetComponent<KRO_LeaderboardItem>();
        if (!item) continue;
        if (item->txtRank) item->txtRank->SetText("#" + std::to_string(r));
        // Only an absent name turns into NAMELESS; an empty one stays empty.
        p.name = ShortName(p.name.value_or(NAMELESS));
        if (item->txtName) item->txtName->SetText(*p.name);
        if (item->txtNumMedal) item->txtNumMedal->SetText(KRO_SharedGameData::FormatFloat(p.medal));
        // A row without an id has no picture to fetch; it keeps the template's.
        if (!context->facebookService || !p.social_id || !item->profilePic) continue;
        if (auto* picture = item->profilePic->GetComponent<platform::Image>())
            if (auto handle = StartRoutine(
                    context->facebookService->LoadUserImageRoundWithCatch(*p.social_id, picture)))
                pictureLoads_.push_back(handle);
    }
    const float cellHeight = grid_ ? grid_->cellSize.y : 0;
    if (content) {
        const float count = static_cast<float>(n);
        // Each row takes its cell height plus 10, with 20 more for the whole list: 3 rows of
        // height 100 give 300 + 30 + 20 = 350.
        content->transform().size.y = cellHeight * count + 10 * count + 20;
        Debug::Log("Size y: (" + KRO_SharedGameData::FormatFloat(cellHeight) + ")" +
                   KRO_SharedGameData::FormatFloat(content->transform().size.y));
    }
}

void FacebookController::Start() {
    DUXFacebookService* service = GameSystem::Instance()->facebookService.get();
    if (service && service->IsUserLogin()) LoginCompletedCallBack();
}

void FacebookController::Login() {
    Debug::Log("login");
    if (!platform::Network::IsReachable()) {
        Debug::Log("facebook login: No Internet");
        return;
    }
    DUXFacebookService* service = GameSystem::Instance()->facebookService.get();
    if (!service) return;
    // The service outlives this menu: a handler finds out whether the menu is still there.
    std::weak_ptr<bool> alive = alive_;
    service->LoginCompletedCallBack.push_back([this, alive] {
        if (!alive.expired()) LoginCompletedCallBack();
    });
    service->LoginFailCallBack.push_back([this, alive] {
        if (!alive.expired()) LoginFailCallBack();
    });
    // Comes after both handlers are registered, so an outcome reported during this very call still
    // reaches them.
    service->PerformLogin();
}

void FacebookController::ShowLeaderboard() {
    if (canvasLeaderboard) canvasLeaderboard->SetActive(true);
}

void FacebookController::HideLeaderboard() {
    if (canvasLeaderboard) canvasLeaderboard->SetActive(false);
}

// Touches the buttons only when nobody is logged in; the medal count is refreshed in either case,
// as 0 without progress data.
void FacebookController::CheckLogin() {
    DUXFacebookService* service = GameSystem::Instance()->facebookService.get();
    if (!service || !service->IsUserLogin()) {
        if (buttonFacebook) buttonFacebook->SetActive(true);
        if (buttonLeaderboard) buttonLeaderboard->SetActive(false);
    }
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    if (txtNumMedal)
        txtNumMedal->SetText(KRO_SharedGameData::FormatFloat(progress ? progress->totalMedal : 0));
}

void FacebookController::LoginCompletedCallBack() {
    CheckLogin();
    // Has to follow CheckLogin, which shows this button when the service does not report a login.
    if (buttonFacebook) buttonFacebook->SetActive(false);
}

void FacebookController::LoginFailCallBack() {
    Debug::Log("Login Fail! try again");
}
