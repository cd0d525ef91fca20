/*
 * Draws the ad, then the front toast, then the spinner, so later ones lie over earlier ones. The
 * ad and the busy state are not stored here: each paint, press and key asks the source again, and
 * closing an ad only calls back into it. Toasts are the one queue kept here, and they expire by
 * the clock that SetTime moves and Paint passes on.
 */
#include "platform/ui/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/canvas.h"

namespace platform {
namespace {

// Edges count as inside. Scale and rotation are not looked at, so this suits only plain upright
// boxes such as the close button's.
bool Inside(const DrawBox& box, Vec2 p) {
    return std::fabs(p.x - box.center.x) <= box.size.x / 2 &&
           std::fabs(p.y - box.center.y) <= box.size.y / 2;
}

}  // namespace

Overlays::Overlays(OverlayStyle style, OverlaySource source)
    : style_(std::move(style)), source_(std::move(source)) {}

void Overlays::ShowToast(std::string text, double seconds) {
    // Toasts queue up: each starts when the one before it has gone.
    double start = toasts_.empty() ? now_ : std::max(now_, toasts_.back().until);
    // Only the end time is stored: with the clock at 10, a 2 second toast ends at 12 and a 3
    // second one queued behind it at 15.
    toasts_.push_back({std::move(text), start + seconds});
}

void Overlays::SetTime(double now) {
    now_ = now;
    while (!toasts_.empty() && toasts_.front().until <= now) toasts_.erase(toasts_.begin());
}

std::optional<ShownAdView> Overlays::ShownAd() const {
    return source_.shownAd ? source_.shownAd() : std::nullopt;
}

void Overlays::CloseAd() {
    if (source_.closeAd) source_.closeAd();
}

// Paint and TakePointer both use this box, so the area that closes the ad moves with the picture
// of the button.
DrawBox Overlays::CloseButtonBox() {
    return {{400, 820}, {140, 140}};
}

bool Overlays::AdOnScreen() const {
    return ShownAd().has_value();
}

bool Overlays::TakePointer(Vec2 point, bool released) {
    if (!AdOnScreen()) return false;
    // The ad closes on release, and that release is still reported as taken, so it does not reach
    // a control underneath.
    if (released && Inside(CloseButtonBox(), point)) CloseAd();
    return true;
}

bool Overlays::TakeKey(Key key, bool down) {
    if (!AdOnScreen()) return false;
    if (down && (key == Key::Escape || key == Key::Back)) CloseAd();
    return true;
}

void Overlays::Paint(DrawTarget& target, double now) {
    SetTime(now);
    if (std::optional<ShownAdView> ad = ShownAd()) {
        target.FillRect({{0, 0}, CANVAS_SIZE}, style_.adShade);
        target.FillRect({{0, 700}, {CANVAS_WIDTH, 120}}, style_.adMark);
        const AdCaptions words = style_.adCaptions ? style_.adCaptions() : AdCaptions{};
        target.DrawText(words.mark, {words.font, 40, TextAlign::Center}, {{0, 700}, {1000, 120}},
                        style_.adMarkText);
        target.FillRoundedRect({{0, 0}, {900, 700}}, style_.adCard, style_.shapes.corners);
        target.DrawText(words.title ? words.title(*ad) : ad->network + " " + ad->format,
                        {words.font, style_.adTextSize, TextAlign::Center}, {{0, 180}, {860, 160}},
                        style_.adText);
        std::string seconds = words.finished;
        if (ad->secondsLeft > 0) {
            // Rounded up, so 4.2 shows 5 and the last fraction of a second shows 1; the finished
            // text appears only at zero.
            const int left = static_cast<int>(std::ceil(ad->secondsLeft));
            seconds =
                words.secondsLeft ? words.secondsLeft(left) : std::to_string(left) + " s left";
        }
        target.DrawText(seconds, {words.font, style_.adTextSize * 1.4f, TextAlign::Center},
                        {{0, -60}, {860, 200}}, style_.adMark);
        DrawBox close = CloseButtonBox();
        target.FillCircle(close, style_.closeFace);
        TextStyle icon{style_.iconFont ? FontRole::Icon : FontRole::Ui, 72, TextAlign::Center};
        icon.wrap = !style_.iconFont;  // one glyph
        target.DrawText(style_.closeIcon, icon, close, style_.closeText);
    }

    if (!toasts_.empty()) {
        // Room for two lines: Khmer messages often need them.
        const DrawBox face{{0, -CANVAS_HEIGHT / 2 + 240}, {940, 210}};
        target.FillRoundedRect(face, style_.toastFace, style_.shapes.corners);
        target.DrawText(toasts_.front().text,
                        {FontRole::UnicodeKhmer, style_.toastTextSize, TextAlign::Center},
                        {face.center, {880, 190}}, style_.toastText);
    }

    if (source_.busy && source_.busy()) {
        // Eight dots round a circle, the brightest one turning twice a second.
        constexpr int DOTS = 8;
        // The lead dot advances 16 steps a second: at 0.25 s it is dot 4, at 0.5 s it is back at
        // dot 0.
        int lead = static_cast<int>(now * 2 * DOTS) % DOTS;
        for (int i = 0; i < DOTS; ++i) {
            float angle = 2 * 3.14159265f * i / DOTS;
            Color c = style_.spinner;
            // Adding DOTS keeps the remainder from going negative. The lead dot keeps its full
            // alpha and the others get a quarter of it.
            c.a *= 0.25f + 0.75f * static_cast<float>((i - lead + DOTS) % DOTS == 0);
            target.FillCircle({{60 * std::sin(angle), 60 * std::cos(angle)}, {28, 28}}, c);
        }
    }
}

}  // namespace platform
