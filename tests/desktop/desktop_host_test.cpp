// The window as a player meets it, offscreen: clicks in window coordinates through the
// letterbox (also after a resize), what the tiles look like in the drawn pixels, the back key
// over a simulated ad, closing the window, and starting without a sound device.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/ad_setup.h"
#include "app/autoplay.h"
#include "bot/round_player.h"
#include "core/game_system.h"
#include "desktop_fixture.h"
#include "online/leaderboard.h"
#include "online/server_parsing_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/image/image_codec.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/animation.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"

namespace {

using desktop_test::DesktopTest;
using platform::GameObject;
using platform::Picture;

struct Pixel {
    int r, g, b;
};

Pixel At(const Picture& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    const auto* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {px[0], px[1], px[2]};
}

// Tile text is dark brown; the background is dark blue and the tile faces are light.
bool IsTileInk(Pixel c) {
    return c.r < 120 && c.r - c.b > 15;
}

struct PixelRect {
    int x0, y0, x1, y1;
};

int InkIn(const Picture& p, PixelRect r) {
    int n = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, p.height); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, p.width); ++x)
            n += IsTileInk(At(p, x, y));
    return n;
}

class WindowRoundTest : public DesktopTest {
  protected:
    // An English stage in the window, its start panel tapped away and the first word laid out.
    void OpenEnglishRound(platform::DesktopOptions options = desktop_test::Options()) {
        Open(std::move(options));
        std::string error;
        ASSERT_TRUE(Velunor::OpenStage(window->host(), false, 3, &error)) << error;
        Velunor::RoundPlayer player(window->host());
        ASSERT_TRUE(player.TapStart());
        ASSERT_TRUE(player.WaitForWord(10));
        window->host().RunFrames(30);  // the spawn clips have played
    }
    Velunor::VLNGameController* Controller() {
        return GameObject::FindIncludingInactive("GameController")
            ->GetComponent<Velunor::VLNGameController>();
    }
    std::vector<GameObject*> Tiles() { return Velunor::GridTiles(Controller()->lettersGrid); }
    PixelRect TileRect(GameObject* tile) {
        const auto& box = window->canvas().letterbox();
        platform::Vec3 c = tile->position();
        platform::Vec2 half{tile->transform().size.x / 2, tile->transform().size.y / 2};
        platform::Vec2 topLeft = box.ToPixels({c.x - half.x, c.y + half.y});
        platform::Vec2 bottomRight = box.ToPixels({c.x + half.x, c.y - half.y});
        return {static_cast<int>(topLeft.x) - static_cast<int>(box.left),
                static_cast<int>(topLeft.y) - static_cast<int>(box.top),
                static_cast<int>(bottomRight.x) - static_cast<int>(box.left),
                static_cast<int>(bottomRight.y) - static_cast<int>(box.top)};
    }
    void ClickTile(GameObject* tile) {
        platform::Vec3 c = tile->position();
        SDL_Point p = WindowPoint({c.x, c.y});
        ClickWindow(p.x, p.y);
    }
    // Two tiles whose swap does not spell the word (which would clear the board).
    std::pair<GameObject*, GameObject*> SwapThatLeavesTheWordUnsolved() {
        std::vector<GameObject*> tiles = Tiles();
        for (std::size_t i = 0; i < tiles.size(); ++i)
            for (std::size_t j = i + 1; j < tiles.size(); ++j) {
                std::string spelled;
                for (std::size_t k = 0; k < tiles.size(); ++k)
                    spelled += Velunor::TileText(tiles[k == i ? j : k == j ? i : k]);
                if (spelled != Controller()->currentWord) return {tiles[i], tiles[j]};
            }
        return {nullptr, nullptr};
    }
    // Clicks two tiles and waits for the swap; true when they changed places in the grid.
    bool ClickSwap(GameObject* a, GameObject* b) {
        int before = a->GetSiblingIndex();
        ClickTile(a);
        if (Controller()->letterCurrent != a) return false;
        ClickTile(b);
        window->host().RunUntil([&] { return !Controller()->isSwapping; }, 3);
        return a->GetSiblingIndex() != before;
    }
};

