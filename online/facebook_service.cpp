/*
 * Keeps a player's account in the preferences and brings profile pictures from the network or the
 * disk cache onto image controls. The account side checks the stored id and name again at each
 * query, and a login attempt ends by running one of two handler lists and emptying both. The
 * picture loaders are coroutines: they wait for the download, hand its bytes to a decode worker,
 * wait again, and set the control's sprite last. The two caching loaders try the disk first and
 * write back what they fetched, and the round one can also build its circle from the plain cached
 * picture. A failure is logged and leaves the control as it was.
 */
#include "online/facebook_service.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include "online/online_settings.h"
#include "platform/engine/debug.h"
#include "platform/image/decode_worker.h"
#include "platform/image/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/services/busy_indicator.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/nrbf.h"
#include "platform/store/player_prefs.h"
#include "platform/text/utf8.h"
#include "platform/ui/graphic.h"

using platform::Debug;
using platform::Picture;

const std::string DUXFacebookService::PUBLIC_PROFILE_PERMISSION = "public_profile";
const std::string DUXFacebookService::EMAIL_PERMISSION = "email";
const std::string DUXFacebookService::USER_FRIENDS_PERMISSION = "user_friends";
const std::string DUXFacebookService::PUBLISH_ACTIONS_PERMISSION = "publish_actions";

namespace {

// Longest file name the file systems we run on take.
constexpr std::size_t MAX_FILE_NAME = 255;

// A cache file name that stays inside the cache folder: no "/" (ImportUrl replaced them), no NUL
// (which would cut the name short), not "." or "..", and short enough to be a file name.
bool IsSafeFileName(const std::string& name) {
    // The size is in bytes, not characters. The prefix "profileRound" takes 12 of the 255, which
    // leaves 243 for the user id; an id of 244 bytes has no round cache name, though "profile"
    // plus that id (251) still fits.
    return !name.empty() && name != "." && name != ".." && name.size() <= MAX_FILE_NAME &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Hands the picture over as shared and read-only, the form a control's sprite takes, so several
// holders can keep the same pixels without one changing them under another.
std::shared_ptr<const Picture> Shared(Picture picture) {
    return std::make_shared<const Picture>(std::move(picture));
}

// One set of limits for downloads and for cached files alike. A picture that passes as a download
// and is shrunk to the shown side therefore also passes when it is read back from the cache.
platform::DecodeLimits AvatarLimits() {
    platform::DecodeLimits limits;
    limits.maxSide = DUXFacebookService::MAX_PICTURE_SIDE;
    limits.maxPixels = DUXFacebookService::MAX_PICTURE_PIXELS;
    limits.fitSide = DUXFacebookService::PICTURE_SHOWN_SIDE;
    return limits;
}

// A null target or a null picture changes nothing, so a failed load keeps whatever the control
// showed. The loaders call this after their waits with the raw pointer they were given: the
// control must live until the routine ends.
void SetPicture(platform::Image* target, std::shared_ptr<const Picture> picture) {
    if (target && picture) target->sprite = std::move(picture);
}

}  // namespace

// ---- social login: a device account, or no and nothing -----------------------------------------

namespace {

// Accepts exactly the form NewUserId writes. Upper-case digits are refused, so a change to the
// id's alphabet or length must be made in both places, or stored accounts read as logged out.
bool IsUserId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Runs each queued handler once, in the order they were added. An empty std::function is skipped,
// since calling it would throw.
void RunAndForget(std::vector<std::function<void()>>& handlers) {
    // A handler may start another attempt: it must find the lists empty.
    std::vector<std::function<void()>> run;
    // After the swap the loop walks a local vector, so a handler that adds to the member list
    // neither invalidates the iteration nor gets its new entry run in this round.
    run.swap(handlers);
    for (auto& handler : run)
        if (handler) handler();
}

}  // namespace

// Four 32-bit draws give eight hex digits each, 32 in all. The lowest four bits come out first, so
// a draw of 0x1234ABCD is written "dcba4321"; the order does not matter for a random id.
std::string DUXFacebookService::NewUserId() {
    std::random_device source;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int i = 0; i < 8; ++i, bits >>= 4) id += hex[bits & 15];
    }
    return id;
}

