#include "app/leaderboard_view.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "bot/round_player.h"
#include "online/leaderboard.h"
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

struct LeaderboardView::State {
    LeaderboardViewOptions options;
    platform::HeadlessHost host;
    KRO_LeaderboartController* board = nullptr;
    std::chrono::steady_clock::time_point deadline;
    std::optional<int> code;

    // The start menu, its leaderboard button tapped; an exit code when that failed.
    std::optional<int> Open() {
        Velunor::GameFlowPlayer flow(host, options.khmer);
        if (!flow.StartApp() || !flow.ChooseLanguage()) {
            std::fprintf(options.err, "leaderboard: %s\n", flow.error().c_str());
            return 3;
        }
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
        // Replies take real time: frames run until everything is in or the time is up.
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<float>(options.maxSeconds));
        return std::nullopt;
    }

    int Print() const {
        if (!board->listArrived()) {
            std::fprintf(options.err, "leaderboard: no player list came from the game server\n");
            return 1;
        }
        // A copied row starts with the picture its template showed; only a picture its own
        // loader set counts as the row's.
        const platform::Image* first =
            board->defaultItem ? PictureOf(*board->defaultItem->GetComponent<KRO_LeaderboardItem>())
                               : nullptr;
        bool firstRow = true;
        for (platform::GameObject* row : board->content->Children()) {
            auto* item = row->GetComponent<KRO_LeaderboardItem>();
            // An empty list leaves the template row as laid out, with no rank: it is no
            // player's row.
            if (!item || !row->activeSelf() || LabelText(item->txtRank).empty()) continue;
            const platform::Image* image = PictureOf(*item);
            std::string picture = "none";
            if (image && image->sprite && (firstRow || !first || image->sprite != first->sprite))
                picture = std::to_string(image->sprite->width) + "x" +
                          std::to_string(image->sprite->height);
            firstRow = false;
            std::fprintf(options.out, "%s\t%s\t%s\t%s\n", LabelText(item->txtRank).c_str(),
                         LabelText(item->txtName).c_str(), LabelText(item->txtNumMedal).c_str(),
                         picture.c_str());
        }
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
    if ((s.board->filled() && !s.board->PicturesLoading()) ||
        std::chrono::steady_clock::now() >= s.deadline) {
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