TEST_F(WindowRoundTest, ClicksInWindowCoordinatesSelectAndSwapTilesThroughTheLetterbox) {
    struct Case {
        const char* what;
        int width, height;  // window size after the stage has opened (0: as opened)
    };
    const Case cases[] = {
        {"portrait window, no bars", 0, 0},
        {"wide window, bars at the sides", 900, 700},
        {"tall window, bars above and below", 500, 1200},
    };
    OpenEnglishRound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.width) window->Resize(c.width, c.height);

        Velunor::RoundPlayer player(window->host());
        ASSERT_TRUE(player.WaitForWord(5));
        auto [a, b] = SwapThatLeavesTheWordUnsolved();
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(ClickSwap(a, b));
    }
    // A click on a bar lands on no tile.
    window->Resize(900, 700);
    const auto& box = window->canvas().letterbox();
    ASSERT_GT(box.left, 20);
    ClickWindow(static_cast<int>(box.left / 2), 350);
    EXPECT_EQ(Controller()->letterCurrent, nullptr);
}

TEST_F(WindowRoundTest, EachTileShowsItsTextInsideItAndTheSelectedTileStandsOut) {
    OpenEnglishRound();
    std::vector<GameObject*> tiles = Tiles();
    ASSERT_GE(tiles.size(), 3u);
    window->Frame();
    Picture shot = window->Capture();
    ASSERT_EQ(shot.width, 540);
    for (GameObject* tile : tiles) {
        PixelRect r = TileRect(tile);
        EXPECT_GT(InkIn(shot, r), 30) << "no text drawn on tile " << tile->GetSiblingIndex();
        // Nothing of it spills into the gaps beside the tile.
        EXPECT_EQ(InkIn(shot, {r.x0 - 5, r.y0, r.x0, r.y1}), 0);
        EXPECT_EQ(InkIn(shot, {r.x1, r.y0, r.x1 + 5, r.y1}), 0);
    }

    ClickTile(tiles[1]);
    ASSERT_EQ(Controller()->letterCurrent, tiles[1]);
    window->host().RunFrames(5);
    shot = window->Capture();
    auto faceColour = [&](GameObject* tile) {
        PixelRect r = TileRect(tile);
        return At(shot, r.x0 + 8, (r.y0 + r.y1) / 2);
    };
    Pixel selected = faceColour(tiles[1]), other = faceColour(tiles[0]),
          third = faceColour(tiles[2]);
    EXPECT_EQ(other.r, third.r);
    EXPECT_EQ(other.b, third.b);
    EXPECT_GT(std::abs(selected.b - other.b) + std::abs(selected.r - other.r), 60);
}

TEST_F(WindowRoundTest, AFingerOnATileSelectsItLikeAClick) {
    OpenEnglishRound();
    window->Resize(900, 700);  // bars at the sides: the finger's place goes through them too
    GameObject* tile = Tiles().at(1);
    SDL_Point p = WindowPoint({tile->position().x, tile->position().y});
    int w = 0, h = 0;
    window->WindowSize(&w, &h);
    ASSERT_GT(w, 0);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    e.tfinger.x = static_cast<float>(p.x) / w;
    e.tfinger.y = static_cast<float>(p.y) / h;
    SDL_PushEvent(&e);
    window->Frame();
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    window->Frame();
    EXPECT_EQ(Controller()->letterCurrent, tile);
}

// The first finger is the pointer: a second one that lands, moves and lifts while the first is
// down neither moves nor releases it, and the first finger's lift is the tap.
TEST_F(WindowRoundTest, ASecondFingerNeitherMovesNorReleasesThePointer) {
    OpenEnglishRound();
    std::vector<GameObject*> tiles = Tiles();
    GameObject* tile = tiles.at(0);
    GameObject* other = tiles.at(2);
    int w = 0, h = 0;
    window->WindowSize(&w, &h);
    auto finger = [&](Uint32 type, SDL_FingerID id, GameObject* over) {
        SDL_Point p = WindowPoint({over->position().x, over->position().y});
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = static_cast<float>(p.x) / w;
        e.tfinger.y = static_cast<float>(p.y) / h;
        SDL_PushEvent(&e);
        window->Frame();
    };
    finger(SDL_FINGERDOWN, 1, tile);
    finger(SDL_FINGERDOWN, 2, other);
    finger(SDL_FINGERMOTION, 2, other);
    finger(SDL_FINGERUP, 2, other);
    EXPECT_EQ(Controller()->letterCurrent, nullptr);  // no tap yet, and none on the other tile
    EXPECT_TRUE(window->engine().input().GetMouseButton(0));
    finger(SDL_FINGERUP, 1, tile);
    EXPECT_EQ(Controller()->letterCurrent, tile);
}