// Checks character by character first and length last, and reports the first problem found. On
// success `why` is left untouched, so a caller should read it only after a false.
bool DUXFacebookService::IsUsableName(const std::string& name, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    bool visible = false;
    for (char32_t c : platform::text::DecodeUtf8(name)) {
        // U+FFFD is what decoding puts in place of malformed bytes. A name that really contains
        // that character is refused by the same test.
        if (c == 0xFFFD) return fail("the name is not valid UTF-8");
        // Covers the C0 controls, delete with the C1 controls (0x7F to 0x9F), and the Unicode line
        // and paragraph separators, which would break a one-line name.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029)
            return fail("the name holds control characters");
        if (!platform::text::IsUnicodeWhiteSpace(c)) visible = true;
    }
    // Reached with nothing visible both for an empty string, where the loop never ran, and for a
    // name made of white space alone.
    if (!visible) return fail("the name is empty");
    // Counted in UTF-16 units, not bytes or characters: an emoji outside the basic plane takes
    // two, so 16 of them fill the limit of 32 and a 17th is refused.
    if (platform::text::Utf16Length(name) > MAX_NAME_UNITS) return fail("the name is too long");
    return true;
}

// There is no separate logged-in flag: the state is derived from the two stored values. A missing
// or damaged id or name means logged out, and the getters below then answer with an empty string.
bool DUXFacebookService::IsUserLogin() const {
    return IsUserId(platform::PlayerPrefs::GetString(PREF_USER_ID)) &&
           IsUsableName(platform::PlayerPrefs::GetString(PREF_USER_NAME));
}

std::string DUXFacebookService::UserId() const {
    return IsUserLogin() ? platform::PlayerPrefs::GetString(PREF_USER_ID) : "";
}

std::string DUXFacebookService::UserName() const {
    return IsUserLogin() ? platform::PlayerPrefs::GetString(PREF_USER_NAME) : "";
}

// Empty has two meanings here: the player is logged out, or is logged in but has no secret stored
// yet, as right after LoginWithName.
std::string DUXFacebookService::ServerSecret() const {
    return IsUserLogin() ? platform::PlayerPrefs::GetString(PREF_SERVER_SECRET) : "";
}

// Stores without looking at the login state, while ServerSecret reads it back only for a logged-in
// player. Call it after the account exists, because LoginWithName deletes any secret already
// there.
void DUXFacebookService::SetServerSecret(const std::string& secret) {
    platform::PlayerPrefs::SetString(PREF_SERVER_SECRET, secret);
    platform::PlayerPrefs::Save();
}

// The name is checked before the first write, so a refusal leaves an existing account whole. A
// usable name always gets a fresh id, even when someone is logged in, and so replaces that
// account.
bool DUXFacebookService::LoginWithName(const std::string& typed) {
    const std::string name = platform::text::Trim(typed);
    std::string why;
    if (!IsUsableName(name, &why)) {
        Debug::Log("login: " + why);
        return false;
    }
    platform::PlayerPrefs::SetString(PREF_USER_ID, NewUserId());
    platform::PlayerPrefs::SetString(PREF_USER_NAME, name);
    // A secret belongs to the id it was made for.
    platform::PlayerPrefs::DeleteKey(PREF_SERVER_SECRET);
    // Written now: an account lost to a crash would be a new player on the board.
    platform::PlayerPrefs::Save();
    Debug::Log("login: a device account for " + name);
    return true;
}

// Ends in one of three ways: at once when an account exists, with nothing run or emptied when no
// entry is installed, or later, when the entry answers.
void DUXFacebookService::PerformLogin() {
    if (IsUserLogin()) {
        RunAndForget(LoginCompletedCallBack);
        LoginFailCallBack.clear();
        return;
    }
    if (!askName) return;
    // The answer may arrive long after this call returns, and the lambda holds a plain `this`: the
    // service must still exist then. No name and a name LoginWithName refuses are treated alike,
    // as a failed attempt.
    askName([this](std::optional<std::string> name) {
        if (name && LoginWithName(*name)) {
            // The other list is emptied before the handlers run, so handlers that one of them
            // queues for a further attempt are kept. The failure branch follows the same order.
            LoginFailCallBack.clear();
            RunAndForget(LoginCompletedCallBack);
        } else {
            LoginCompletedCallBack.clear();
            RunAndForget(LoginFailCallBack);
        }
    });
}

