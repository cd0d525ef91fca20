#include "platform/desktop/desktop_host.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/audio_out.h"
#include "platform/desktop/frame_signature.h"
#include "platform/desktop/sdl_canvas.h"
#include "platform/engine/debug.h"
#include "platform/image/image_codec.h"
#include "platform/store/file_io.h"
#include "platform/ui/text_input.h"

namespace platform {
namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;
// A screen counts as settled once nothing has changed its name for half a second (its spawn
// and swoosh clips have played by then).
constexpr int SETTLE_FRAMES = 30;

bool NamedDriver(const char* name) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && SDL_strcasecmp(asked, name) == 0;
}

// Only meaningful while the video subsystem runs; before that SDL reports no driver and the answer
// is false.
bool OffscreenDriver() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && (SDL_strcasecmp(d, "dummy") == 0 || SDL_strcasecmp(d, "offscreen") == 0);
}

bool NotShown(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

// Makes a screen name usable in a file name: "Level 3/4" becomes "Level_3_4". The cast is needed
// because isalnum is undefined for negative char values.
std::string SafeName(std::string s) {
    for (char& c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
    return s;
}

}  // namespace

Vec2 PointerToCanvas(Vec2 windowPoint, int windowWidth, int windowHeight, int outputWidth,
                     int outputHeight) {
    // SDL gives the pointer in window units; the picture is laid out on the output's pixels,
    // which are more of them on a high-density screen.
    return WindowToCanvas(windowPoint,
                          {static_cast<float>(windowWidth), static_cast<float>(windowHeight)},
                          outputWidth, outputHeight);
}

bool DesktopHost::DisplayAvailable(std::string* why) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // Without any display named, asking SDL only makes its drivers complain on the terminal.
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        if (why) *why = "no display";
        return false;
    }
    // Remembered so that the probe shuts down only what it started itself and leaves a window that
    // is already open alone.
    bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    // With no display SDL falls back to an offscreen driver by itself; that only counts when
    // it was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool ok = !OffscreenDriver() || (driver && NamedDriver(driver));
    if (!ok && why) *why = "no display";
    if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

