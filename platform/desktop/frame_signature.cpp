/*
 * Turns drawing calls into 32-bit words appended to one vector in call order, touching no
 * renderer. A call writes its own op number first and then its arguments through the Add
 * overloads, which break boxes and colours down to floats. DesktopHost::Draw paints the UI and the
 * overlays into it, then compares the words with those of the last drawn frame, so the same calls
 * in another order count as a change.
 */
#include "platform/desktop/frame_signature.h"

#include <algorithm>
#include <cstring>

#include "platform/image/picture.h"

namespace platform {

// The bit pattern is kept, not a rounded value: 0.0 and -0.0 differ here, which costs at most a
// needless redraw.
void FrameSignature::Add(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    words_.push_back(bits);
}

void FrameSignature::Add(const DrawBox& box) {
    Add(box.center.x);
    Add(box.center.y);
    Add(box.size.x);
    Add(box.size.y);
    Add(box.scale);
    Add(box.rotation);
}

void FrameSignature::Add(Color color) {
    Add(color.r);
    Add(color.g);
    Add(color.b);
    Add(color.a);
}

// Starts the record over, so calls made before a Clear leave no trace in the words.
void FrameSignature::Clear(Color color, Color outside) {
    words_.clear();
    Op(1);
    Add(color);
    Add(outside);
}

void FrameSignature::FillRect(const DrawBox& box, Color color) {
    Op(2);
    Add(box);
    Add(color);
}

void FrameSignature::FillRoundedRect(const DrawBox& box, Color color, const Corners& corners) {
    Op(3);
    Add(box);
    Add(color);
    Add(corners.fraction);
    Add(corners.maxRadius);
}

// A circle and a star both take 12 words; with equal numbers only the op, 4 or 6, tells them
// apart.
void FrameSignature::FillCircle(const DrawBox& box, Color color, float sweep) {
    Op(4);
    Add(box);
    Add(color);
    Add(sweep);
}

void FrameSignature::FillRing(const DrawBox& box, Color color, float thickness, float sweep) {
    Op(5);
    Add(box);
    Add(color);
    Add(thickness);
    Add(sweep);
}

void FrameSignature::FillStar(const DrawBox& box, Color color, float innerRatio) {
    Op(6);
    Add(box);
    Add(color);
    Add(innerRatio);
}

void FrameSignature::DrawPicture(const Picture& picture, const DrawBox& box, Color tint,
                                 float fillX) {
    Op(7);
    Add(box);
    Add(tint);
    Add(fillX);
    const auto address = reinterpret_cast<std::uintptr_t>(picture.rgba.data());
    words_.push_back(static_cast<std::uint32_t>(address));
    // Widened to 64 bits first, since shifting a 32-bit uintptr_t by 32 is undefined.
    words_.push_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) >> 32));
    words_.push_back(static_cast<std::uint32_t>(picture.width));
    words_.push_back(static_cast<std::uint32_t>(picture.height));
}

void FrameSignature::DrawText(std::string_view utf8, const TextStyle& style, const DrawBox& box,
                              Color color) {
    Op(8);
    Add(box);
    Add(color);
    words_.push_back(static_cast<std::uint32_t>(style.font));
    Add(style.size);
    // Wrap adds 4 and shrinkToFit adds 8, so an align value of 1 with both gives 13.
    words_.push_back(static_cast<std::uint32_t>(style.align) | (style.wrap ? 4u : 0u) |
                     (style.shrinkToFit ? 8u : 0u));
    // The length goes before the bytes because the last word is padded with zeros: "abcde" gives
    // 5, then "abcd", then "e" and three zero bytes.
    words_.push_back(static_cast<std::uint32_t>(utf8.size()));
    for (std::size_t i = 0; i < utf8.size(); i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, utf8.data() + i, std::min<std::size_t>(4, utf8.size() - i));
        words_.push_back(word);
    }
}

void FrameSignature::PushClip(const DrawBox& box) {
    Op(9);
    Add(box);
}

void FrameSignature::PopClip() {
    Op(10);
}

}  // namespace platform