TEST_F(WindowRoundTest, EscapeOverASimulatedAdClosesItAndDoesNotPauseTheRound) {
    ASSERT_EQ(ConfigureAdSimulation("viewer=stay"), "");
    OpenEnglishRound();
    platform::Chartboost::ShowRewardedVideo(platform::CBLocation::Default);
    ASSERT_TRUE(window->host().RunUntil([&] { return window->host().overlays().AdOnScreen(); }, 5));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    window->Frame();
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    window->Frame();
    EXPECT_FALSE(window->host().overlays().AdOnScreen());
    window->host().RunFrames(30);
    EXPECT_FALSE(Controller()->isPaused);
    ResetAdSimulation();
}

TEST_F(DesktopTest, TheBotPlaysInTheWindowAndEveryScreenIsPictured) {
    const std::string shots = data.File("shots");
    std::FILE* out = std::tmpfile();
    int code =
        RunVelunorCommand({"--lang", "en", "--level", "3", "--autoplay", "--seed", "2", "--window",
                           "270x480", "--screenshots", shots, "--data-dir", data.path()},
                          out, out);
    std::fclose(out);
    EXPECT_EQ(code, 0);  // a victory
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 3u);
    // In order, each with its scene and panel.
    EXPECT_EQ(names[0], "001-CS_Game_En-StartCanvas.png");
    EXPECT_EQ(names[1], "002-CS_Game_En.png");
    EXPECT_EQ(names[2], "003-CS_Game_En-VictoryCanvas.png");
    auto picture = platform::ReadPictureFile(shots + "/" + names[1]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 270);
    EXPECT_EQ(picture->height, 480);

    // Pictures need the window.
    out = std::tmpfile();
    EXPECT_EQ(RunVelunorCommand({"--headless", "--screenshots", shots}, out, out), 2);
    std::fclose(out);
}

TEST_F(DesktopTest, ClosingTheWindowQuitsAndKeepsWhatWasJustChanged) {
    Open();
    platform::PlayerPrefs::SetFloat("SoundVolume", 1);
    platform::PlayerPrefs::Save();
    // A change in the very frame the window closes.
    platform::PlayerPrefs::SetFloat("SoundVolume", 0);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    window->Frame();
    EXPECT_TRUE(window->engine().quitRequested());
    window.reset();
    platform::PlayerPrefs::Reload();
    EXPECT_FLOAT_EQ(platform::PlayerPrefs::GetFloat("SoundVolume", -1), 0);
}

TEST_F(DesktopTest, MinimisedTheGameWaitsAndGoesOnWhereItWasWhenRestored) {
    Open();
    RegisterAllScenes(window->engine());
    ASSERT_TRUE(window->engine().LoadSceneNow(LOADING_SCENE));
    window->host().RunFrames(10);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    // The player minimises the window; a moment later it is restored.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    SDL_TimerID restore = SDL_AddTimer(
        200,
        [](Uint32, void*) -> Uint32 {
            SDL_Event r{};
            r.type = SDL_WINDOWEVENT;
            r.window.event = SDL_WINDOWEVENT_RESTORED;
            SDL_PushEvent(&r);
            return 0;
        },
        nullptr);
    const std::uint64_t frames = window->engine().frameCount();
    const double gameTime = window->engine().unscaledTime();
    const Uint64 start = SDL_GetTicks64();
    window->Frame();
    SDL_RemoveTimer(restore);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    // The frame waited for the window to come back, and the game advanced by that one frame only.
    EXPECT_GE(SDL_GetTicks64() - start, 150u);
    EXPECT_FALSE(window->minimised());
    EXPECT_EQ(window->engine().frameCount(), frames + 1);
    EXPECT_NEAR(window->engine().unscaledTime() - gameTime, 1.0 / 60, 1e-6);
}