DesktopHost::DesktopHost(DesktopOptions options) : options_(std::move(options)) {
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    // Touches arrive as touches; the mouse events SDL makes of them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Debug::Log(std::string("window: SDL video did not start: ") + SDL_GetError());
        return;
    }
    bool offscreen = OffscreenDriver();
    int w = options_.width, h = options_.height;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 1920, 1080};
        if (offscreen || SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1920, 1080};
        // Half the canvas's size, smaller where the screen is, in the canvas's shape.
        h = std::min(static_cast<int>(CANVAS_HEIGHT / 2), usable.h * 9 / 10);
        w = h * static_cast<int>(CANVAS_WIDTH) / static_cast<int>(CANVAS_HEIGHT);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        Debug::Log(std::string("window: cannot open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    SDL_SetWindowMinimumSize(window_, static_cast<int>(CANVAS_WIDTH / 6),
                             static_cast<int>(CANVAS_HEIGHT / 6));
    bool software = options_.software || offscreen;
    pace_ = !offscreen;
    if (!software)
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        Debug::Log(std::string("window: no renderer: ") + SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    canvas_ = std::make_unique<SdlCanvas>(renderer_, options_.fonts);
    signature_ = std::make_unique<FrameSignature>();
    drawn_ = std::make_unique<FrameSignature>();
    audio_ = std::make_unique<AudioOut>();
    host_.overlays().SetStyle(options_.overlay);
    engine().soundListener = [this](const SoundEvent& e) { audio_->Handle(e); };
    host_.SetFrameDriver([this](Engine& engine, float seconds) { RunFrame(engine, seconds); });
    if (!options_.screenshotDir.empty()) {
        std::string error;
        if (!CreateDirectories(options_.screenshotDir, &error))
            Debug::Log("screenshots: cannot make " + options_.screenshotDir + ": " + error);
    }
    UpdateOutputSize();
}

DesktopHost::~DesktopHost() {
    host_.SetFrameDriver({});
    engine().soundListener = nullptr;
    audio_.reset();
    canvas_.reset();
    if (TTF_WasInit()) TTF_Quit();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

bool DesktopHost::muted() const {
    return !audio_ || audio_->muted();
}

void DesktopHost::Run() {
    while (ok() && !engine().quitRequested()) Frame();
}

void DesktopHost::Frame() {
    host_.Step();
}

void DesktopHost::UpdateOutputSize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    if (w == outputWidth_ && h == outputHeight_) return;
    outputWidth_ = w;
    outputHeight_ = h;
    canvas_->SetOutputSize(w, h);
    redraw_ = true;
}

// Handles the waiting events at once, so the new size holds on return instead of from the next
// frame. Input or a close request in the queue is handled here too.
void DesktopHost::Resize(int width, int height) {
    if (!window_) return;
    SDL_SetWindowSize(window_, width, height);
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    UpdateOutputSize();
}

// Gives 0 × 0 when there is no window.
void DesktopHost::WindowSize(int* width, int* height) const {
    *width = *height = 0;
    if (window_) SDL_GetWindowSize(window_, width, height);
}

void DesktopHost::RunFrame(Engine& engine, float seconds) {
    // The system's input method (Khmer, say) is on only while a control wants text.
    if (TextInput::wanted() != SDL_IsTextInputActive()) {
        if (TextInput::wanted())
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    // Minimised or hidden, the game waits where it is, as a phone game does in the background.
    // The window's state counts as well as its events: a window hidden without a word (the
    // fullscreen switch of a desktop without a window manager) must not play on unseen.
    if (!minimised_ && NotShown(window_)) {
        minimised_ = true;
        audio_->SetPaused(true);
    }
    while (minimised_ && !engine.quitRequested()) {
        if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
        nextFrameAt_ = 0;
    }
    if (engine.quitRequested()) return;
    engine.Step(seconds);
    audio_->Pump();
    // The output's real size, every frame: a change no event told of (fullscreen without a
    // window manager) must not leave the picture at the old size.
    UpdateOutputSize();
    const bool shots = !options_.screenshotDir.empty() && options_.screenName;
    if (Draw() || shots) {
        if (shots) Screenshot();
        SDL_RenderPresent(renderer_);
        ++framesDrawn_;
    }
    Pace();
}

bool DesktopHost::Draw() {
    PaintStyle paint = options_.paint;
    paint.showFocus = keyboardInUse_;
    // A frame whose calls are those of the last one is already on the screen: an idle screen
    // costs the walk over its objects, not a raster of the canvas.
    signature_->Reset();
    PaintUi(engine(), *signature_, paint);
    host_.overlays().Paint(*signature_, engine().unscaledTime());
    if (!redraw_ && signature_->words() == drawn_->words()) return false;
    std::swap(signature_, drawn_);
    redraw_ = false;
    PaintUi(engine(), *canvas_, paint);
    host_.overlays().Paint(*canvas_, engine().unscaledTime());
    return true;
}

void DesktopHost::Pace() {
    if (!pace_) return;
    // Vsync paces the presents where the display has it (and a frame that draws nothing
    // presents nothing); this keeps to 60 Hz, so game time keeps up with the clock. Until the
    // next step is due the host sleeps in the event queue: an event is handled as it comes.
    std::uint64_t freq = SDL_GetPerformanceFrequency();
    std::uint64_t now = SDL_GetPerformanceCounter();
    auto frame = static_cast<std::uint64_t>(FRAME_SECONDS * static_cast<double>(freq));
    if (nextFrameAt_ == 0 || now > nextFrameAt_ + 4 * frame) nextFrameAt_ = now;
    nextFrameAt_ += frame;
    while (now < nextFrameAt_ && !engine().quitRequested()) {
        auto ms = static_cast<int>((nextFrameAt_ - now) * 1000 / freq);
        if (ms <= 0) break;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) HandleEvent(e);
        now = SDL_GetPerformanceCounter();
    }
}

void DesktopHost::Pointer(float windowX, float windowY, int phase) {
    if (!options_.acceptInput) return;
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    Vec2 p = PointerToCanvas({windowX, windowY}, ww, wh, ow, oh);
    if (phase == 0) keyboardInUse_ = false;
    host_.PointerEvent(p, phase);
}

void DesktopHost::HandleEvent(const SDL_Event& e) {
    InputSystem& in = engine().input();
    switch (e.type) {
        case SDL_QUIT:
            // As the app's own quit: the frame loop ends and the engine flushes the preferences
            // as it shuts down.
            engine().Quit();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimised_ = true;
                    audio_->SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                    redraw_ = true;  // what was on the screen may be gone
                    if (minimised_) {
                        minimised_ = false;
                        audio_->SetPaused(false);
                    }
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateOutputSize();
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    engine().Quit();
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            redraw_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                Pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y), 0);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Pointer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), 1);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                Pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y), 2);
            break;
        case SDL_MOUSEWHEEL: {
            // Precise deltas: a touchpad scrolls by fractions of a notch.
            if (!options_.acceptInput || e.wheel.which == SDL_TOUCH_MOUSEID) break;
            int ww = 1, wh = 1, ow = 1, oh = 1, mx = 0, my = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);
