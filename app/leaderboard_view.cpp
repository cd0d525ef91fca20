#include "app/leaderboard_view.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "bot/round_player.h"
#include "core/game_system.h"
#include "online/facebook_service.h"
#include "online/leaderboard.h"
#include "online/player_sync.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"
#include "platform/image/picture.h"
#include "platform/ui/graphic.h"

namespace {

std::string LabelText(const platform::Label* label) {
    return label ? label->text() : "";
}

const platform::Image* PictureOf(const KRO_LeaderboardItem& item) {
    return item.profilePic ? item.profilePic->GetComponent<platform::Image>() : nullptr;
}

}  // namespace

std::string LeaderboardField(const std::string& text) {
    // A name may hold anything the server lets through; one row must stay one line of four
    // fields, so the characters that would break it are written as escapes.
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

int RunLeaderboardView(const LeaderboardViewOptions& options) {
    platform::HeadlessHost host;
    Velunor::GameFlowPlayer flow(host, options.khmer);
    if (!flow.StartApp() || !flow.ChooseLanguage()) {
        std::fprintf(options.err, "leaderboard: %s\n", flow.error().c_str());
        return 3;
    }
    const auto frame = std::chrono::duration<float>(host.frameSeconds());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<float>(options.maxSeconds);
    auto runUntil = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host.RunFrames(1);
            std::this_thread::sleep_for(frame);
        }
        return done();
    };
    DUXFacebookService* social = GameSystem::Instance()->facebookService.get();
    if (options.name) {
        if (!flow.LogIn(*options.name)) {
            std::fprintf(options.err, "leaderboard: %s\n", flow.error().c_str());
            return 3;
        }
        // The board should list the player: its login and progress go to the server first.
        auto* sync =
            GameSystem::Instance()->parsingService->gameObject()->GetComponent<PlayerSync>();
        if (sync && !runUntil([&] { return sync->Settled(); }))
            std::fprintf(options.err, "leaderboard: the game server has not taken the player\n");
    }
    if (!host.Tap("LeaderboardButton")) {
        std::fprintf(options.err, "leaderboard: the start menu has no leaderboard button to tap\n");
        return 3;
    }
    platform::GameObject* panel = platform::GameObject::Find("LeaderboardPanel");
    auto* board = panel ? panel->GetComponent<KRO_LeaderboartController>() : nullptr;
    if (!board) {
        std::fprintf(options.err, "leaderboard: the leaderboard did not open\n");
        return 3;
    }

    // Replies take real time: frames run at about the host's rate until everything is in.
    const bool loggedIn = options.name && social && social->IsUserLogin();
    runUntil([&] {
        return board->filled() && !board->PicturesLoading() && (!loggedIn || board->myRank());
    });
    if (!board->listArrived()) {
        std::fprintf(options.err, "leaderboard: no player list came from the game server\n");
        return 1;
    }

    // A copied row starts with the picture its template showed; only a picture its own loader
    // set counts as the row's.
    const platform::Image* first =
        board->defaultItem ? PictureOf(*board->defaultItem->GetComponent<KRO_LeaderboardItem>())
                           : nullptr;
    bool firstRow = true;
    for (platform::GameObject* row : board->content->Children()) {
        auto* item = row->GetComponent<KRO_LeaderboardItem>();
        // An empty list leaves the template row as laid out, with no rank: it is no player's row.
        if (!item || !row->activeSelf() || LabelText(item->txtRank).empty()) continue;
        const platform::Image* image = PictureOf(*item);
        std::string picture = "none";
        if (image && image->sprite && (firstRow || !first || image->sprite != first->sprite))
            picture =
                std::to_string(image->sprite->width) + "x" + std::to_string(image->sprite->height);
        firstRow = false;
        std::fprintf(options.out, "%s\t%s\t%s\t%s\n",
                     LeaderboardField(LabelText(item->txtRank)).c_str(),
                     LeaderboardField(LabelText(item->txtName)).c_str(),
                     LeaderboardField(LabelText(item->txtNumMedal)).c_str(), picture.c_str());
    }
    if (loggedIn)
        std::fprintf(options.out, "you\t%s\t%s\n",
                     board->myRank() ? ("#" + std::to_string(board->myRank())).c_str() : "none",
                     LeaderboardField(social->UserName()).c_str());
    return 0;
}