void DUXFacebookService::InitializeFacebook(std::function<void(bool)>) {}
void DUXFacebookService::InitCallbackDelgate(std::function<void(bool)>) {}
bool DUXFacebookService::ContainsPermission(const std::string&) const {
    return false;
}
void DUXFacebookService::PerformFacebookLogin(DUXFacebookDelegate) {}
void DUXFacebookService::PerformFacebookLoginOnlyProfilePermission(DUXFacebookDelegate) {}
void DUXFacebookService::PerformFacebookLogout(std::function<void()>) {}
void DUXFacebookService::PerformRequestUserFriendsPermission(DUXFacebookDelegate) {}
void DUXFacebookService::PerformRequestPublishPermission(DUXFacebookDelegate) {}
void DUXFacebookService::GetNameInWebGL(std::function<void(std::string)>) {}
void DUXFacebookService::GetName(std::function<void(std::string)>) {}
void DUXFacebookService::GetName(std::function<void()>) {
    ShowHandle();
}
void DUXFacebookService::PerformPostScore(int, DUXFacebookDelegate) {}

void DUXFacebookService::ShowHandle() {
    platform::BusyIndicator::SetStyle(platform::BusyIndicatorStyle::Small);
    platform::BusyIndicator::StartAnimating();
}

void DUXFacebookService::HideHandle() {
    platform::BusyIndicator::StopAnimating();
}

// ---- addresses, names, the crop ----------------------------------------------------------------

std::string DUXFacebookService::PictureUrl(const std::string& userId) {
    // The id comes from the server: encoded, it cannot change the path or add a query.
    return OnlineSettings::PicturesBase() + platform::Http::UrlEncode(userId) +
           "/picture?type=large";
}

// A "/" in a key would name a subfolder, so "a/b" is stored as "a%b". The length stays the same,
// and multi-byte UTF-8 characters are untouched because their bytes are all 0x80 or above.
std::string DUXFacebookService::ImportUrl(const std::string& key) {
    std::string name = key;
    for (char& c : name)
        if (c == '/') c = '%';
    return name;
}

std::string DUXFacebookService::ExportUrl(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c == '%') c = '/';
    return key;
}

// PROFILE_IMG_PATH begins and ends with "/", so callers append the file name directly.
std::string DUXFacebookService::CacheFolder() {
    return platform::CachePath() + PROFILE_IMG_PATH;
}

// Starts from a fully transparent block and copies in only the pixels inside the circle, row by
// row. A picture that is not well formed gives back an empty one.
Picture DUXFacebookService::CropImageInCircle(const Picture& source) {
    Picture out;
    const int s = std::min(source.width, source.height);
    if (!platform::IsWellFormed(source)) return out;
    out.width = s;
    out.height = s;
    out.rgba.assign(static_cast<std::size_t>(s) * s * 4, 0);
    // Integer division before the cast keeps the radius whole: a side of 200 gives 100, a side of
    // 5 gives 2.
    const float r = static_cast<float>(s / 2);
    // Row y counts from the bottom of the picture as shown; memory rows go top down.
    auto inside = [r](int x, int y) {
        const float dy = static_cast<float>(y) - r;
        const float dx = static_cast<float>(x) - r;
        return r * r >= dy * dy + dx * dx;
    };
    const int centre = s / 2;
    for (int y = 0; y < s; ++y) {
        // The kept pixels of a row are the run centred on column r: find its half width with a
        // square root, then settle it with the exact test, so each pixel is touched once.
        const float dy = static_cast<float>(y) - r;
        const float room = r * r - dy * dy;
        if (room < 0) continue;
        // For a side of 200 and y = 199, dy is 99 and room is 10000 - 9801 = 199, so half starts
        // at 14 and the row keeps columns 86 to 114. The two loops below correct a square root
        // that rounding put off by a pixel.
        int half = static_cast<int>(std::sqrt(room));
        while (inside(centre + half + 1, y)) ++half;
        while (half >= 0 && !inside(centre + half, y)) --half;
        if (half < 0) continue;
        const int from = std::max(0, centre - half);
        // With an even side the run can pass the right edge: at y = 100 of 200, half is 100 and
        // centre + half is 200, one past the last column, so without the clamp the copy would
        // leave the row.
        const int to = std::min(s - 1, centre + half);
        // Turns y, counted from the bottom, into memory rows. With a source 300 high and a side of
        // 200, y = 0 reads source row 299 and writes output row 199, which is why the block comes
        // from the bottom of the picture.
        const std::size_t sourceRow = static_cast<std::size_t>(source.height - 1 - y);
        const std::size_t outRow = static_cast<std::size_t>(s - 1 - y);
        std::memcpy(&out.rgba[(outRow * s + from) * 4],
                    &source.rgba[(sourceRow * source.width + from) * 4],
                    static_cast<std::size_t>(to - from + 1) * 4);
    }
    return out;
}

