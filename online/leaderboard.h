#pragma once
// The leaderboard panel of the start menus: a scrolling list of every player the game server
// knows, best first, each row with rank, name, medal count and round profile picture.
//
//   KRO_LeaderboardItem         one row; only references to its parts
//   KRO_LeaderboartController   fills the list once, when it starts, and starts the pictures
//   FacebookController          on the menu: the login button, the leaderboard button, the panel

#include <memory>
#include <optional>
#include <vector>

#include "online/server_parsing_service.h"
#include "platform/engine/component.h"

namespace platform {
class GameObject;
class GridLayout;
class Label;
}  // namespace platform

class KRO_LeaderboardItem : public platform::Component {
  public:
    VELUNOR_CLONEABLE(KRO_LeaderboardItem)

    platform::GameObject* profilePic = nullptr;
    platform::Label* txtName = nullptr;
    platform::Label* txtRank = nullptr;
    platform::GameObject* medal = nullptr;
    platform::Label* txtNumMedal = nullptr;
    platform::Label* txtTotalScore = nullptr;

    void RemapReferences(const platform::CloneMap& map) override {
        map.Remap(profilePic);
        map.Remap(txtName);
        map.Remap(txtRank);
        map.Remap(medal);
        map.Remap(txtNumMedal);
        map.Remap(txtTotalScore);
    }
};

class KRO_LeaderboartController : public platform::Component {
  public:
    platform::GameObject* content = nullptr;
    platform::GameObject* defaultItem = nullptr;
    // The logged-in player's own place on the whole board ("#" and the rank), shown once the
    // server has told it; hidden for a player who is not logged in.
    platform::Label* txtMyRank = nullptr;

    // Shown for a player record the server sent without a name.
    static constexpr const char* NAMELESS = "?";

    void Start() override;
    void Update() override;
    void OnDestroy() override { alive_.reset(); }

    // The fill step, given the server's list or no list (public for the tests and benchmarks).
    void Fill(std::optional<std::vector<KRO_Player>> players);
    // Names of 16 or more UTF-16 units: their first 13 units and "...".
    static std::string ShortName(const std::string& name);

    // What a viewer of the panel can ask: whether the fill step ran, whether it had a list, and
    // whether row pictures are still on their way.
    bool filled() const { return filled_; }
    bool listArrived() const { return listArrived_; }
    bool PicturesLoading() const;
    // The rank the server gave the logged-in player (0 until then).
    int myRank() const { return myRank_; }

  private:
    platform::GridLayout* grid_ = nullptr;
    bool rankAsked_ = false;
    int myRank_ = 0;
    bool filled_ = false;
    bool listArrived_ = false;
    std::vector<platform::RoutineHandle> pictureLoads_;
    // The server client lives for the run and may answer after this panel's scene has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FacebookController : public platform::Component {
  public:
    platform::Label* txtNumMedal = nullptr;
    platform::GameObject* buttonFacebook = nullptr;
    platform::GameObject* buttonLeaderboard = nullptr;
    platform::GameObject* canvasLeaderboard = nullptr;

    // A player logged in on an earlier run sees the menu as after a login.
    void Start() override;
    void OnDestroy() override { alive_.reset(); }

    void Login();
    void ShowLeaderboard();
    void HideLeaderboard();

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    void CheckLogin();
    void LoginCompletedCallBack();
    void LoginFailCallBack();
};
