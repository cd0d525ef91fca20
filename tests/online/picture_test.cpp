// The profile-picture side of the social service: the circle crop to the pixel, the cache files
// and their names, the four loaders against a picture service on loopback and its faults, and
// the social-login side that answers no.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/facebook_service.h"
#include "online_fixture.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/net/http_client.h"
#include "platform/picture_samples.h"
#include "platform/services/busy_indicator.h"
#include "platform/store/file_io.h"
#include "platform/store/nrbf.h"
#include "platform/ui/graphic.h"

using platform::Picture;
namespace fs = std::filesystem;

namespace {

// Pixel (x, y) with y counted from the bottom row, as the crop counts rows.
const std::uint8_t* At(const Picture& p, int x, int y) {
    // The rows are stored from the top, so row 0 here is the last one in memory: in a 3 × 3
    // picture, (0, 0) is pixel 6 and starts at byte 24. Nothing checks x and y; they must lie
    // inside the picture.
    return &p.rgba[(static_cast<std::size_t>(p.height - 1 - y) * p.width + x) * 4];
}

// Every pixel opaque and telling its own place: red = x, green = y (from the bottom), blue = 200.
Picture Numbered(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Writing through the cast is allowed because `p` itself is not const. Values wrap at
            // 256, so x = 299 is stored as 43.
            auto* px = const_cast<std::uint8_t*>(At(p, x, y));
            px[0] = static_cast<std::uint8_t>(x);
            px[1] = static_cast<std::uint8_t>(y);
            px[2] = 200;
            px[3] = 255;
        }
    return p;
}

// All four bytes must be 0, so a pixel that keeps its colour under alpha 0 does not pass.
bool Transparent(const std::uint8_t* px) {
    return px[0] == 0 && px[1] == 0 && px[2] == 0 && px[3] == 0;
}

TEST(CircleCrop, KeepsThePixelsOfTheCircleAroundTheCornerPoint) {
    struct Case {
        int width, height;
    } cases[] = {{200, 200}, {300, 200}, {200, 300}, {201, 201}, {1, 1}, {2, 3}, {57, 40}};
    for (const Case& c : cases) {
        Picture source = Numbered(c.width, c.height);
        Picture round = DUXFacebookService::CropImageInCircle(source);
        const int s = std::min(c.width, c.height);
        ASSERT_EQ(round.width, s);
        ASSERT_EQ(round.height, s);
        // The halving is done on integers: a side of 201 has r = 100, and a side of 1 has r = 0,
        // which still keeps its one pixel. For 2 × 3 the side is 2 and r is 1, so three of the
        // four pixels stay and only (0, 0) is cleared.
        const float r = static_cast<float>(s / 2);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const float dy = static_cast<float>(y) - r, dx = static_cast<float>(x) - r;
                const bool inside = r * r >= dy * dy + dx * dx;
                const std::uint8_t* got = At(round, x, y);
                // The source is read at the same x and y, so the crop takes the bottom left square
                // and does not centre it. The comparison includes r itself: a pixel exactly on the
                // circle is kept.
                if (inside)
                    ASSERT_EQ(std::memcmp(got, At(source, x, y), 4), 0)
                        << c.width << "x" << c.height << " at " << x << "," << y;
                else
                    ASSERT_TRUE(Transparent(got))
                        << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

TEST(CircleCrop, TheEdgesOfTheCircleAsLaidDown) {
    Picture round = DUXFacebookService::CropImageInCircle(Numbered(200, 200));
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}})
        EXPECT_TRUE(Transparent(At(round, x, y)));
    EXPECT_EQ(At(round, 0, 100)[1], 100);
    EXPECT_EQ(At(round, 0, 100)[3], 255);
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(!Transparent(At(round, 0, y)), y == 100) << y;
        // Column 199 is 99 from the centre, which leaves 10000 - 9801 = 199 for dy squared, so dy
        // reaches 14 and rows 86 to 114 stay. Column 0 is a full 100 away and has room for dy = 0
        // only.
        EXPECT_EQ(!Transparent(At(round, 199, y)), y >= 86 && y <= 114) << y;
    }
    // 300 × 200 keeps columns 0 to 199, 200 × 300 its bottom 200 rows.
    Picture wide = DUXFacebookService::CropImageInCircle(Numbered(300, 200));
    // A centred crop would start at column 50 and give 249 here.
    EXPECT_EQ(At(wide, 199, 100)[0], 199);
    Picture tall = DUXFacebookService::CropImageInCircle(Numbered(200, 300));
    EXPECT_EQ(At(tall, 100, 199)[1], 199);
    // 201 uses r = 100: column 200 keeps row 100 only.
    Picture odd = DUXFacebookService::CropImageInCircle(Numbered(201, 201));
    EXPECT_FALSE(Transparent(At(odd, 200, 100)));
    EXPECT_TRUE(Transparent(At(odd, 200, 101)));
    EXPECT_EQ(DUXFacebookService::CropImageInCircle(Picture{}).width, 0);
}

