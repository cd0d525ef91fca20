#include "app/leaderboard_view.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

struct LeaderboardView::State {
    LeaderboardViewOptions options;
    platform::HeadlessHost host;
    std::optional<Velunor::GameFlowPlayer> flow;
    DUXFacebookService* social = nullptr;
    PlayerSync* sync = nullptr;  // set while the login's progress is on its way to the server
    KRO_LeaderboartController* board = nullptr;
    bool loggedIn = false;
    std::chrono::steady_clock::time_point deadline;
    std::optional<int> code;

    // The start menu, logged in when a name is given; an exit code when that failed.
    std::optional<int> Open() {
        flow.emplace(host, options.khmer);
        if (!flow->StartApp() || !flow->ChooseLanguage()) {
            std::fprintf(options.err, "leaderboard: %s\n", flow->error().c_str());
            return 3;
        }
        // Replies take real time: frames run until everything is in or the time is up.
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<float>(options.maxSeconds));
        social = GameSystem::Instance()->facebookService.get();
        if (!options.name) return OpenBoard();
        if (!flow->LogIn(*options.name)) {
            std::fprintf(options.err, "leaderboard: %s\n", flow->error().c_str());
            return 3;
        }
        // The board should list the player: its login and progress go to the server first.
        sync = GameSystem::Instance()->parsingService->gameObject()->GetComponent<PlayerSync>();
        return sync ? std::nullopt : OpenBoard();
    }

    std::optional<int> OpenBoard() {
        sync = nullptr;
        if (!host.Tap("LeaderboardButton")) {
            std::fprintf(options.err,
                         "leaderboard: the start menu has no leaderboard button to tap\n");
            return 3;
        }
        platform::GameObject* panel = platform::GameObject::Find("LeaderboardPanel");
        board = panel ? panel->GetComponent<KRO_LeaderboartController>() : nullptr;
        if (!board) {
            std::fprintf(options.err, "leaderboard: the leaderboard did not open\n");
            return 3;
        }
        loggedIn = options.name && social && social->IsUserLogin();
        return std::nullopt;
    }

    bool BoardDone() const {
        return board->filled() && !board->PicturesLoading() && (!loggedIn || board->myRank());
    }

    int Print() const {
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
            // An empty list leaves the template row as laid out, with no rank: it is no player's
            // row.
            if (!item || !row->activeSelf() || LabelText(item->txtRank).empty()) continue;
            const platform::Image* image = PictureOf(*item);
            std::string picture = "none";
            if (image && image->sprite && (firstRow || !first || image->sprite != first->sprite))
                picture = std::to_string(image->sprite->width) + "x" +
                          std::to_string(image->sprite->height);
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
};

LeaderboardView::LeaderboardView(const LeaderboardViewOptions& options)
    : state_(std::make_unique<State>()) {
    state_->options = options;
    state_->code = state_->Open();
}

LeaderboardView::~LeaderboardView() = default;

float LeaderboardView::frameSeconds() const {
    return state_->host.frameSeconds();
}

std::optional<int> LeaderboardView::Step() {
    State& s = *state_;
    if (s.code) return s.code;
    const bool late = std::chrono::steady_clock::now() >= s.deadline;
    if (s.sync) {
        if (!s.sync->Settled() && !late) {
            s.host.RunFrames(1);
            return std::nullopt;
        }
        if (!s.sync->Settled())
            std::fprintf(s.options.err, "leaderboard: the game server has not taken the player\n");
        if ((s.code = s.OpenBoard())) return s.code;
    }
    if (s.BoardDone() || late) {
        s.code = s.Print();
        return s.code;
    }
    s.host.RunFrames(1);
    return std::nullopt;
}

int RunLeaderboardView(const LeaderboardViewOptions& options) {
    LeaderboardView view(options);
    [[maybe_unused]] const auto frame = std::chrono::duration<float>(view.frameSeconds());
    for (;;) {
        if (auto code = view.Step()) return *code;
#ifdef __EMSCRIPTEN__
        // The replies come through the page's event loop, which runs while this waits.
        emscripten_sleep(static_cast<unsigned>(view.frameSeconds() * 1000));
#else
        std::this_thread::sleep_for(frame);
#endif
    }
}
