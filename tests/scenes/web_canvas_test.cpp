// The page's drawing seam carries every call of a frame: a Khmer round painted into the web
// host's command buffer, read back, gives the calls the window's canvas is given, in order, with
// the same boxes, colours, shape numbers and texts (so the page draws the window's picture from
// them), and a text or a picture crosses into the page only the first time it is drawn.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/ui/painter.h"
#include "platform/web/canvas_commands.h"
#include "scenes/style.h"

using namespace platform;
using round_testing::RoundTest;
using Kind = RecordingTarget::Call::Kind;

namespace {

// The buffer read back as the page reads it, into the recording target's terms.
class BufferReader {
  public:
    // Keeps its own copy of the letterbox. Positions and sizes in the buffer are in output pixels
    // and are turned back into canvas units with it, so it has to be the box the canvas painted
    // with, or the comparisons of boxes fail.
    explicit BufferReader(const Letterbox& box) : box_(box) {}

    // One pass over the words: an opcode, then as many operands as that opcode has. No length is
    // stored, so reading one operand too few or too many here turns every later command into
    // nonsense. Definitions fill texts_ and yield no call. texts_ is kept between calls, so a
    // later buffer may name a text defined in an earlier one.
    std::vector<RecordingTarget::Call> Read(const CommandCanvas& canvas) {
        const std::vector<std::uint32_t>& w = canvas.words();
        std::vector<RecordingTarget::Call> calls;
        std::size_t i = 0;
        auto f = [&] {
            float v;
            // The word holds the float's bit pattern, so the bytes are copied, not converted: 1.0f
            // arrives as 1065353216. at() throws past the end, so a buffer cut short fails the
            // test.
            std::memcpy(&v, &w.at(i++), sizeof v);
            return v;
        };
        auto u = [&] { return w.at(i++); };
        // Red is in the lowest byte and alpha in the highest: 0x80FF0000 is blue at about half
        // opacity. The shifts bind tighter than the &.
        auto colour = [&] {
            std::uint32_t c = u();
            return Color::FromBytes(c & 255, c >> 8 & 255, c >> 16 & 255, c >> 24 & 255);
        };
        while (i < w.size()) {
            auto op = static_cast<CanvasOp>(u());
            RecordingTarget::Call c;
            if (op == CanvasOp::DefineText) {
                // Declarators in one declaration are evaluated left to right, so the three words
                // are taken in buffer order. As arguments of one function call they would have no
                // such order.
                std::uint32_t id = u(), at = u(), length = u();
                texts_[id] = canvas.text().substr(at, length);
                ++textsDefined;
                continue;
            }
            if (op == CanvasOp::DefinePicture) {
                // A picture's definition is only counted. Its four operands must still be stepped
                // over to reach the next opcode.
                i += 4;
                ++picturesDefined;
                continue;
            }
            if (op == CanvasOp::ForgetAll) {
                // Ids from before this command no longer resolve, so a text drawn again without a
                // new definition fails the check in the Text case.
                texts_.clear();
                continue;
            }
            if (op == CanvasOp::Clear) {
                c.kind = Kind::Clear;
                c.outside = colour();
                c.color = colour();
                // Four more operands follow the two colours. They are not compared, only passed
                // over.
                i += 4;
            } else if (op == CanvasOp::PushClip) {
                c.kind = Kind::PushClip;
                float x = f(), y = f(), cw = f(), ch = f();
                // A clip is sent as a corner and a size, while a call's box has a centre: x = 100
                // and a width of 50 give 125. Sizes are divided by the scale alone, as an offset
                // does not change them.
                c.box.center = box_.ToCanvas(x + cw / 2, y + ch / 2);
                c.box.size = {cw / box_.scale, ch / box_.scale};
            } else if (op == CanvasOp::PopClip) {
                c.kind = Kind::PopClip;
            } else {
                // The seven words read from here to the colour are common to all the remaining
                // commands; the switch reads what each one adds. Braces guarantee that x is read
                // before y, which parentheses would not.
                Vec2 centre{f(), f()};
                c.box.center = box_.ToCanvas(centre.x, centre.y);
                c.box.size.x = f() / box_.scale;
                c.box.size.y = f() / box_.scale;
                c.box.scale = f();
                c.box.rotation = f();
                c.color = colour();
                switch (op) {
                    case CanvasOp::Rect:
                        c.kind = Kind::Rect;
                        break;
                    case CanvasOp::RoundedRect:
                        c.kind = Kind::RoundedRect;
                        c.fill = f();  // the corner radius in pixels
                        break;
                    case CanvasOp::Circle:
                        c.kind = Kind::Circle;
                        c.fill = f();
                        break;
                    case CanvasOp::Ring:
                        c.kind = Kind::Ring;
                        c.thickness = f();
                        c.fill = f();
                        break;
                    case CanvasOp::Star:
                        c.kind = Kind::Star;
                        c.innerRatio = f();
                        break;
                    case CanvasOp::Picture:
                        c.kind = Kind::Picture;
                        // The picture's word is read and dropped so that the fill is taken from
                        // the right place.
                        u();
                        c.fill = f();
                        break;
                    case CanvasOp::Text: {
                        c.kind = Kind::Text;
                        c.style.font = static_cast<FontRole>(u());
                        // The size travels as a whole number of pixels, so up to half a pixel is
                        // lost. The test's tolerance for it allows for that.
                        c.style.size = static_cast<float>(u()) / box_.scale;
                        u();  // the wrap width, the box's in whole pixels
                        std::uint32_t flags = u();
                        // The two low bits are the alignment, the next is wrap and the one after
                        // is shrink-to-fit: flags of 13 mean alignment 1 with both switched on.
                        c.style.align = static_cast<TextAlign>(flags & 3);
                        c.style.wrap = flags & 4;
                        c.style.shrinkToFit = flags & 8;
                        auto text = texts_.find(u());
                        // EXPECT does not stop the function, hence the second test before the
                        // iterator is used.
                        EXPECT_NE(text, texts_.end()) << "a text drawn before it was defined";
                        if (text != texts_.end()) c.text = text->second;
                        break;
                    }
                    default:
                        // The operand count of an unknown opcode is unknown too, so reading cannot
                        // pick up again after it. The calls read so far are returned.
                        ADD_FAILURE() << "not a command: " << static_cast<int>(op);
                        return calls;
                }
            }
            calls.push_back(c);
        }
        return calls;
    }

