#include "scenes/leaderboard_panel.h"

#include <algorithm>

#include "online/leaderboard.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/scroll_rect.h"
#include "scenes/menu_widgets.h"
#include "screens/progress_badges.h"

using platform::FontRole;
using platform::GameObject;
using namespace menus;

namespace {

constexpr float LIST_WIDTH = 920;
// The list's view ends below the player's own medal count, so rows scrolled up vanish under
// the view's edge instead of running over it.
constexpr float LIST_HEIGHT = 1000;
constexpr float LIST_Y = -40;
constexpr float ROW_WIDTH = 900;
constexpr float ROW_HEIGHT = 140;

// Keeps the list's scroll limits in line with the height the leaderboard gives its content:
// the first row at the top of the view, scrolling down to the last one.
class LeaderboardScrollFit : public platform::Component {
  public:
    platform::ScrollRect* scroll = nullptr;

    void LateUpdate() override {
        if (!scroll || !scroll->content) return;
        const float contentHeight = scroll->content->transform().size.y;
        // Refit only on a change of height: doing it every frame would put the list back at its
        // top and undo the player's scrolling.
        if (contentHeight == fittedHeight_) return;
        fittedHeight_ = contentHeight;
        const float view = gameObject()->transform().size.y;
        // Positions refer to centres with y up. Ten rows are 1490 high, so top is (1080 - 1490) /
        // 2 = -205, which puts the content's upper edge at -205 + 745 = 540, level with the
        // view's.
        const float top = (view - contentHeight) / 2;
        scroll->minPosition = {0, top};
        // Ten rows scroll from -205 up to 205, where the last row meets the lower edge. A single
        // row gives top = 470, and the maximum is 470 too, so a short list stays put.
        scroll->maxPosition = {0, std::max(top, -top)};
        scroll->content->transform().localPosition.y = top;
    }

  private:
    // No real height is negative, so the first pass always fits the content.
    float fittedHeight_ = -1;
};

// The medal as the menu shows it: a gold disc with a star.
GameObject* MedalBadge(GameObject* parent, platform::Vec3 at, float size) {
    GameObject* medal = Node("MedalIcon", parent, at, {size, size});
    AddImage(medal, ACCENT, platform::Image::Shape::Circle, false);
    style::IconNode(medal, style::icon::MEDAL, {0, 0, 0}, size * 0.53f, style::TextOn(ACCENT));
    return medal;
}

GameObject* TemplateRow(GameObject* content) {
    GameObject* row = Node("Row", content, {0, 0, 0}, {ROW_WIDTH, ROW_HEIGHT});
    AddImage(row, BACKGROUND, platform::Image::Shape::RoundedRect, false);
    auto* item = row->AddComponent<KRO_LeaderboardItem>();
    item->txtRank = LabelNode("Rank", row, {-380, 0, 0}, {120, 100}, "", 48, FontRole::Ui, ACCENT)
                        ->GetComponent<platform::Label>();
    // Until its picture arrives a row shows a plain disc.
    item->profilePic = Node("Picture", row, {-250, 0, 0}, {110, 110});
    AddImage(item->profilePic, BUTTON_QUIET, platform::Image::Shape::Circle, false);
    item->txtName = LabelNode("Name", row, {20, 0, 0}, {400, 100}, "", 44, FontRole::Ui)
                        ->GetComponent<platform::Label>();
    item->txtName->align = platform::TextAlign::Left;
    item->medal = MedalBadge(row, {270, 0, 0}, 70);
    item->txtNumMedal = LabelNode("MedalCount", row, {370, 0, 0}, {120, 100}, "", 48, FontRole::Ui)
                            ->GetComponent<platform::Label>();
    item->txtTotalScore =
        LabelNode("TotalScore", row, {370, -45, 0}, {120, 40}, "", 28, FontRole::Ui)
            ->GetComponent<platform::Label>();
    return row;
}

}  // namespace

GameObject* Leaderboard(GameObject* canvas, GameObject* soundSource, const LeaderboardTexts& texts,
                        FontRole font) {
    auto* facebook = canvas->AddComponent<FacebookController>();

    // The panel covers the whole menu, as the round's panels do: taps and keys reach only its
    // own buttons while it is open.
    GameObject* board = Node("LeaderboardPanel", canvas, {0, 0, 0}, {CANVAS_WIDTH, CANVAS_HEIGHT});
    AddImage(board, style::PANEL_SHADE);
    AddImage(Node("Card", board, {0, 0, 0}, {980, 1500}), CARD, platform::Image::Shape::RoundedRect,
             false);
    LabelNode("Title", board, {0, 650, 0}, {900, 120}, texts.title, 64, font, ACCENT);

    // The player's own medal count.
    GameObject* mine = Node("MyMedals", board, {0, 540, 0}, {400, 90});
    MedalBadge(mine, {-60, 0, 0}, 70);
    GameObject* count = LabelNode("Count", mine, {60, 0, 0}, {160, 90}, "", 52, FontRole::Ui);
    // A Khmer menu shows the player's own count in Khmer digits; the rows keep the list's digits.
    if (font == FontRole::UnicodeKhmer) style::KhmerDigits::On(count);
    facebook->txtNumMedal = count->GetComponent<platform::Label>();
    mine->AddComponent<KRO_Medal>()->txtNumMedal = facebook->txtNumMedal;

    GameObject* list = Node("List", board, {0, LIST_Y, 0}, {LIST_WIDTH, LIST_HEIGHT});
    GameObject* content = Node("Content", list, {0, 0, 0}, {LIST_WIDTH, LIST_HEIGHT});
    auto* grid = content->AddComponent<platform::GridLayout>();
    grid->columns = 1;
    grid->cellSize = {ROW_WIDTH, ROW_HEIGHT};
    grid->spacing = {0, 10};
    auto* scroll = list->AddComponent<platform::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->vertical = true;
    list->AddComponent<LeaderboardScrollFit>()->scroll = scroll;

    auto* controller = board->AddComponent<KRO_LeaderboartController>();
    controller->content = content;
    controller->defaultItem = TemplateRow(content);
    // Shown once the server has told a logged-in player its place.
    GameObject* myRank =
        LabelNode("MyRank", board, {300, 540, 0}, {240, 90}, "", 52, FontRole::Ui, ACCENT);
    myRank->SetActive(false);
    controller->txtMyRank = myRank->GetComponent<platform::Label>();

    GameObject* close = ButtonNode("CloseButton", board, {0, -650, 0}, {300, 130}, texts.close, 48,
                                   font, BUTTON_QUIET, [facebook] { facebook->HideLeaderboard(); });
    AddClickSound(close, soundSource);
    board->SetActive(false);
    facebook->canvasLeaderboard = board;

    GameObject* open =
        ButtonNode("LeaderboardButton", canvas, {-220, -760, 0}, {400, 140}, texts.title, 44, font,
                   BUTTON_QUIET, [facebook] { facebook->ShowLeaderboard(); });
    AddClickSound(open, soundSource);
    facebook->buttonLeaderboard = open;
    GameObject* login = ButtonNode("LoginButton", canvas, {220, -760, 0}, {400, 140}, texts.login,
                                   44, font, BUTTON_QUIET, [facebook] { facebook->Login(); });
    AddClickSound(login, soundSource);
    facebook->buttonFacebook = login;

    GameObject* entry = NameEntryPanel(canvas, soundSource, texts.nameEntry, font);

    // Drawn last, so that the panels cover the menu when shown.
    board->SetAsLastSibling();
    entry->SetAsLastSibling();
    return board;
}