// SDL reports the pointer in window units; on a high-density screen the output has more pixels
// than the window has units, and the picture is laid out on the pixels.
TEST(PointerMappingTest, WindowUnitsGoThroughTheOutputsPixelsToTheCanvas) {
    struct Case {
        const char* name;
        platform::Vec2 point;
        int windowWidth, windowHeight, outputWidth, outputHeight;
        platform::Vec2 canvas;
    };
    const Case cases[] = {
        {"1x, centre", {270, 480}, 540, 960, 540, 960, {0, 0}},
        {"1x, top left", {0, 0}, 540, 960, 540, 960, {-540, 960}},
        {"2x, centre", {270, 480}, 540, 960, 1080, 1920, {0, 0}},
        {"2x, a quarter in", {135, 240}, 540, 960, 1080, 1920, {-270, 480}},
        {"2x, bars at the sides", {450, 350}, 900, 700, 1800, 1400, {0, 0}},
        {"2x, bottom right of the canvas", {646.75f, 700}, 900, 700, 1800, 1400, {540, -960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Vec2 at = platform::PointerToCanvas(c.point, c.windowWidth, c.windowHeight,
                                                      c.outputWidth, c.outputHeight);
        EXPECT_NEAR(at.x, c.canvas.x, 1.5f);
        EXPECT_NEAR(at.y, c.canvas.y, 1.5f);
    }
}

// A held key repeats; only its first press counts: a held Escape on the start menu is one back
// press, not the two that close the game.
TEST_F(DesktopTest, AHeldEscapeIsOneBackPress) {
    Open();
    Velunor::GameFlowPlayer flow(window->host(), false);
    ASSERT_TRUE(flow.StartApp() && flow.ChooseLanguage()) << flow.error();
    window->host().RunFrames(30);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    window->Frame();
    e.key.repeat = 1;
    for (int i = 0; i < 20; ++i) {
        SDL_PushEvent(&e);
        window->Frame();
    }
    EXPECT_FALSE(window->engine().quitRequested());
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    window->Frame();
    EXPECT_FALSE(window->engine().quitRequested());
}

// The picture follows the output's real size even when no event tells of the change (fullscreen
// without a window manager): the next frame is laid out on the new size.
TEST_F(DesktopTest, ThePictureFollowsASizeChangeNoEventToldOf) {
    Open();
    RegisterAllScenes(window->engine());
    ASSERT_TRUE(window->engine().LoadSceneNow(LOADING_SCENE));
    window->host().RunFrames(5);
    for (SDL_Point size : {SDL_Point{900, 700}, SDL_Point{400, 1000}, SDL_Point{540, 960}}) {
        SDL_SetWindowSize(window->window(), size.x, size.y);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the events are lost
        window->Frame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(SDL_GetRenderer(window->window()), &w, &h);
        ASSERT_EQ(w, size.x);
        platform::Letterbox fitted = platform::Letterbox::Fit(w, h);
        EXPECT_FLOAT_EQ(window->canvas().letterbox().scale, fitted.scale);
        EXPECT_FLOAT_EQ(window->canvas().letterbox().left, fitted.left);
        EXPECT_FLOAT_EQ(window->canvas().letterbox().top, fitted.top);
    }
}

// A screen that does not change is drawn once: a settled menu costs no drawing until something
// on it changes (a key moves the focus ring) or the window asks for its picture again.
TEST_F(DesktopTest, AnUnchangedScreenIsNotDrawnAgain) {
    Open();
    Velunor::GameFlowPlayer flow(window->host(), false);
    ASSERT_TRUE(flow.StartApp() && flow.ChooseLanguage()) << flow.error();
    window->host().RunFrames(60);
    std::uint64_t drawn = window->framesDrawn();
    window->host().RunFrames(60);
    EXPECT_EQ(window->framesDrawn(), drawn);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_DOWN;
    SDL_PushEvent(&e);
    window->Frame();
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    window->Frame();
    EXPECT_GT(window->framesDrawn(), drawn);

    window->host().RunFrames(30);
    drawn = window->framesDrawn();
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    window->Frame();
    EXPECT_EQ(window->framesDrawn(), drawn + 1);
}

// A window hidden without an event reaching the game (a desktop without a window manager) still
// holds the game, its clock included, until it is shown again.
TEST_F(DesktopTest, AHiddenWindowHoldsTheGameUntilItIsShown) {
    Open();
    RegisterAllScenes(window->engine());
    ASSERT_TRUE(window->engine().LoadSceneNow(LOADING_SCENE));
    window->host().RunFrames(10);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    SDL_HideWindow(window->window());
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_TimerID show = SDL_AddTimer(
        200,
        [](Uint32, void*) -> Uint32 {
            SDL_Event r{};
            r.type = SDL_WINDOWEVENT;
            r.window.event = SDL_WINDOWEVENT_SHOWN;
            SDL_PushEvent(&r);
            return 0;
        },
        nullptr);
    const double gameTime = window->engine().unscaledTime();
    const Uint64 start = SDL_GetTicks64();
    window->Frame();
    SDL_RemoveTimer(show);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    SDL_ShowWindow(window->window());
    EXPECT_GE(SDL_GetTicks64() - start, 150u);
    EXPECT_NEAR(window->engine().unscaledTime() - gameTime, 1.0 / 60, 1e-6);
    window->Frame();  // shown: the game goes on at once
    EXPECT_FALSE(window->minimised());
}

TEST_F(DesktopTest, WithoutASoundDeviceTheGameStartsMutedAfterOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    platform::Debug::ClearLog();
    Open();
    EXPECT_TRUE(window->muted());
    RegisterAllScenes(window->engine());
    ASSERT_TRUE(window->engine().LoadSceneNow(LOADING_SCENE));
    window->host().RunSeconds(4);  // the music starts, the loading dots light up
    int lines = 0;
    for (const std::string& line : platform::Debug::Lines())
        lines += line.find("no sound device") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(GameObject::Find("LanguagePanel") != nullptr);
}

// Clicks in the window on the start menu: the sound toggle, then the leaderboard, whose panel
// keeps the clicks from the menu buttons it covers until it is closed.
TEST_F(DesktopTest, MenuClicksReachTheLeaderboardPanelAndNothingUnderIt) {
    Open();
    Velunor::GameFlowPlayer flow(window->host(), false);
    ASSERT_TRUE(flow.StartApp() && flow.ChooseLanguage()) << flow.error();
    window->host().RunFrames(5);
    auto click = [this](const char* path) {
        GameObject* o = GameObject::FindIncludingInactive(path);
        ASSERT_NE(o, nullptr) << path;
        SDL_Point p = WindowPoint({o->position().x, o->position().y});
        ClickWindow(p.x, p.y);
    };
    const float volume = platform::PlayerPrefs::GetFloat("SoundVolume", 1);
    click("SoundToggle");
    EXPECT_NE(platform::PlayerPrefs::GetFloat("SoundVolume", 1), volume);

    click("LeaderboardButton");
    ASSERT_NE(GameObject::Find("LeaderboardPanel"), nullptr);
    for (const char* below : {"LoginButton", "PlayButton", "MusicToggle"}) {
        const float music = platform::PlayerPrefs::GetFloat("MusicVolume", 1);
        click(below);
        window->host().RunFrames(30);
        EXPECT_NE(GameObject::Find("LeaderboardPanel"), nullptr) << below;
        EXPECT_EQ(platform::SceneManager::GetActiveScene().name, START_MENU_SCENE_EN) << below;
        EXPECT_FLOAT_EQ(platform::PlayerPrefs::GetFloat("MusicVolume", 1), music) << below;
    }
    click("LeaderboardPanel/CloseButton");
    EXPECT_EQ(GameObject::Find("LeaderboardPanel"), nullptr);
}

// The wheel over the leaderboard's list scrolls it, by whole notches from a mouse and by a
// touchpad's fractions alike; beside the list it moves nothing.
TEST_F(DesktopTest, TheWheelAndATouchpadScrollTheLeaderboard) {
    Open();
    Velunor::GameFlowPlayer flow(window->host(), false);
    ASSERT_TRUE(flow.StartApp() && flow.ChooseLanguage()) << flow.error();
    window->host().RunFrames(5);
    GameObject* button = GameObject::Find("LeaderboardButton");
    ASSERT_NE(button, nullptr);
    SDL_Point at = WindowPoint({button->position().x, button->position().y});
    ClickWindow(at.x, at.y);
    GameObject* panel = GameObject::Find("LeaderboardPanel");
    ASSERT_NE(panel, nullptr);
    // A long list, once the server's answer (whatever it is) has been shown.
    auto* board = panel->GetComponent<KRO_LeaderboartController>();
    ASSERT_TRUE(window->host().RunUntil([board] { return board->filled(); }, 10));
    std::vector<KRO_Player> players;
    for (int i = 0; i < 20; ++i)
        players.emplace_back("id" + std::to_string(i), "P" + std::to_string(i), "1|1|1");
    board->Fill(players);
    window->host().RunFrames(2);
    GameObject* content = GameObject::Find("LeaderboardPanel/List/Content");
    GameObject* list = GameObject::Find("LeaderboardPanel/List");
    ASSERT_TRUE(content && list);
    auto wheel = [this](SDL_Point p, float notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.mouseX = p.x;
        e.wheel.mouseY = p.y;
        SDL_PushEvent(&e);
        window->Frame();
    };
    const float start = content->transform().localPosition.y;
    const platform::Vec2 beside{0, list->position().y - list->transform().size.y / 2 - 40};
    wheel(WindowPoint(beside), -1);
    EXPECT_FLOAT_EQ(content->transform().localPosition.y, start);
    const SDL_Point over = WindowPoint({list->position().x, list->position().y});
    wheel(over, -1);
    const float notch = content->transform().localPosition.y - start;
    EXPECT_GT(notch, 50);
    for (int i = 0; i < 4; ++i) wheel(over, -0.25f);
    EXPECT_NEAR(content->transform().localPosition.y - start, 2 * notch, 0.5f);
}

}  // namespace
