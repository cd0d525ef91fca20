#pragma once
// The game in an SDL2 window: a portrait window with the canvas (platform/ui/canvas.h) scaled
// into it (bars where the shapes differ), mouse and touch fed into the same pointer path the
// headless host's taps take, the keys as named buttons, sound through SDL audio, and frames paced
// to 60 Hz. It takes over the frames of a HeadlessHost, so a bot written against that host plays in
// the window just as well:
//
//     DesktopHost window(options);
//     if (!window.ok()) return;             // one log line said why
//     GameFlowPlayer bot(window.host(), khmer);   // ... or window.Run() for a person
//
// With SDL_VIDEODRIVER=dummy the window is offscreen and drawn by the software renderer, which
// gives the same pixels on every run (tests, screenshots). Closing the window quits as the app's
// own quit does; while minimised the game does not advance.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/text_cache.h"
#include "platform/headless/headless_host.h"
#include "platform/image/picture.h"
#include "platform/ui/overlays.h"
#include "platform/ui/painter.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform {

class SdlCanvas;
class AudioOut;
class FrameSignature;

struct DesktopOptions {
    int width = 0, height = 0;  // window size; 0: 9:16 fitted to the screen (about 540 × 960)
    bool fullscreen = false;
    bool software = false;    // the software renderer (always under the dummy video driver)
    bool acceptInput = true;  // off while a bot plays: only closing and F11 are heard
    std::string title = "Velunor";
    std::string screenshotDir;  // set: a PNG of every screen the run passes
    // The name of the screen on show ("" when none worth a picture), for screenshot names.
    std::function<std::string(const Engine&)> screenName;
    FontFiles fonts = DefaultFontFiles();
    PaintStyle paint;
    OverlayStyle overlay;
};

// The canvas point under a pointer that SDL reports at `windowPoint` (window units, top-left
// origin) of a window `windowWidth` × `windowHeight` units large whose renderer draws
// `outputWidth` × `outputHeight` pixels (twice as many each way on a 2x screen).
Vec2 PointerToCanvas(Vec2 windowPoint, int windowWidth, int windowHeight, int outputWidth,
                     int outputHeight);

class DesktopHost {
  public:
    explicit DesktopHost(DesktopOptions options);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Whether a window can be opened here: a display, or a video driver asked for by name
    // (SDL_VIDEODRIVER=dummy). `why` says what is missing.
    static bool DisplayAvailable(std::string* why = nullptr);

    bool ok() const { return window_ != nullptr; }
    HeadlessHost& host() { return host_; }
    Engine& engine() { return host_.engine(); }

    // A person plays: frames until the app quits or the window is closed.
    void Run();
    // One frame: window events, the engine's step (unless minimised), drawing, presenting.
    void Frame();

    // The canvas as last drawn (the letterboxed area only), row 0 at the top.
    Picture Capture() const;
    int screenshotsWritten() const { return shots_; }
    // Window size in window units (the output's pixels may be more on a high-density screen).
    void Resize(int width, int height);
    void WindowSize(int* width, int* height) const;
    bool minimised() const { return minimised_; }
    bool muted() const;

    SdlCanvas& canvas() { return *canvas_; }
    SDL_Window* window() const { return window_; }
    // Frames drawn so far (a frame that looks as the last is not drawn again).
    std::uint64_t framesDrawn() const { return framesDrawn_; }

  private:
    void RunFrame(Engine& engine, float seconds);
    void HandleEvent(const SDL_Event& e);
    void Pointer(float windowX, float windowY, int phase);  // 0 down, 1 move, 2 up
    bool Draw();  // false: the frame looks as the one on the screen, nothing was drawn
    void Screenshot();
    void WriteShot(const std::string& name, const Picture& picture);
    void Pace();
    void UpdateOutputSize();

    DesktopOptions options_;
    HeadlessHost host_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<FrameSignature> signature_, drawn_;  // this frame's calls, the shown frame's
    bool redraw_ = true;
    int outputWidth_ = 0, outputHeight_ = 0;
    std::unique_ptr<AudioOut> audio_;
    bool minimised_ = false;
    bool keyboardInUse_ = false;  // the focus ring shows once a key is used, until a click
    std::int64_t activeFinger_ = -1;
    bool pace_ = true;
    std::uint64_t nextFrameAt_ = 0;
    std::uint64_t framesDrawn_ = 0;
    // Screenshots: the screen on show, how long it has been, and the last one pictured.
    std::string screen_, shotScreen_;
    int screenFrames_ = 0;
    Picture pending_;
    int shots_ = 0;
};

}  // namespace platform
