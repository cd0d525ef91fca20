// The game's "window" in the web build: the page's canvas (platform/web/web_host.h) in place of
// the SDL window of window_run.cpp, which the web build leaves out. A person plays from the
// loading screen; the bot of --autoplay / --level plays on the page's frames.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "app/window_run.h"
#include "platform/engine/game_object.h"
#include "platform/text/legacy_khmer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/web/audio_web.h"
#include "platform/web/web_host.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"
#include "scenes/style.h"

namespace {

// ?pace=1 in the page's address: the bot plays at a person's pace, one step per animation
// frame (as in the desktop window), to be watched or pictured; otherwise it runs as many steps
// as a few milliseconds of each animation frame allow.
bool PacedBot() {
    return EM_ASM_INT({ return new URLSearchParams(location.search).has('pace') ? 1 : 0; }) != 0;
}

platform::WebOptions PageOptions(bool person) {
    platform::WebOptions o;
    o.acceptInput = person;
    if (!person && PacedBot()) o.botMillisecondsPerFrame = 0;
    o.paint = style::Paint();
    o.overlay = style::Overlay();
    return o;
}

// What the page's tests ask of a running game, reading only: where a named object is (a path as
// GameObject::Find takes it) and what the round's tiles show, in their grid order. Boxes are in
// canvas units (origin at the centre, y up); Module.velunorFind turns them into the page's CSS
// pixels through the same letterbox the taps come back through.
std::string Box(const platform::GameObject* o) {
    const platform::Vec3 at = o->position();
    const platform::Vec3 scale = o->lossyScale();
    const platform::Vec2 size = o->transform().size;
    return nlohmann::json{
        {"x", at.x}, {"y", at.y}, {"w", size.x * scale.x}, {"h", size.y * scale.y}}
        .dump();
}

std::string Probe(const std::string& query) {
    if (query.rfind("find ", 0) == 0) {
        const platform::GameObject* o = platform::GameObject::Find(query.substr(5));
        return o ? Box(o) : "null";
    }
    if (query == "tiles") {
        const platform::GameObject* controller =
            platform::GameObject::FindIncludingInactive("GameController");
        auto* round = controller ? controller->GetComponent<Velunor::VLNGameController>() : nullptr;
        nlohmann::json tiles = nlohmann::json::array();
        if (round && round->lettersGrid)
            for (const platform::GameObject* tile : Velunor::GridTiles(round->lettersGrid)) {
                nlohmann::json t = nlohmann::json::parse(Box(tile));
                t["text"] = Velunor::TileText(tile);
                // What the canvas is given to shape: the painter converts legacy Khmer.
                const platform::Label* label = Velunor::TileLabel(tile);
                t["drawn"] = label && label->font == platform::FontRole::LegacyKhmer
                                 ? platform::text::LegacyKhmerToUnicode(label->text())
                                 : Velunor::TileText(tile);
                auto* button = tile->GetComponent<platform::Button>();
                auto* letter = tile->GetComponent<KRO_Letter>();
                t["tappable"] =
                    button && button->IsInteractable() && !(letter && letter->isHintLetter);
                tiles.push_back(t);
            }
        return nlohmann::json{{"swapping", round && round->isSwapping}, {"tiles", tiles}}.dump();
    }
    return "null";
}

// The query's bytes are written by the page into this buffer, the answer read from the same.
char probeBuffer[16384];

EM_JS(void, velunor_install_probe, (int canvasWidth, int canvasHeight), {
    const ask = function(query) {
        const at = _velunor_probe_buffer();
        stringToUTF8(query, at, 16384);
        return JSON.parse(UTF8ToString(_velunor_probe()));
    };
    const toPage = function(box) {
        if (!box) return null;
        box.canvas = Object.assign({}, box);  // the same box in canvas units
        const c = document.getElementById('canvas'), rect = c.getBoundingClientRect();
        const scale = Math.min(c.width / canvasWidth, c.height / canvasHeight);
        const left = Math.floor((c.width - canvasWidth * scale) / 2);
        const top = Math.floor((c.height - canvasHeight * scale) / 2);
        const k = rect.width / c.width;
        box.x = rect.left + (left + (box.x + canvasWidth / 2) * scale) * k;
        box.y = rect.top + (top + (canvasHeight / 2 - box.y) * scale) * k;
        box.w *= scale * k;
        box.h *= scale * k;
        return box;
    };
    Module.velunorFind = function(path) {
        return toPage(ask('find ' + path));
    };
    Module.velunorTiles = function() {
        const round = ask('tiles');
        round.tiles.forEach(toPage);
        return round;
    };
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* velunor_probe_buffer() {
    return probeBuffer;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* velunor_probe() {
    std::string answer = Probe(probeBuffer);
    if (answer.size() >= sizeof probeBuffer) answer = "null";
    std::copy(answer.begin(), answer.end(), probeBuffer);
    probeBuffer[answer.size()] = 0;
    return probeBuffer;
}

bool WindowAvailable(std::string* why) {
    if (platform::WebHost::PageAvailable()) return true;
    if (why) *why = "not in a page with the game's canvas";
    return false;
}

int RunWindowGame(const WindowOptions&) {
    platform::WebHost page(PageOptions(true));
    if (!page.ok()) return WINDOW_DID_NOT_OPEN;
    velunor_install_probe(static_cast<int>(platform::CANVAS_WIDTH),
                          static_cast<int>(platform::CANVAS_HEIGHT));
    platform::WebAudio sound;  // the page's speakers, as the window's mixer is the desktop's
    sound.Attach(page.engine());
    RegisterAllScenes(page.engine());
    page.engine().LoadSceneNow(LOADING_SCENE);
    page.Run();
    return 0;
}

int RunInWindow(const WindowOptions&, const std::function<int(platform::HeadlessHost&)>& play) {
    platform::WebHost page(PageOptions(false));
    if (!page.ok()) return WINDOW_DID_NOT_OPEN;
    velunor_install_probe(static_cast<int>(platform::CANVAS_WIDTH),
                          static_cast<int>(platform::CANVAS_HEIGHT));
    platform::WebAudio sound;
    sound.Attach(page.engine());
    return play(page.host());
}

#endif