    // Both counters add up over successive Read calls; a caller that wants one frame's count sets
    // them to zero first.
    int textsDefined = 0;
    int picturesDefined = 0;

  private:
    Letterbox box_;
    std::map<std::uint32_t, std::string> texts_;
};

// What a target draws of a call: nothing of a clear colour or an empty sweep.
bool Drawn(const RecordingTarget::Call& c) {
    // These are kept whatever their colour. The filter is applied to the recorded calls only, so
    // the test expects the command canvas to have left the invisible ones out by itself.
    if (c.kind == Kind::Clear || c.kind == Kind::PushClip || c.kind == Kind::PopClip) return true;
    if (c.color.a <= 0) return false;
    if ((c.kind == Kind::Circle || c.kind == Kind::Ring || c.kind == Kind::Picture) && c.fill <= 0)
        return false;
    return c.kind != Kind::Text || !c.text.empty();
}

class WebCanvasTest : public RoundTest {};

TEST_F(WebCanvasTest, AKhmerRoundsFrameReachesThePageCallForCall) {
    Open({.khmer = true, .words = {"kmn", "ksv"}});
    StartPlaying();
    host->RunFrames(30);

    // The phone's screen: 412 × 915 at a device-pixel ratio of 2.625.
    CommandCanvas canvas;
    // The screen's pixels rounded to whole numbers: 412 × 2.625 = 1081.5 and 915 × 2.625 =
    // 2401.875. This comes before the reader copies the letterbox.
    canvas.SetOutputSize(1082, 2402);
    const Letterbox& box = canvas.letterbox();
    RecordingTarget rec;
    // No frame runs between this paint and the one into the canvas, so both show the same state of
    // the round.
    PaintUi(host->engine(), rec, style::Paint());
    canvas.BeginFrame();
    PaintUi(host->engine(), canvas, style::Paint());
    BufferReader reader(box);
    std::vector<RecordingTarget::Call> sent = reader.Read(canvas);

    std::vector<RecordingTarget::Call> drawn;
    for (const auto& c : rec.calls)
        if (Drawn(c)) drawn.push_back(c);
    // Fatal, because the loop below indexes both lists by the length of one.
    ASSERT_EQ(sent.size(), drawn.size());
    int tiles = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto &s = sent[i], &d = drawn[i];
        SCOPED_TRACE(d.object + " (call " + std::to_string(i) + ")");
        // Fatal as well: once the lists are out of step, comparing the remaining fields says
        // nothing.
        ASSERT_EQ(s.kind, d.kind);
        // One output pixel in canvas units, plus some float slack: at a scale of 0.5 that is 2
        // units.
        const float unit = 1 / box.scale + 1e-3f;  // clips are cut to whole pixels
        EXPECT_NEAR(s.box.center.x, d.box.center.x, d.kind == Kind::PushClip ? unit : 1e-2f);
        EXPECT_NEAR(s.box.center.y, d.box.center.y, d.kind == Kind::PushClip ? unit : 1e-2f);
        if (d.kind == Kind::Clear) {
            // Opaque, as the window clears.
            EXPECT_NEAR(s.outside.r, d.outside.r, 0.5f / 255);
            EXPECT_NEAR(s.outside.b, d.outside.b, 0.5f / 255);
            EXPECT_NEAR(s.color.g, d.color.g, 0.5f / 255);
            EXPECT_EQ(s.color.a, 1);
            continue;
        }
        if (d.kind == Kind::PushClip || d.kind == Kind::PopClip) continue;
        EXPECT_NEAR(s.box.size.x, d.box.size.x, 1e-2f);
        EXPECT_NEAR(s.box.size.y, d.box.size.y, 1e-2f);
        EXPECT_FLOAT_EQ(s.box.scale, d.box.scale);
        EXPECT_FLOAT_EQ(s.box.rotation, d.box.rotation);
        // A channel sent as a byte is off by at most half a step after rounding, which is 0.5 /
        // 255.
        EXPECT_NEAR(s.color.r, d.color.r, 0.5f / 255);
        EXPECT_NEAR(s.color.g, d.color.g, 0.5f / 255);
        EXPECT_NEAR(s.color.b, d.color.b, 0.5f / 255);
        EXPECT_NEAR(s.color.a, d.color.a, 0.5f / 255);
        switch (d.kind) {
            case Kind::RoundedRect: {
                // The radius as the window measures it: a part of the short side in pixels,
                // bounded by the corner's largest radius.
                float shortSide = std::min(d.box.size.x, d.box.size.y) * box.scale;
                // For a short side of 100 pixels, a fraction of 0.25 and a largest radius of 20
                // pixels, the bound wins and 20 is expected.
                EXPECT_NEAR(
                    s.fill,
                    std::min(shortSide * d.corners.fraction, d.corners.maxRadius * box.scale),
                    1e-3f);
                break;
            }
            case Kind::Ring:
                EXPECT_FLOAT_EQ(s.thickness, d.thickness);
                EXPECT_FLOAT_EQ(s.fill, d.fill);
                break;
            case Kind::Circle:
                EXPECT_FLOAT_EQ(s.fill, d.fill);
                break;
            case Kind::Star:
                EXPECT_FLOAT_EQ(s.innerRatio, d.innerRatio);
                break;
            case Kind::Text:
                EXPECT_EQ(s.text, d.text);
                EXPECT_EQ(s.style.font, d.style.font);
                EXPECT_NEAR(s.style.size, d.style.size, 0.5f / box.scale);
                EXPECT_EQ(s.style.align, d.style.align);
                EXPECT_EQ(s.style.wrap, d.style.wrap);
                EXPECT_EQ(s.style.shrinkToFit, d.style.shrinkToFit);
                // Counts the texts of objects with "Letter" in their name, so that a frame without
                // the round's tiles cannot pass as a match.
                if (d.object.find("Letter") != std::string::npos) ++tiles;
                break;
            default:
                break;
        }
    }
    EXPECT_GT(tiles, 0) << "the round's tiles were not among the calls";
    // Without a definition in the first frame, finding none in the second would prove nothing.
    EXPECT_GT(reader.textsDefined, 0);

    // The next frame names the texts it already sent by their ids.
    canvas.BeginFrame();
    PaintUi(host->engine(), canvas, style::Paint());
    // The copy takes the known texts along, so ids sent in the first frame resolve in the second.
    // A new reader would report them as undefined.
    BufferReader again = reader;
    again.textsDefined = 0;
    std::vector<RecordingTarget::Call> next = again.Read(canvas);
    EXPECT_EQ(again.textsDefined, 0);
    EXPECT_EQ(next.size(), sent.size());
    // A word is 4 bytes, so the frame must stay under 4096 words.
    EXPECT_LT(canvas.words().size() * 4, 16u * 1024) << "a frame's buffer stays small";
}

}  // namespace