// ---- the cache ---------------------------------------------------------------------------------

std::shared_ptr<const Picture> DUXFacebookService::LoadImage(const std::string& key) {
    const std::string name = ImportUrl(key);
    if (!IsSafeFileName(name)) {
        Debug::Log("error load profile facebook : the cache name of \"" + key.substr(0, 64) +
                   "\" is not usable");
        return nullptr;
    }
    const std::string path = CacheFolder() + name;
    std::error_code ec;
    // No file yet is the ordinary miss, so it is not logged, unlike the failures around it.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    platform::FileRead file = platform::ReadWholeFile(path);
    if (!file.Ok()) {
        Debug::Log("error load profile facebook : " + file.error);
        return nullptr;
    }
    // A file that is not ours (not the byte array, or not a picture) counts as a miss; the
    // loader downloads again and writes over it.
    auto array = platform::nrbf::ReadByteArray(file.Bytes());
    if (!array) {
        Debug::Log("error load profile facebook : " + name + " is not a picture file (" +
                   array.GetError().Describe() + ")");
        return nullptr;
    }
    // Our own files hold at most what a row shows: read here, on the frame, within the same
    // limits as a download.
    std::string error;
    auto picture = platform::DecodeImage(array.Get(), &error, AvatarLimits());
    if (!picture) {
        Debug::Log("error load profile facebook : " + name + ": " + error);
        return nullptr;
    }
    return Shared(std::move(*picture));
}

// The counterpart of LoadImage: same name rule, and the same layers in reverse, a PNG inside a
// serialized byte array. A change to one format must be made in both, or each cached file becomes
// a miss.
bool DUXFacebookService::SaveImage(const Picture& picture, const std::string& key) {
    const std::string name = ImportUrl(key);
    if (!IsSafeFileName(name)) {
        Debug::Log("error save profile facebook : the cache name of \"" + key.substr(0, 64) +
                   "\" is not usable");
        return false;
    }
    std::string error;
    if (!platform::CreateDirectories(CacheFolder(), &error)) {
        Debug::Log("error save profile facebook : " + error);
        return false;
    }
    // PNG is lossless and has an alpha channel, so the transparent surroundings of a round picture
    // survive the trip through the cache.
    auto png = platform::EncodePng(picture);
    auto file = platform::nrbf::WriteByteArray(png);
    // Written beside and renamed over: a crash never leaves half a picture under the name.
    if (!platform::WriteFileAtomic(
            CacheFolder() + name,
            std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), &error)) {
        Debug::Log("error save profile facebook : " + error);
        return false;
    }
    return true;
}

// Removes the folder itself along with its files; SaveImage creates it again when needed. A folder
// that does not exist is not an error for remove_all.
void DUXFacebookService::ClearProfilesImageCatch() {
    std::error_code ec;
    std::filesystem::remove_all(CacheFolder(), ec);
    if (ec) Debug::Log("error Clear Catch profile facebook : " + ec.message());
}

namespace {

// Starts the decode of a download on the worker.
std::shared_ptr<platform::DecodeJob> DecodeDownload(const platform::HttpRequest& request,
                                                    bool round) {
    return platform::DecodeInBackground(request.text(), round ? &DUXFacebookService::DecodeRound
                                                              : &DUXFacebookService::DecodeSquare);
}

// The condition holds its own reference to the job, so the job stays alive for as long as the wait
// does. Callers keep another one to take the result afterwards.
platform::WaitUntil WaitForDecode(std::shared_ptr<platform::DecodeJob> job) {
    return platform::WaitUntil([job = std::move(job)] { return job->Done(); });
}

}  // namespace

// Used as a worker job, so it works on its arguments alone and touches no service state or
// control. It only decodes and shrinks; the crop is left to DecodeRound.
std::optional<Picture> DUXFacebookService::DecodeSquare(std::span<const std::uint8_t> bytes,
                                                        std::string* error) {
    auto picture = platform::DecodeImage(bytes, error, AvatarLimits());
    if (!picture) return std::nullopt;
    return platform::ShrinkPicture(*picture, PICTURE_SHOWN_SIDE);
}

std::optional<Picture> DUXFacebookService::DecodeRound(std::span<const std::uint8_t> bytes,
                                                       std::string* error) {
    // Shrinks before cropping, so the circle is computed at the shown size and its edge is not
    // resampled afterwards.
    auto square = DecodeSquare(bytes, error);
    if (!square) return std::nullopt;
    return CropImageInCircle(*square);
}

