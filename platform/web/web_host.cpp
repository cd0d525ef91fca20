#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/engine/debug.h"
#include "platform/ui/text_input.h"

// canvas_draw.js
extern "C" {
int velunor_canvas_open(int acceptInput);
void velunor_canvas_fit(float* size);  // backing width, height; CSS width, height
void velunor_canvas_draw(const std::uint32_t* words, int count, const char* text, int textBytes);
int velunor_canvas_take_input(float* events, int maxEvents);
void velunor_canvas_want_text(int wanted);
int velunor_canvas_take_text(int id, char* out, int capacity);
}

namespace platform {
namespace {

// Resolves on the browser's next animation frame with its time stamp (ms). While it waits the
// wasm stack is put aside (Asyncify) and the page runs its events and paints.
EM_ASYNC_JS(double, velunor_next_animation_frame, (),
            { return await new Promise(function(resolve) { requestAnimationFrame(resolve); }); });

constexpr int INPUT_EVENTS = 64;  // events read per animation frame (4 floats each)
constexpr int TEXT_BYTES = 1024;  // the most of one commit or composition taken (a paste)

enum InputKind {
    POINTER_DOWN = 1,
    POINTER_MOVE,
    POINTER_UP,
    KEY_DOWN,
    KEY_UP,
    TOUCHES,
    HISTORY_BACK,
    VISIBILITY,
    CANVAS_RESTORED,
    TEXT_COMMIT,
    TEXT_COMPOSE,
    TEXT_ERASE
};

std::string TakeText(float id) {
    std::string text(TEXT_BYTES, '\0');
    int n = velunor_canvas_take_text(static_cast<int>(id), text.data(), TEXT_BYTES);
    text.resize(static_cast<std::size_t>(std::clamp(n, 0, TEXT_BYTES - 1)));
    return text;
}

}  // namespace

std::function<void(const SoundEvent&)>& WebHooks::SoundSink() {
    static std::function<void(const SoundEvent&)> sink;
    return sink;
}
std::vector<std::function<void(Engine&)>>& WebHooks::FrameEnded() {
    static std::vector<std::function<void(Engine&)>> handlers;
    return handlers;
}
std::function<void(bool)>& WebHooks::Paused() {
    static std::function<void(bool)> handler;
    return handler;
}

bool WebHost::PageAvailable() {
    return EM_ASM_INT({
               return typeof document == 'object' && !!document.getElementById('canvas') ? 1 : 0;
           }) != 0;
}

WebHost::WebHost(WebOptions options) : options_(std::move(options)) {
    bot_ = !options_.acceptInput;
    ok_ = PageAvailable() && velunor_canvas_open(options_.acceptInput ? 1 : 0) != 0;
    if (!ok_) {
        Debug::Log("page: no canvas to draw on");
        return;
    }
    host_.overlays().SetStyle(options_.overlay);
    engine().soundListener = [](const SoundEvent& e) {
        if (WebHooks::SoundSink()) WebHooks::SoundSink()(e);
    };
    host_.SetFrameDriver([this](Engine& engine, float seconds) { RunFrame(engine, seconds); });
}

WebHost::~WebHost() {
    host_.SetFrameDriver({});
    engine().soundListener = nullptr;
}

void WebHost::Run() {
    while (ok() && !engine().quitRequested()) host_.Step();
}

void WebHost::RunFrame(Engine& engine, float seconds) {
    while (stepsLeft_ <= 0 && !engine.quitRequested()) NextAnimationFrame(seconds);
    if (engine.quitRequested()) return;
    engine.Step(seconds);
    stepSinceDraw_ = true;
    for (const Key key : releaseAfterStep_) host_.KeyEvent(key, false);
    releaseAfterStep_.clear();
    for (const auto& handler : WebHooks::FrameEnded())
        if (handler) handler(engine);
    --stepsLeft_;
    if (bot_ && emscripten_get_now() - tickStart_ < options_.botMillisecondsPerFrame)
        stepsLeft_ = 1;
}

void WebHost::NextAnimationFrame(float frameSeconds) {
    if (stepSinceDraw_) Draw();
    double now = velunor_next_animation_frame();
    tickStart_ = emscripten_get_now();
    std::array<float, 4> size{};
    velunor_canvas_fit(size.data());
    int w = static_cast<int>(size[0]), h = static_cast<int>(size[1]);
    cssWidth_ = std::max(size[2], 1.0f);
    cssHeight_ = std::max(size[3], 1.0f);
    if (w != outputWidth_ || h != outputHeight_) {
        outputWidth_ = w;
        outputHeight_ = h;
        canvas_.SetOutputSize(w, h);
        // A resized canvas is blank: it is drawn even when nothing moved.
        stepSinceDraw_ = true;
        lastFrame_.clear();
    }
    HandleInput();
    if (bot_) {
        stepsLeft_ = 1;
        return;
    }
    // Real time owed, in whole frames; a tab that was away does not catch up on all of it.
    double elapsed = lastFrameAt_ > 0 ? (now - lastFrameAt_) / 1000 : frameSeconds;
    lastFrameAt_ = now;
    if (hidden_) elapsed = 0;
    owedSeconds_ = std::min(owedSeconds_ + elapsed,
                            static_cast<double>(options_.maxStepsPerFrame) * frameSeconds);
    // A display a little faster than 60 Hz still steps every frame it can.
    stepsLeft_ = static_cast<int>(owedSeconds_ / frameSeconds + 0.1);
    owedSeconds_ = std::max(0.0, owedSeconds_ - stepsLeft_ * static_cast<double>(frameSeconds));
    if (stepSinceDraw_ && stepsLeft_ == 0) Draw();
}

void WebHost::HandleInput() {
    // The page's keyboard (a phone's, with its input method) is up only while text is wanted.
    const bool typing = options_.acceptInput && TextInput::wanted();
    if (typing != typing_) {
        typing_ = typing;
        velunor_canvas_want_text(typing ? 1 : 0);
    }
    std::array<float, INPUT_EVENTS * 4> events{};
    int n = velunor_canvas_take_input(events.data(), INPUT_EVENTS);
    for (int i = 0; i < n; ++i) {
        const float* e = &events[static_cast<std::size_t>(i) * 4];
        switch (static_cast<int>(e[0])) {
            case POINTER_DOWN:
            case POINTER_MOVE:
            case POINTER_UP:
                Pointer({e[1], e[2]}, static_cast<int>(e[0]) - POINTER_DOWN);
                break;
            case KEY_DOWN:
            case KEY_UP:
                KeyPress(static_cast<int>(e[1]), static_cast<int>(e[0]) == KEY_DOWN);
                break;
            case TOUCHES:
                if (options_.acceptInput) engine().input().SetTouchCount(static_cast<int>(e[1]));
                break;
            case HISTORY_BACK:
                // The phone's back key: pressed for one step, as a key is.
                if (options_.acceptInput && host_.KeyEvent(Key::Back, true))
                    releaseAfterStep_.push_back(Key::Back);
                break;
            case VISIBILITY:
                hidden_ = e[1] != 0;
                if (WebHooks::Paused()) WebHooks::Paused()(hidden_);
                [[fallthrough]];
            case CANVAS_RESTORED:
                // The browser may have dropped the canvas's pixels meanwhile: draw it anew.
                lastFrame_.clear();
                stepSinceDraw_ = true;
                break;
            case TEXT_COMMIT:
                TextInput::Commit(TakeText(e[1]));
                break;
            case TEXT_COMPOSE:
                TextInput::Compose(TakeText(e[1]));
                break;
            case TEXT_ERASE:
                if (TextInput::composition().empty()) TextInput::Erase();
                break;
            default:
                break;
        }
    }
}

void WebHost::Pointer(Vec2 cssPoint, int phase) {
    if (!options_.acceptInput) return;
    Vec2 p = WindowToCanvas(cssPoint, {cssWidth_, cssHeight_}, outputWidth_, outputHeight_);
    if (phase == 0) keyboardInUse_ = false;
    host_.PointerEvent(p, phase);
}

void WebHost::KeyPress(int code, bool down) {
    if (!options_.acceptInput || code < 0 || code > static_cast<int>(Key::Back)) return;
    // Over a simulated ad the keys are the ad's (the back key closes it).
    if (host_.KeyEvent(static_cast<platform::Key>(code), down)) keyboardInUse_ = true;
}

void WebHost::Draw() {
    stepSinceDraw_ = false;
    if (outputWidth_ <= 0 || outputHeight_ <= 0) return;
    PaintStyle paint = options_.paint;
    paint.showFocus = keyboardInUse_;
    canvas_.BeginFrame();
    PaintUi(engine(), canvas_, paint);
    host_.overlays().Paint(canvas_, engine().unscaledTime());
    // A frame that would draw what is on the canvas already is not sent (an idle screen costs
    // the page nothing but this comparison).
    if (canvas_.words() == lastFrame_) return;
    lastFrame_ = canvas_.words();
    velunor_canvas_draw(canvas_.words().data(), static_cast<int>(canvas_.words().size()),
                        canvas_.text().data(), static_cast<int>(canvas_.text().size()));
    ++framesDrawn_;
}

}  // namespace platform
