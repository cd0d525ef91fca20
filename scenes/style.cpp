/*
 * Puts the palette to work: it measures contrast to choose readable text, fits font sizes to
 * boxes, and fills the style structs that the platform draws with. Two components keep live
 * objects in step, one recolouring a tile from its animation and hint state, the other showing a
 * label's digits in Khmer. The current locale decides the ad captions, and the same digit
 * conversion serves both them and the labels. A last helper names the current screen from the
 * scene, an open panel and a shown ad.
 */
#include "scenes/style.h"

#include <algorithm>
#include <cmath>

#include "core/locale.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/ui/animation.h"
#include "platform/ui/graphic.h"
#include "round/letter.h"

namespace style {
namespace {

// Undoes the sRGB curve for one channel in 0 to 1, because luminance has to be summed in linear
// light.
float Linear(float c) {
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Luminance(Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

// The tail must be shorter than the name, so "PausePanel" and "StartCanvas" count but a bare
// "Panel" or "Canvas" does not. Names such as "CanvasPause" are caught by their beginning.
bool IsPanelName(const std::string& name) {
    auto endsWith = [&](const char* tail) {
        std::string t(tail);
        return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith("Panel") || endsWith("Canvas") ||
           (name.rfind("Canvas", 0) == 0 && name != "Canvas");
}

// A Khmer screen's simulated ad: what it is and how long it lasts, in Khmer with Khmer digits.
platform::AdCaptions KhmerAdCaptions() {
    platform::AdCaptions c;
    c.font = platform::FontRole::UnicodeKhmer;
    c.mark = "ពាណិជ្ជកម្មសាកល្បង - មិនមែនពាណិជ្ជកម្មពិតទេ";
    c.title = [](const platform::ShownAdView& ad) {
        // Any format other than "rewarded video" gets the full-screen title.
        return std::string(ad.format == "rewarded video" ? "វីដេអូមានរង្វាន់" : "ពាណិជ្ជកម្មពេញអេក្រង់");
    };
    c.secondsLeft = [](int seconds) {
        return "នៅសល់ " + WithKhmerDigits(std::to_string(seconds)) + " វិនាទី";
    };
    c.finished = "ចប់ហើយ";
    return c;
}

}  // namespace

// The order of the arguments doesn't matter, as the lighter one goes on top. The result runs from
// 1 for equal luminance to 21 for white against black; the 0.05 also keeps black from dividing by
// zero.
float Contrast(Color a, Color b) {
    float la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05f) / (lb + 0.05f);
}

Color Over(Color top, Color under) {
    auto mix = [&](float t, float u) { return t * top.a + u * (1 - top.a); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

// Rounds down so the line never outgrows its box: if a line took 1.5 times the font size, a height
// of 100 would allow 66. A smaller preferred size is returned untouched.
float FontSizeForLine(float boxHeight, platform::FontRole role, float preferred) {
    float box = role == platform::FontRole::Ui ? UI_LINE_BOX : KHMER_LINE_BOX;
    return std::min(preferred, std::floor(boxHeight / box));
}

// A tie goes to TEXT. Contrast ignores alpha, so flatten a see-through face with Over first.
Color TextOn(Color face) {
    return Contrast(TEXT, face) >= Contrast(TEXT_DARK, face) ? TEXT : TEXT_DARK;
}

platform::GameObject* IconNode(platform::GameObject* parent, const char* glyph, platform::Vec3 at,
                               float size, Color color) {
    platform::GameObject* o = platform::GameObject::Create("Icon", parent);
    o->transform().localPosition = at;
    o->transform().size = {size * 1.2f, size * 1.2f};
    auto* label = o->AddComponent<platform::Label>();
    label->SetText(glyph);
    label->font = platform::FontRole::Icon;
    label->wrap = false;  // one glyph
    label->fontSize = size;
    label->color = color;
    return o;
}

void TileLook::RemapReferences(const platform::CloneMap& map) {
    // A copied tile must colour its own face, not the one belonging to the tile it was copied
    // from.
    map.Remap(face);
}

void TileLook::Update() {
    platform::GameObject* tile = gameObject();
    auto* edge = tile->GetComponent<platform::Image>();
    auto* animation = tile->GetComponent<platform::Animation>();
    auto* letter = tile->GetComponent<KRO_Letter>();
    const std::string clip =
        animation && animation->isPlaying() ? animation->currentClip() : std::string();

    Color faceColor = TILE_FACE, edgeColor = TILE_EDGE;
    // The order sets the priority: a revealed hint tile still shows the correct or selected
    // colours while that clip plays.
    if (clip == "LetterCorrect") {
        faceColor = TILE_CORRECT;
        edgeColor = TILE_CORRECT_EDGE;
    } else if (clip == "LetterSelect") {
        faceColor = TILE_SELECTED;
        edgeColor = TILE_SELECTED_EDGE;
    } else if (letter && letter->isHintLetter) {
        faceColor = TILE_REVEALED;
        edgeColor = TILE_REVEALED_EDGE;
    }
    // The round fades tiles through their edge image's alpha; the face follows it.
    if (edge) {
        // Read the alpha before the edge is overwritten below; otherwise the palette's own alpha
        // would undo the fade on every frame.
        edgeColor.a = edge->color.a;
        faceColor.a = edge->color.a;
        edge->color = edgeColor;
    }
    if (face) face->color = faceColor;
}

// Works byte by byte without harming other scripts, since every byte of a multi-byte UTF-8
// character lies outside '0' to '9'.
std::string WithKhmerDigits(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c < '0' || c > '9') {
            out += c;
            continue;
        }
        // U+17E0 + d in UTF-8: E1 9F A0+d.
        out += "\xE1\x9F";
        // For '7' the last byte is A7, which makes U+17E7.
        out += static_cast<char>(0xA0 + (c - '0'));
    }
    return out;
}

// Runs after the updates, so a text set there is converted in the same frame. The label's own text
// keeps its original digits; only displayText changes, and an empty one forces a conversion.
void KhmerDigits::LateUpdate() {
    auto* label = gameObject()->GetComponent<platform::Label>();
    // Once per change of the text, not every frame.
    if (!label || (label->text() == writtenText_ && !label->displayText.empty())) return;
    writtenText_ = label->text();
    label->displayText = WithKhmerDigits(writtenText_);
}

void KhmerDigits::On(platform::GameObject* o) {
    auto* label = o ? o->GetComponent<platform::Label>() : nullptr;
    if (!label) return;
    label->font = platform::FontRole::UnicodeKhmer;
    o->AddComponent<KhmerDigits>();
}

platform::ShapeStyle Shapes() {
    platform::ShapeStyle s;
    s.corners = CORNERS;
    s.ringThickness = RING_THICKNESS;
    s.starInnerRatio = STAR_INNER_RATIO;
    return s;
}

platform::PaintStyle Paint() {
    platform::PaintStyle p;
    p.clear = BACKGROUND;
    p.letterbox = LETTERBOX;
    p.focus = FOCUS;
    p.focusMargin = FOCUS_MARGIN;
    p.shapes = Shapes();
    return p;
}

platform::OverlayStyle Overlay() {
    platform::OverlayStyle o;
    o.toastFace = {0.08f, 0.08f, 0.10f, 0.92f};
    o.toastText = TEXT;
    o.adShade = {0.01f, 0.01f, 0.03f, 0.94f};
    o.adCard = CARD;
    o.adText = TEXT;
    o.adMark = ACCENT;
    o.adMarkText = {0.1f, 0.1f, 0.1f, 1};
    o.closeFace = {0.80f, 0.16f, 0.16f, 1};
    o.closeText = TEXT;
    o.spinner = TEXT;
    o.closeIcon = icon::CLOSE;
    o.iconFont = true;
    o.shapes = Shapes();
    // Asks for the locale at each call, so a language switch needs no new style.
    o.adCaptions = [] { return KRO_Locale::IsKm() ? KhmerAdCaptions() : platform::AdCaptions{}; };
    return o;
}

std::string ScreenName(const platform::Engine& engine) {
    // With several panels active, the last one in the engine's object order gives the name.
    std::string panel;
    for (platform::GameObject* o : engine.AllObjects())
        if (o->activeInHierarchy() && !o->isDestroyed() && IsPanelName(o->name()))
            panel = o->name();
    std::string name = engine.activeScene().name;
    if (!panel.empty()) name += "-" + panel;
    if (platform::AdMobSimulation::ShownAd())
        name += "-AdMobAd";
    else if (platform::ChartboostSimulation::ShownAd())
        name += "-ChartboostAd";
    return name;
}

}  // namespace style