// ---- the loaders -------------------------------------------------------------------------------

platform::Routine DUXFacebookService::LoadUserImageRoundWithCatch(std::string userId,
                                                                  platform::Image* profilePic) {
    // The round and plain versions have separate keys: user "7" has "profileRound7" and
    // "profile7". The id is taken by value because the coroutine still needs it after its waits,
    // when the caller's string may be gone.
    const std::string key = "profileRound" + userId;
    Debug::Log("Loading image.....");
    std::shared_ptr<const Picture> shown = LoadImage(key);
    if (!shown) {
        std::optional<Picture> round;
        if (auto cached = LoadImage("profile" + userId)) {
            // The plain picture saves a download. The result is stored under the round key below,
            // so the next load finds the finished circle and does not crop again.
            round = CropImageInCircle(platform::ShrinkPicture(*cached, PICTURE_SHOWN_SIDE));
        } else {
            auto request = platform::Http::Get(PictureUrl(userId));
            co_await platform::WaitFor(request);
            std::string error;
            if (request->hasError()) {
                error = request->error();
            } else {
                auto job = DecodeDownload(*request, true);
                // Nothing further down reads the request, so the routine lets go of it before
                // waiting for the decode.
                request.reset();
                co_await WaitForDecode(job);
                round = job->Take();
                if (!round) error = job->error();
            }
            if (!round) {
                Debug::Log("Download corrupted");
                Debug::Log("picture of \"" + userId.substr(0, 64) + "\": " + error);
            }
        }
        if (round) {
            SaveImage(*round, key);
            // The picture is read back from the cache, so a first load normally shows the same
            // thing later loads will.
            shown = LoadImage(key);
            // The cache could not keep it (disk full, no rights): the circle is shown all the same.
            if (!shown) shown = Shared(std::move(*round));
        }
    }
    if (shown) {
        SetPicture(profilePic, shown);
        Debug::Log("set image success");
    }
    Debug::Log("Loading image.....completed");
}

// Uses only the plain key. What it saves also serves the round loader, which can then crop it
// without a download.
platform::Routine DUXFacebookService::LoadUserImageWithCatch(std::string userId,
                                                             platform::Image* profilePic) {
    const std::string key = "profile" + userId;
    std::shared_ptr<const Picture> shown = LoadImage(key);
    if (shown) {
        Debug::Log("Load catch");
    } else {
        auto request = platform::Http::Get(PictureUrl(userId));
        co_await platform::WaitFor(request);
        std::string error;
        std::optional<Picture> square;
        if (request->hasError()) {
            error = request->error();
        } else {
            auto job = DecodeDownload(*request, false);
            request.reset();
            co_await WaitForDecode(job);
            square = job->Take();
            if (!square) error = job->error();
        }
        if (!square) {
            Debug::Log("Download corrupted");
            Debug::Log("picture of \"" + userId.substr(0, 64) + "\": " + error);
            co_return;
        }
        // The result of the save is not needed: the decoded picture is shown from memory either
        // way, and a failed save only means another download next time.
        SaveImage(*square, key);
        shown = Shared(std::move(*square));
    }
    SetPicture(profilePic, shown);
}

platform::Routine DUXFacebookService::LoadUserImage(std::string userId,
                                                    platform::Image* profilePic) {
    return LoadUncached(std::move(userId), profilePic, true);
}

platform::Routine DUXFacebookService::LoadUserImageNoRound(std::string userId,
                                                           platform::Image* profilePic) {
    return LoadUncached(std::move(userId), profilePic, false);
}

// Neither reads nor writes the disk cache, so each call downloads again. `round` only selects
// which worker job decodes the bytes.
platform::Routine DUXFacebookService::LoadUncached(std::string userId, platform::Image* profilePic,
                                                   bool round) {
    auto request = platform::Http::Get(PictureUrl(userId));
    co_await platform::WaitFor(request);
    // These loaders do not look at the download's outcome; what does not decode sets nothing.
    auto job = DecodeDownload(*request, round);
    request.reset();
    co_await WaitForDecode(job);
    auto picture = job->Take();
    if (!picture) {
        Debug::Log("picture of \"" + userId.substr(0, 64) + "\": " + job->error());
        co_return;
    }
    SetPicture(profilePic, Shared(std::move(*picture)));
}
