#pragma once
// The social-login service and the profile-picture pipeline.
//
// The social-login side connects to no social network. Its way in is a device account: the
// player types a name into the entry the menu installs (askName), and the service makes a
// random 128-bit id for it. Id, name and the game server's secret are kept in the preferences,
// so the player stays logged in from run to run; losing the preferences loses the account.
// Without an entry installed, or until the player logs in, the queries answer no and the actions
// do nothing and call nothing. The picture side does real work: it downloads a
// user's picture from the picture service, crops it to a circle, keeps it in a disk cache under
// "<data folder>/FacebookProfile/" and puts it on an image control. The loaders are routines the
// caller runs on one of its own components:
//
//   StartRoutine(service->LoadUserImageRoundWithCatch(player.social_id, row->profilePic));

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/image/picture.h"

namespace platform {
class Image;
}

class DUXFacebookResult {
  public:
    explicit DUXFacebookResult(bool result) : IsSuccessful(result) {}
    bool IsSuccessful;
};
using DUXFacebookDelegate = std::function<void(DUXFacebookResult)>;

class DUXFacebookService {
  public:
    static const std::string PUBLIC_PROFILE_PERMISSION;
    static const std::string EMAIL_PERMISSION;
    static const std::string USER_FRIENDS_PERMISSION;
    static const std::string PUBLISH_ACTIONS_PERMISSION;
    static constexpr const char* PROFILE_IMG_PATH = "/FacebookProfile/";

    std::vector<std::function<void()>> LoginCompletedCallBack;
    std::vector<std::function<void()>> LoginFailCallBack;

    // Social login: none of these reaches a network or calls what it is given.
    bool IsFacebookInit() const { return false; }
    void InitializeFacebook() {}
    void InitializeFacebook(std::function<void(bool)> onComplete);
    void InitCallback() {}
    void InitCallbackDelgate(std::function<void(bool)> onComplete);
    void ShowAllPermisstion() {}
    bool ContainsPermission(const std::string& permission) const;
    bool IsUserLogin() const;
    // Asks for a name through askName; a name logs the player in and runs every handler of
    // LoginCompletedCallBack, a cancel runs those of LoginFailCallBack. Either way both lists
    // are emptied: a handler belongs to one attempt. Already logged in: the completed handlers
    // run at once.
    void PerformLogin();
    void PerformFacebookLogin(DUXFacebookDelegate callBack);
    void PerformFacebookLoginOnlyProfilePermission(DUXFacebookDelegate callBack);
    void PerformFacebookLogout(std::function<void()> callBack);
    void PerformRequestUserFriendsPermission(DUXFacebookDelegate callBack);
    void PerformRequestPublishPermission(DUXFacebookDelegate callBack);
    void GetNameInWebGL(std::function<void(std::string)> OnComplete);
    void GetName(std::function<void(std::string)> OnComplete);
    // Shows the busy indicator; the callback is not called and only HideHandle hides it.
    void GetName(std::function<void()> OnComplete);
    void PerformPostScore(int score, DUXFacebookDelegate callBack);
    void PostScoreAutho() {}
    void GetScore() {}

    // The way in: the entry that asks the player for a name and answers with it, or with none
    // when the player cancels. Installed by the menu while it exists.
    using NameAnswer = std::function<void(std::optional<std::string>)>;
    std::function<void(NameAnswer)> askName;

    // The device account. Preference keys: the id, the name, and the secret the game server
    // gave this player at its first login (never logged).
    static constexpr const char* PREF_USER_ID = "PlayerSocialId";
    static constexpr const char* PREF_USER_NAME = "PlayerName";
    static constexpr const char* PREF_SERVER_SECRET = "PlayerServerSecret";
    // Makes the account for `name` (trimmed) with a new id; false, and nothing changes, for a
    // name the game server would refuse.
    bool LoginWithName(const std::string& name);
    // Empty while logged out.
    std::string UserId() const;
    std::string UserName() const;
    std::string ServerSecret() const;
    void SetServerSecret(const std::string& secret);
    // A name the game server takes: some visible character, no control characters, at most
    // MAX_NAME_UNITS UTF-16 units; `why` says what is wrong.
    static constexpr std::size_t MAX_NAME_UNITS = 32;
    static bool IsUsableName(const std::string& name, std::string* why = nullptr);
    // 32 lower-case hex digits from the system's random source.
    static std::string NewUserId();

    // The device's busy indicator, small style.
    void ShowHandle();
    void HideHandle();

    // Picture loaders (routines; the caller runs them on its own component).
    platform::Routine LoadUserImageRoundWithCatch(std::string userId, platform::Image* profilePic);
    platform::Routine LoadUserImageWithCatch(std::string userId, platform::Image* profilePic);
    platform::Routine LoadUserImage(std::string userId, platform::Image* profilePic);
    platform::Routine LoadUserImageNoRound(std::string userId, platform::Image* profilePic);
    void ClearProfilesImageCatch();

    // The picture address of a user: the picture service's base address, the user id (encoded
    // for a URL path) and "/picture?type=large".
    static std::string PictureUrl(const std::string& userId);
    // The circle crop: the s × s block at the picture's bottom-left corner (s the smaller side),
    // pixels outside the circle of radius s div 2 around the corner point (r, r) made transparent.
    static platform::Picture CropImageInCircle(const platform::Picture& source);
    // Cache key <-> file name: every "/" becomes "%" and back.
    static std::string ImportUrl(const std::string& key);
    static std::string ExportUrl(const std::string& name);
    // The cache folder: the persistent data folder followed by PROFILE_IMG_PATH.
    static std::string CacheFolder();

    // Pictures are shown at this many pixels a side: a download is decoded (a JPEG at a reduced
    // scale) and shrunk to it, so a row keeps no more than what it shows.
    static constexpr int PICTURE_SHOWN_SIDE = 200;
    // The largest picture a download may decode to (pixels per side, pixels in all); a JPEG may
    // be larger as long as its reduced scale fits.
    static constexpr int MAX_PICTURE_SIDE = 1024;
    static constexpr std::size_t MAX_PICTURE_PIXELS = 1024u * 1024u;
    // The worker's jobs (plain functions of the bytes): decode and shrink, and the circle on top.
    static std::optional<platform::Picture> DecodeSquare(std::span<const std::uint8_t> bytes,
                                                         std::string* error);
    static std::optional<platform::Picture> DecodeRound(std::span<const std::uint8_t> bytes,
                                                        std::string* error);

  private:
    std::shared_ptr<const platform::Picture> LoadImage(const std::string& key);
    bool SaveImage(const platform::Picture& picture, const std::string& key);
    // The uncached loaders: download, decode and show, cropped to the circle when round.
    platform::Routine LoadUncached(std::string userId, platform::Image* profilePic, bool round);
};