TEST(CacheNames, SlashesBecomePercentSignsAndBack) {
    // A key with slashes thereby stays one file name and does not name folders.
    EXPECT_EQ(DUXFacebookService::ImportUrl("profileRounda/b/c"), "profileRounda%b%c");
    EXPECT_EQ(DUXFacebookService::ExportUrl("profileRounda%b%c"), "profileRounda/b/c");
}

class PictureTest : public OnlineTest {
  protected:
    // Has no behaviour of its own; routines need a component to run on, and stop with it.
    class Runner : public platform::Component {};

    void SetUp() override {
        OnlineTest::SetUp();
        runner = platform::GameObject::Create("Runner")->AddComponent<Runner>();
        target = platform::GameObject::Create("Target")->AddComponent<platform::Image>();
        // The same shared picture goes into the target, so a pointer comparison with `marker`
        // tells whether a loader has touched it.
        target->sprite = marker;
    }

    // Runs a loader to its end on the runner.
    void Run(platform::Routine routine) {
        // A routine moves forward only while the host runs frames, and its download needs real
        // time, so both are waited for here, 15 seconds at most.
        auto handle = runner->StartRoutine(std::move(routine));
        ASSERT_TRUE(RunUntilReal(
            host, [&] { return !runner->IsRoutineRunning(handle); }, 15));
    }
    std::string CacheFile(const std::string& key) {
        // The folder path is expected to end with a slash, which is why the name is simply added.
        return DUXFacebookService::CacheFolder() + DUXFacebookService::ImportUrl(key);
    }
    std::vector<std::string> CacheNames() {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code a missing folder gives an empty list instead of an exception. The
        // order of the names is not fixed, so a test that expects several has to sort them.
        for (const auto& entry : fs::directory_iterator(DUXFacebookService::CacheFolder(), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    platform::HeadlessHost host;
    DUXFacebookService service;
    Runner* runner = nullptr;
    platform::Image* target = nullptr;
    std::shared_ptr<const Picture> marker = std::make_shared<Picture>(Numbered(3, 3));
};

TEST_F(PictureTest, TheRoundLoaderDownloadsCropsCachesAndThenNeedsNoNetwork) {
    Run(service.LoadUserImageRoundWithCatch("1234", target));
    ASSERT_NE(target->sprite, marker);
    EXPECT_EQ(target->sprite->width, 200);
    EXPECT_TRUE(Transparent(At(*target->sprite, 0, 0)));
    EXPECT_EQ(Count("/graph"), 1);
    EXPECT_EQ(Targets().back(), "/graph/1234/picture?type=large");

    // The cache file: the PNG as one serialised byte array, n + 28 bytes.
    auto bytes = platform::ReadFileBytes(CacheFile("profileRound1234"));
    ASSERT_TRUE(bytes);
    auto png = platform::nrbf::ReadByteArray(*bytes);
    ASSERT_TRUE(png);
    // The 28 bytes are a 17-byte stream header, 10 bytes that open the array record and one byte
    // that ends the stream. Index 17 is therefore the type byte of the array record.
    EXPECT_EQ(bytes->size(), png.Get().size() + 28);
    EXPECT_EQ((*bytes)[17], 15);
    EXPECT_EQ(bytes->back(), 11);
    EXPECT_EQ(CacheNames(),
              std::vector<std::string>{"profileRound1234"});  // the square is not kept

    // From here a download could only fail, so a picture in the second target must come from the
    // cache file. The log is cleared to compare it line for line.
    PicturesOffline();
    platform::Debug::ClearLog();
    auto* second = platform::GameObject::Create("Second")->AddComponent<platform::Image>();
    Run(service.LoadUserImageRoundWithCatch("1234", second));
    ASSERT_TRUE(second->sprite);
    EXPECT_EQ(second->sprite->width, 200);
    EXPECT_EQ(platform::Debug::Lines(),
              (std::vector<std::string>{"Loading image.....", "set image success",
                                        "Loading image.....completed"}));
}

TEST_F(PictureTest, ACachedSquareIsCroppedWithoutADownload) {
    // This loader stores the uncropped square under "profile" and the id. The round loader below
    // finds no round file, crops this one and stores the result, with the request count still at
    // 1.
    Run(service.LoadUserImageWithCatch("55", target));
    EXPECT_EQ(CacheNames(), std::vector<std::string>{"profile55"});
    PicturesOffline();
    Run(service.LoadUserImageRoundWithCatch("55", target));
    EXPECT_TRUE(Transparent(At(*target->sprite, 0, 0)));
    EXPECT_TRUE(platform::FileExists(CacheFile("profileRound55")));
    EXPECT_FALSE(platform::Debug::Contains("Download corrupted"));
    EXPECT_EQ(Count("/graph"), 1);
}

TEST_F(PictureTest, AFailedDownloadLeavesTheTargetAndTheCacheAlone) {
    // A PNG header that claims 100000 × 100000 pixels: refused before anything is unpacked.
    std::string bomb(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
    auto wide = platform::EncodePng(Numbered(DUXFacebookService::MAX_PICTURE_SIDE + 1, 2));
    SetPicture("not-a-picture", {200, "hello", "image/png"});
    SetPicture("bomb", {200, bomb, "image/png"});
    SetPicture("too-wide", {200, std::string(wide.begin(), wide.end()), "image/png"});
    SetPicture("missing", {404, "{\"error\":\"no such user\"}"});
    for (const char* id : {"not-a-picture", "bomb", "too-wide", "missing"}) {
        platform::Debug::ClearLog();
        Run(service.LoadUserImageRoundWithCatch(id, target));
        EXPECT_EQ(target->sprite, marker) << id;
        EXPECT_TRUE(platform::Debug::Contains("Download corrupted")) << id;
        EXPECT_TRUE(platform::Debug::Contains("Loading image.....completed")) << id;
    }
    PicturesOffline();
    Run(service.LoadUserImageRoundWithCatch("offline", target));
    Run(service.LoadUserImageWithCatch("offline", target));
    EXPECT_EQ(target->sprite, marker);
    // The last ClearLog came before "missing", so the three are that one and the two offline
    // loads.
    EXPECT_EQ(platform::Debug::Count("Download corrupted"), 3u);
    // A refused download must leave no file, or the next load would take it for the picture.
    EXPECT_TRUE(CacheNames().empty());
    // The uncached loaders do not check the download; what does not decode sets nothing.
    Run(service.LoadUserImage("offline", target));
    Run(service.LoadUserImageNoRound("offline", target));
    EXPECT_EQ(target->sprite, marker);
}

TEST_F(PictureTest, ARowKeepsOnlyWhatItShowsAndHostileJpegsEndCleanly) {
    // A 2000 × 1600 photo: read at a quarter of its size, shrunk and cropped to the shown circle.
    SetPicture("photo", {200, picture_samples::ProgressiveJpeg(2000, 1600), "image/jpeg"});
    Run(service.LoadUserImageRoundWithCatch("photo", target));
    ASSERT_NE(target->sprite, marker);
    EXPECT_EQ(target->sprite->width, DUXFacebookService::PICTURE_SHOWN_SIDE);
    EXPECT_EQ(target->sprite->height, DUXFacebookService::PICTURE_SHOWN_SIDE);
    auto* square = platform::GameObject::Create("Square")->AddComponent<platform::Image>();
    Run(service.LoadUserImageNoRound("photo", square));
    ASSERT_TRUE(square->sprite);
    // The uncropped picture keeps its 5 to 4 shape: 2000 and 1600 divided by 8 give 250 × 200.
    EXPECT_EQ(square->sprite->width, 250);
    EXPECT_EQ(square->sprite->height, 200);

    // The scan bomb and the file that broke stb's tables: refused, the target left alone.
    auto* other = platform::GameObject::Create("Other")->AddComponent<platform::Image>();
    other->sprite = marker;
    SetPicture(
        "scans",
        {200, picture_samples::WithEmptyScans(picture_samples::ProgressiveJpeg(256, 256), 20000),
         "image/jpeg"});
    SetPicture("tables",
               {200, std::string("\xFF\xD8\xFF\xC4\x00\x13\x00", 7) + std::string(16, '\xFF'),
                "image/jpeg"});
    // The reason is checked as well, so a file refused for some other cause does not pass. 20000
    // scans are far beyond the 100 allowed.
    for (auto [id, reason] : {std::pair{"scans", "more than 100 scans"}, {"tables", "JPEG"}}) {
        platform::Debug::ClearLog();
        Run(service.LoadUserImageRoundWithCatch(id, other));
        EXPECT_EQ(other->sprite, marker) << id;
        EXPECT_TRUE(platform::Debug::Contains("Download corrupted")) << id;
        EXPECT_TRUE(platform::Debug::Contains(reason)) << id;
    }
}

TEST_F(PictureTest, UserIdsCannotLeaveTheCacheFolderOrChangeTheAddress) {
    Run(service.LoadUserImageRoundWithCatch("a/b", target));
    Run(service.LoadUserImageRoundWithCatch("../../escape", target));
    Run(service.LoadUserImageRoundWithCatch("x?type=small#", target));
    // The length is given because the text contains a NUL; without it the string would end after
    // "nul".
    const std::string withNul("nul\0/../x", 9);
    Run(service.LoadUserImageRoundWithCatch(withNul, target));
    auto names = CacheNames();
    std::sort(names.begin(), names.end());
    // Four ids, three files. With its slashes replaced, "../../escape" is a single name whose dots
    // lead nowhere.
    EXPECT_EQ(names, (std::vector<std::string>{"profileRound..%..%escape", "profileRounda%b",
                                               "profileRoundx?type=small#"}));
    // Nothing was written beside the cache folder.
    std::vector<std::string> outside;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        outside.push_back(entry.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"FacebookProfile"});
    auto targets = Targets();
    ASSERT_EQ(targets.size(), 4u);
    // The raw targets are compared, so an id with a slash, ? or # must have been escaped before it
    // was sent; a bare ? would have started the query early, with type=small.
    EXPECT_EQ(targets[0], "/graph/a%2Fb/picture?type=large");
    EXPECT_EQ(targets[1], "/graph/..%2F..%2Fescape/picture?type=large");
    EXPECT_EQ(targets[2], "/graph/x%3Ftype%3Dsmall%23/picture?type=large");
    // The id with a NUL is shown (from memory) but never cached.
    EXPECT_TRUE(platform::Debug::Contains("is not usable"));
}

TEST_F(PictureTest, APictureTheCacheCannotKeepIsShownAllTheSame) {
    // A file where the cache folder would be: nothing can be written below it.
    std::string folderPath = DUXFacebookService::CacheFolder();
    while (!folderPath.empty() && folderPath.back() == '/') folderPath.pop_back();
    // The trailing slash is cut off above because a path that ends with one names a folder and
    // could not be written as a file.
    ASSERT_TRUE(platform::WriteFileAtomic(folderPath, "in the way"));
    Run(service.LoadUserImageRoundWithCatch("321", target));
    ASSERT_NE(target->sprite, marker);
    EXPECT_EQ(target->sprite->width, 200);
    EXPECT_TRUE(Transparent(At(*target->sprite, 0, 0)));
    EXPECT_TRUE(platform::Debug::Contains("error save profile facebook"));
    auto* square = platform::GameObject::Create("Square")->AddComponent<platform::Image>();
    Run(service.LoadUserImageWithCatch("321", square));
    ASSERT_TRUE(square->sprite);
    EXPECT_FALSE(Transparent(At(*square->sprite, 0, 0)));
}

TEST_F(PictureTest, ABrokenCacheFileCountsAsAMissAndIsReplaced) {
    ASSERT_TRUE(platform::WriteFileAtomic(CacheFile("profileRound77"), "garbage"));
    Run(service.LoadUserImageRoundWithCatch("77", target));
    EXPECT_NE(target->sprite, marker);
    // Garbage in the round file sends the loader on to the download, which the count of 1 shows.
    // The file is then written anew and can be read.
    EXPECT_EQ(Count("/graph"), 1);
    auto bytes = platform::ReadFileBytes(CacheFile("profileRound77"));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(platform::nrbf::ReadByteArray(*bytes));

    service.ClearProfilesImageCatch();
    EXPECT_FALSE(fs::exists(DUXFacebookService::CacheFolder()));
    service.ClearProfilesImageCatch();  // nothing there: nothing to say
    EXPECT_FALSE(platform::Debug::Contains("error Clear Catch"));
}

TEST_F(PictureTest, ALoaderStopsWithItsComponentAndTheTargetKeepsItsPicture) {
    // The reply takes 1500 ms, far longer than the few frames run here, so the request is still
    // open when the runner goes.
    SetPicture("slow", {200, "", "image/png", 1500});
    auto handle = runner->StartRoutine(service.LoadUserImageRoundWithCatch("slow", target));
    host.RunFrames(2);
    EXPECT_TRUE(runner->IsRoutineRunning(handle));
    platform::GameObject::Destroy(runner->gameObject());
    host.RunFrames(2);
    // No request may be left behind: the download ends with the routine and does not wait for the
    // slow reply. `runner` must not be used after this point.
    EXPECT_EQ(platform::Http::ActiveRequests(), 0u);
    EXPECT_EQ(target->sprite, marker);
}

TEST(SocialLogin, AnswersNoAndCallsNothing) {
    testing_support::TempDataFolder folder;
    DUXFacebookService service;
    int calls = 0;
    service.LoginCompletedCallBack.push_back([&] { ++calls; });
    service.LoginFailCallBack.push_back([&] { ++calls; });
    // Takes whatever arguments a callback type passes, so one counter serves all these signatures.
    auto count = [&](auto...) { ++calls; };
    service.PerformLogin();
    service.InitializeFacebook(count);
    service.InitCallbackDelgate(count);
    service.PerformFacebookLogin(count);
    service.PerformFacebookLoginOnlyProfilePermission(count);
    service.PerformFacebookLogout(count);
    service.PerformRequestUserFriendsPermission(count);
    service.PerformRequestPublishPermission(count);
    service.GetNameInWebGL(count);
    // The callback is wrapped by hand because `count` would fit more than one overload of GetName,
    // and the call would be ambiguous.
    service.GetName(std::function<void(std::string)>(count));
    service.PerformPostScore(10, count);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(service.IsUserLogin());
    EXPECT_FALSE(service.IsFacebookInit());
    EXPECT_FALSE(service.ContainsPermission(DUXFacebookService::PUBLIC_PROFILE_PERMISSION));
    EXPECT_EQ(DUXFacebookService::PUBLISH_ACTIONS_PERMISSION, "publish_actions");

    // The parameterless GetName shows the small spinner; only HideHandle takes it away.
    platform::BusyIndicator::ClearHistory();
    service.GetName(std::function<void()>([&] { ++calls; }));
    EXPECT_TRUE(platform::BusyIndicator::Visible());
    EXPECT_EQ(platform::BusyIndicator::Style(), platform::BusyIndicatorStyle::Small);
    service.HideHandle();
    EXPECT_FALSE(platform::BusyIndicator::Visible());
    // One entry for showing and one for hiding; the history was cleared before, so other spinners
    // do not count.
    EXPECT_EQ(platform::BusyIndicator::History().size(), 2u);
    EXPECT_EQ(calls, 0);
}

}  // namespace