#if SDL_VERSION_ATLEAST(2, 26, 0)
            mx = e.wheel.mouseX;
            my = e.wheel.mouseY;
#else
            SDL_GetMouseState(&mx, &my);
#endif
            Vec2 at = WindowToCanvas({static_cast<float>(mx), static_cast<float>(my)},
                                     {static_cast<float>(ww), static_cast<float>(wh)}, ow, oh);
            engine().input().QueueScroll({e.wheel.preciseX, e.wheel.preciseY}, at);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger down is the pointer; the others only count as touches.
            int touches = SDL_GetNumTouchFingers(e.tfinger.touchId);
            if (options_.acceptInput)
                in.SetTouchCount(std::max(0, e.type == SDL_FINGERUP ? touches - 1 : touches));
            if (e.type == SDL_FINGERDOWN && activeFinger_ < 0) activeFinger_ = e.tfinger.fingerId;
            if (e.tfinger.fingerId != activeFinger_) break;
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            int phase = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
            Pointer(e.tfinger.x * ww, e.tfinger.y * wh, phase);
            if (phase == 2) activeFinger_ = -1;
            break;
        }
        case SDL_TEXTINPUT:
            if (options_.acceptInput) TextInput::Commit(e.text.text);
            break;
        case SDL_TEXTEDITING:
            if (options_.acceptInput) TextInput::Compose(e.edit.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode k = e.key.keysym.sym;
            bool down = e.type == SDL_KEYDOWN;
            if (TextInput::wanted() && options_.acceptInput) {
                // Typing: backspace erases (held, it repeats), and a space is text, not "Submit".
                if (k == SDLK_BACKSPACE) {
                    if (down && TextInput::composition().empty()) TextInput::Erase();
                    break;
                }
                if (k == SDLK_SPACE) break;
            }
            if (down && k == SDLK_F11 && !e.key.repeat) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            }
            if (!options_.acceptInput || e.key.repeat) break;
            std::optional<Key> key;
            switch (k) {
                case SDLK_ESCAPE:
                    key = Key::Escape;
                    break;
                case SDLK_AC_BACK:
                    key = Key::Back;
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    key = Key::Return;
                    break;
                case SDLK_SPACE:
                    key = Key::Space;
                    break;
                case SDLK_LEFT:
                    key = Key::Left;
                    break;
                case SDLK_RIGHT:
                    key = Key::Right;
                    break;
                case SDLK_UP:
                    key = Key::Up;
                    break;
                case SDLK_DOWN:
                    key = Key::Down;
                    break;
                default:
                    break;
            }
            if (!key) break;
            // Over a simulated ad the keys are the ad's (the back key closes it).
            if (!host_.KeyEvent(*key, down)) break;
            keyboardInUse_ = true;
            break;
        }
        default:
            break;
    }
}

Picture DesktopHost::Capture() const {
    Picture p;
    if (!renderer_) return p;
    const Letterbox& b = canvas_->letterbox();
    SDL_Rect r{static_cast<int>(b.left), static_cast<int>(b.top),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height))};
    p.width = r.w;
    p.height = r.h;
    p.rgba.resize(static_cast<std::size_t>(r.w) * r.h * 4);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ABGR8888, p.rgba.data(), r.w * 4) !=
        0) {
        Debug::Log(std::string("window: cannot read pixels: ") + SDL_GetError());
        return {};
    }
    return p;
}

void DesktopHost::Screenshot() {
    // A screen is pictured once it has settled, or, when it goes sooner (a bot taps on at
    // once), as it looked in its last frame.
    std::string name = options_.screenName(engine());
    if (name != screen_) {
        // The pending picture still shows the previous screen, so it is written under the old name
        // before that name is replaced.
        if (!pending_.rgba.empty()) WriteShot(screen_, pending_);
        pending_ = {};
        screen_ = name;
        screenFrames_ = 0;
    }
    // Only the last pictured name is remembered: A, B, A gives three pictures, while A, no name, A
    // gives one.
    if (name.empty() || name == shotScreen_) return;
    // Captured in every frame until the screen settles, because any of them may turn out to be its
    // last.
    pending_ = Capture();
    if (++screenFrames_ >= SETTLE_FRAMES) {
        WriteShot(name, pending_);
        // Emptied so that leaving the screen later does not write it a second time.
        pending_ = {};
    }
}

void DesktopHost::WriteShot(const std::string& name, const Picture& picture) {
    shotScreen_ = name;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", ++shots_);
    std::string file =
        JoinPath(options_.screenshotDir, std::string(number) + "-" + SafeName(name) + ".png");
    if (!picture.rgba.empty()) WritePngFile(picture, file);
}

}  // namespace platform
