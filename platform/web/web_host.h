#pragma once
// The game in a browser page: the canvas (platform/ui/canvas.h) fitted into the page's <canvas>
// at the device's pixel ratio (bars where the shapes differ), drawn with Canvas 2D from one
// command buffer per frame (canvas_commands.h, canvas_draw.js), pointer, touch and keys fed into
// the same paths as the window's, and frames on the browser's animation frames. Like the window
// it takes over the frames of a HeadlessHost, so a bot written against that host plays in the
// page just as well:
//
//     WebHost page(options);
//     if (!page.ok()) return;              // not in a page with a canvas
//     GameFlowPlayer bot(page.host(), khmer);   // ... or page.Run() for a person
//
// The engine's frames stay 1/60 s: a person's frames run as many steps as the time since the
// last animation frame asks for (a few at most, so a stalled tab does not race to catch up); a
// bot runs steps for a few milliseconds of each animation frame, then the page draws the last.
// Waiting for the next animation frame gives the browser the thread (the build uses Asyncify),
// so the loops above read as the window's.
//
// What other parts of the web build plug in (set before a host is made, from main or a static
// initialiser), in WebHooks below: the sound sink, the frame-ended handlers, the pause handler.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/ui/overlays.h"
#include "platform/ui/painter.h"
#include "platform/web/canvas_commands.h"

namespace platform {

struct WebOptions {
    bool acceptInput = true;  // off while a bot plays
    PaintStyle paint;
    OverlayStyle overlay;
    int maxStepsPerFrame = 4;  // a person's frames: engine steps at most per animation frame
    double botMillisecondsPerFrame = 8;  // a bot's frames: time spent stepping per animation frame
};

// Hooks for the other web parts. Each is optional; an empty one is not called.
struct WebHooks {
    // The engine's sound events (one-shots, looping music, volumes) while a page host runs.
    static std::function<void(const SoundEvent&)>& SoundSink();
    // After every engine step (what the step saved is in the in-memory file system by then).
    static std::vector<std::function<void(Engine&)>>& FrameEnded();
    // The page was hidden (true) or shown again (false); the game does not step while hidden.
    static std::function<void(bool hidden)>& Paused();
};

class WebHost {
  public:
    explicit WebHost(WebOptions options);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Whether this runs in a page with the game's <canvas> (not under node).
    static bool PageAvailable();

    bool ok() const { return ok_; }
    HeadlessHost& host() { return host_; }
    Engine& engine() { return host_.engine(); }

    // A person plays: frames until the app quits.
    void Run();

    // Frames sent to the page (one that would look as the last is not).
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    const CommandCanvas& canvas() const { return canvas_; }

  private:
    void RunFrame(Engine& engine, float seconds);
    // Draws what the last step left, waits for the browser's next animation frame and reads
    // the page's size and input; sets how many steps this animation frame runs.
    void NextAnimationFrame(float frameSeconds);
    void HandleInput();
    void Pointer(Vec2 cssPoint, int phase);  // 0 down, 1 move, 2 up
    void KeyPress(int code, bool down);
    void Draw();

    WebOptions options_;
    HeadlessHost host_;
    CommandCanvas canvas_;
    bool ok_ = false;
    bool bot_ = false;
    int stepsLeft_ = 0;
    bool stepSinceDraw_ = true;
    double lastFrameAt_ = 0;  // ms, the animation frame's time
    double tickStart_ = 0;    // ms, when this animation frame's steps began
    double owedSeconds_ = 0;  // real time not yet stepped
    int outputWidth_ = 0, outputHeight_ = 0;
    float cssWidth_ = 1, cssHeight_ = 1;
    bool keyboardInUse_ = false;
    bool hidden_ = false;
    bool typing_ = false;  // the page's text field has been told text is wanted
    std::vector<platform::Key> releaseAfterStep_;  // the history's back: pressed for one step
    std::uint64_t framesDrawn_ = 0;
    std::vector<std::uint32_t> lastFrame_;  // the commands on the canvas now
};

}  // namespace platform
