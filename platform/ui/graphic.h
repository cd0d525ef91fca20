#pragma once
// Drawable UI controls: pictures (Image) and text (Label). Both can be raycast targets: a
// press lands on the topmost visible target under the pointer.

#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace platform {

struct Picture;

class Graphic : public Component {
  public:
    Color color;
    bool raycastTarget = true;
};

class Image : public Graphic {
  public:
    VELUNOR_CLONEABLE(Image)

    // Procedural shapes for art that needs no picture file.
    enum class Shape { Rect, RoundedRect, Circle, Star, Ring };
    Shape shape = Shape::Rect;
    std::shared_ptr<const Picture> sprite;

    // Fill fraction for bars and radial timers, kept within 0…1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float fraction);

  private:
    float fillAmount_ = 1;
};

enum class FontRole {
    Ui,            // Latin interface text and digits
    LegacyKhmer,   // text in the 8-bit legacy Khmer font code, converted for display
    UnicodeKhmer,  // Unicode Khmer (toasts, digits)
    Icon,          // one icon of the icon font, its code point as UTF-8
};

enum class TextAlign { Left, Center, Right };

class Label : public Graphic {
  public:
    VELUNOR_CLONEABLE(Label)
    Label() { raycastTarget = false; }

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    FontRole font = FontRole::Ui;
    float fontSize = 48;
    TextAlign align = TextAlign::Center;
    // Too wide for its box: broken into lines at word boundaries (icons stay one glyph), and a
    // word still too wide shrinks to the box's width rather than spill over the next control.
    bool wrap = true;
    bool shrinkToFit = true;
    // Unicode drawn in place of the legacy text when not empty (a Khmer tile's slice of its word).
    std::string displayText;

  private:
    std::string text_;
};

}  // namespace platform
