#pragma once
// The desktop host offscreen: the dummy video driver and the software renderer, so that the
// pixels are the same on every machine, and clicks sent as SDL events in window coordinates.

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/game_window.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/sdl_canvas.h"
#include "scenes/style.h"
#include "test_support.h"

namespace desktop_test {

inline platform::DesktopOptions Options(int width = 540, int height = 960) {
    platform::DesktopOptions o = GameWindowOptions(width, height, true);
    o.software = true;
    return o;
}

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void Open(platform::DesktopOptions options = Options()) {
        window = std::make_unique<platform::DesktopHost>(std::move(options));
        ASSERT_TRUE(window->ok());
    }
    void TearDown() override { window.reset(); }

    // A press and a release at a point of the window, as the mouse sends them.
    void ClickWindow(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        window->Frame();
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        window->Frame();
    }
    // The window point over a canvas point (window units equal output pixels here).
    SDL_Point WindowPoint(platform::Vec2 canvas) {
        platform::Vec2 p = window->canvas().letterbox().ToPixels(canvas);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }

    testing_support::TempDataFolder data;
    std::unique_ptr<platform::DesktopHost> window;
};

}  // namespace desktop_test
