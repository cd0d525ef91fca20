// What the window draws: Khmer shaped as HarfBuzz shapes it for the Khmer script (no dotted
// circles, the same widths), and a few screens compared pixel for pixel with reference images
// under the software renderer.
//
// After a deliberate change of the look, write the references anew and look at them:
//     VELUNOR_UPDATE_REFERENCES=1 ./test.sh -R DrawingTest -j 3
// (they are tests/fixtures/desktop/*.png).

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bot/round_player.h"
#include "core/game_system.h"
#include "core/words.h"
#include "desktop_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/image/image_codec.h"
#include "platform/store/file_io.h"
#include "platform/text/legacy_khmer.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_rect.h"
#include "scenes/all_scenes.h"
#include "scenes/menu_scenes.h"

namespace {

using desktop_test::DesktopTest;
using platform::GameObject;

// HarfBuzz on the Khmer OS face with the script set, as a reference for our renderer.
class Shaper {
  public:
    explicit Shaper(const std::string& file) {
        blob_ = hb_blob_create_from_file(file.c_str());
        face_ = hb_face_create(blob_, 0);
        font_ = hb_font_create(face_);
        upem_ = static_cast<int>(hb_face_get_upem(face_));
        hb_font_get_nominal_glyph(font_, 0x25CC, &dottedCircle_);
    }
    ~Shaper() {
        hb_font_destroy(font_);
        hb_face_destroy(face_);
        hb_blob_destroy(blob_);
    }
    bool ok() const { return upem_ > 0 && dottedCircle_ != 0; }
    // Width in pixels at `px` and whether a dotted circle was put in for a broken cluster.
    double Shape(const std::string& utf8, int px, bool* dotted) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, utf8.c_str(), static_cast<int>(utf8.size()), 0, -1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_KHMER);
        hb_shape(font_, buffer, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        double advance = 0;
        *dotted = false;
        for (unsigned i = 0; i < n; ++i) {
            advance += pos[i].x_advance;
            if (info[i].codepoint == dottedCircle_ && utf8.find("\u25CC") == std::string::npos)
                *dotted = true;
        }
        hb_buffer_destroy(buffer);
        return advance * px / upem_;
    }

  private:
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    int upem_ = 0;
    hb_codepoint_t dottedCircle_ = 0;
};

TEST_F(DesktopTest, KhmerWordsAndLabelsShapeAsTheKhmerScriptWithoutDottedCircles) {
    Open();
    Shaper shaper(platform::DefaultFontFiles().khmer);
    ASSERT_TRUE(shaper.ok());
    // Every Khmer label of the menus and the round, and every word of the first levels as the
    // tiles show them together.
    std::set<std::string> texts;
    auto collect = [&] {
        for (GameObject* o : window->engine().AllObjects()) {
            auto* l = o->GetComponent<platform::Label>();
            if (!l || l->font == platform::FontRole::Ui || l->font == platform::FontRole::Icon)
                continue;
            // A tile shows its slice of the word once it has one; the whole words follow below.
            if (o->name() == "Text" && o->parent() && o->parent()->name() == "Letter" &&
                l->displayText.empty())
                continue;
            texts.insert(platform::LabelDisplayText(*l));
        }
    };
    RegisterAllScenes(window->engine());
    std::string error;
    ASSERT_TRUE(Velunor::OpenStage(window->host(), true, 1, &error)) << error;
    window->host().RunFrames(3);
    collect();
    ASSERT_TRUE(window->engine().LoadSceneNow(START_MENU_SCENE_KM));
    window->host().RunFrames(3);
    collect();
    for (int level = 1; level <= 10; ++level) {
        GameSystem::Instance()->LoadAndGenerateWord(std::to_string(level));
        for (const auto& w : GameSystem::Instance()->wordsWithHints)
            texts.insert(platform::text::LegacyKhmerToUnicode(w.word));
    }
    texts.erase("");
    ASSERT_GT(texts.size(), 60u);
    constexpr int PX = 42;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        bool dotted = false;
        double expected = shaper.Shape(text, PX, &dotted);
        EXPECT_FALSE(dotted);
        const platform::TextBlock* drawn =
            window->canvas().text().Get(text, platform::FontRole::UnicodeKhmer, PX, 0);
        ASSERT_NE(drawn, nullptr);
        // The line is as wide as the shaped advances, or as the ink where a final mark or
        // letter reaches past its advance.
        EXPECT_NEAR(drawn->width, expected, 2 + 0.12 * expected);
    }
}

TEST_F(DesktopTest, TheStylesLineBoxesAreThoseOfTheFontsDrawn) {
    // The scenes size Khmer boxes from these figures; they must be the faces' own.
    Open();
    const platform::TextBlock* khmer =
        window->canvas().text().Get("\u1780", platform::FontRole::UnicodeKhmer, 100, 0);
    const platform::TextBlock* ui =
        window->canvas().text().Get("A", platform::FontRole::Ui, 100, 0);
    ASSERT_TRUE(khmer && ui);
    EXPECT_NEAR(khmer->lineHeight, style::KHMER_LINE_BOX * 100, 2);
    EXPECT_NEAR(ui->lineHeight, style::UI_LINE_BOX * 100, 2);
    // A line break in the text is a new line.
    EXPECT_EQ(window->canvas().text().Get("Level\n2", platform::FontRole::Ui, 40, 0)->lines.size(),
              2u);
}

// One text at one size breaks into as many lines as its width allows: a cached block is that
// of its own width, never one made for another.
TEST_F(DesktopTest, TheTextCacheKeepsEachWrapWidthApart) {
    Open();
    platform::TextCache& cache = window->canvas().text();
    const std::string text = "a line of several short words";
    struct Case {
        int maxWidth;
        bool oneLine;
    };
    for (const Case& c :
         {Case{0, true}, Case{120, false}, Case{4000, true}, Case{120, false}, Case{0, true}}) {
        SCOPED_TRACE(c.maxWidth);
        const platform::TextBlock* block = cache.Get(text, platform::FontRole::Ui, 30, c.maxWidth);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->lines.size() == 1, c.oneLine) << block->lines.size() << " lines";
        if (c.maxWidth > 0 && !c.oneLine) {
            EXPECT_LE(block->width, c.maxWidth);
        }
    }
}

TEST_F(DesktopTest, LongKhmerTextBreaksBetweenWordsNotInsideThem) {
    // "The app context reads the tables" style line: three words, breaks only between them.
    const std::string text =
        "\u1787\u17D2\u179A\u17BE\u179F\u179A\u17BE\u179F\u1797\u17B6\u179F\u17B6";
    std::vector<std::size_t> cuts = platform::TextCache::BreakPositions(text);
    ASSERT_FALSE(cuts.empty());
    for (std::size_t cut : cuts) {
        // Never between a base letter and the marks and subscripts that belong to it.
        unsigned char next = static_cast<unsigned char>(text[cut]);
        ASSERT_EQ(next, 0xE1);  // a Khmer letter starts here
        std::string rest = text.substr(cut, 3);
        EXPECT_TRUE(rest >= "\u1780" && rest <= "\u17A2") << "break before a mark at byte " << cut;
    }
    EXPECT_EQ(platform::TextCache::BreakPositions("plain words here"),
              (std::vector<std::size_t>{6, 12}));
}

// ---- the look as the call gives it
// ------------------------------------------------------------------

// The window decides nothing of the look: a ring's band, a star's points, a card's corners and
// how text fits its box are drawn as the call says. One canvas unit is a quarter pixel here.
class CallLookTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        Open(desktop_test::Options(270, 480));
        ASSERT_FLOAT_EQ(canvas().letterbox().scale, 0.25f);
    }
    platform::SdlCanvas& canvas() { return window->canvas(); }
    // White on black, drawn by `draw`, read back.
    platform::Picture Draw(const std::function<void(platform::SdlCanvas&)>& draw) {
        canvas().Clear({0, 0, 0, 1}, {0, 0, 0, 1});
        draw(canvas());
        return window->Capture();
    }
    static int Red(const platform::Picture& p, int x, int y) {
        return p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    }
    // Pixels at least half covered from (x, y) on, one step (dx, dy) at a time, until the first
    // that is not.
    static int Run(const platform::Picture& p, int x, int y, int dx, int dy) {
        int n = 0;
        while (x >= 0 && y >= 0 && x < p.width && y < p.height && Red(p, x, y) >= 128) {
            ++n;
            x += dx;
            y += dy;
        }
        return n;
    }
    // Covered area in pixels (an edge pixel counts by its coverage).
    static double Area(const platform::Picture& p) {
        double a = 0;
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) a += p.rgba[i] / 255.0;
        return a;
    }
    // Columns with ink, and rows with ink.
    static void InkSpan(const platform::Picture& p, int* columns, int* rows) {
        int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (Red(p, x, y) >= 64) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        *columns = x1 < x0 ? 0 : x1 - x0 + 1;
        *rows = y1 < y0 ? 0 : y1 - y0 + 1;
    }
    const platform::Color WHITE{1, 1, 1, 1};
    // The canvas centre in pixels.
    const int cx = 135, cy = 240;
};

TEST_F(CallLookTest, RingsAndStarsTakeTheirProportionsFromTheCall) {
    // 800 units square: a radius of 100 pixels.
    const platform::DrawBox box{{0, 0}, {800, 800}};
    for (float thickness : {0.2f, 0.5f}) {
        platform::Picture p = Draw([&](auto& c) { c.FillRing(box, WHITE, thickness, 1); });
        // Along the row through the centre, from the left: the band, then the hole.
        int gap = 0;
        while (Red(p, cx - 100 + gap, cy) < 128 && gap < 10) ++gap;
        EXPECT_NEAR(Run(p, cx - 100 + gap, cy, 1, 0), 100 * thickness, 1.5) << thickness;
    }
    for (float inner : {0.48f, 0.3f}) {
        platform::Picture p = Draw([&](auto& c) { c.FillStar(box, WHITE, inner); });
        // A point straight up; straight down lies the notch between the two lower points.
        EXPECT_NEAR(Run(p, cx, cy, 0, -1), 100, 1.5) << inner;
        EXPECT_NEAR(Run(p, cx, cy, 0, 1), 100 * inner, 2) << inner;
    }
}

TEST_F(CallLookTest, CornersRoundByTheirPartOfTheShortSideUpToTheirLimit) {
    // 200 × 100 pixels; each corner leaves out (1 - pi/4) r² of the rectangle.
    const platform::DrawBox box{{0, 0}, {800, 400}};
    struct Case {
        platform::Corners corners;
        double radius;  // pixels
    } cases[] = {
        {{0, 0}, 0},        {{0.1f, 1000}, 10},
        {{0.5f, 1000}, 50}, {{0.22f, 48}, 12},  // the limit: 48 units are 12 pixels
        {{0.5f, 80}, 20},
    };
    for (const Case& c : cases) {
        platform::Picture p = Draw([&](auto& t) { t.FillRoundedRect(box, WHITE, c.corners); });
        double left = 4 * (1 - 3.14159265 / 4) * c.radius * c.radius;
        EXPECT_NEAR(Area(p), 200.0 * 100.0 - left, 6 + 0.03 * left)
            << c.corners.fraction << " " << c.corners.maxRadius;
    }
}

TEST_F(CallLookTest, TextBreaksAndShrinksOnlyWhenTheCallAsks) {
    // 300 units (75 pixels) wide; the text is far wider at 80 units.
    const platform::DrawBox box{{0, 0}, {300, 400}};
    auto span = [&](const std::string& text, bool wrap, bool shrink, int* rows) {
        platform::TextStyle style{platform::FontRole::Ui, 80, platform::TextAlign::Center, wrap,
                                  shrink};
        platform::Picture p = Draw([&](auto& c) { c.DrawText(text, style, box, WHITE); });
        int columns = 0;
        InkSpan(p, &columns, rows);
        return columns;
    };
    int rows = 0;
    EXPECT_LE(span("Unbreakableword", false, true, &rows), 76);
    EXPECT_GT(span("Unbreakableword", false, false, &rows), 100);
    const int oneLine = [&] {
        int r = 0;
        span("words", true, false, &r);
        return r;
    }();
    span("many words here", true, false, &rows);
    EXPECT_GT(rows, 2 * oneLine);  // broken into lines
    EXPECT_GT(span("many words here", false, false, &rows), 100);
    EXPECT_LT(rows, 2 * oneLine);  // kept on one
}

// ---- reference images
// ----------------------------------------------------------------------------

class ReferenceTest : public DesktopTest {
  protected:
    void ExpectReference(const std::string& name) {
        window->Frame();
        platform::Picture shot = window->Capture();
        ASSERT_FALSE(shot.rgba.empty());
        std::string file = std::string(VELUNOR_FIXTURE_DIR) + "/desktop/" + name + ".png";
        if (std::getenv("VELUNOR_UPDATE_REFERENCES")) {
            ASSERT_TRUE(platform::WritePngFile(shot, file));
            return;
        }
        auto reference = platform::ReadPictureFile(file);
        ASSERT_TRUE(reference) << file << " is missing: VELUNOR_UPDATE_REFERENCES=1 writes it";
        ASSERT_EQ(reference->width, shot.width);
        ASSERT_EQ(reference->height, shot.height);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shot.rgba.size(); ++i)
            differing += shot.rgba[i] != reference->rgba[i];
        EXPECT_EQ(differing, 0u) << name << " differs from its reference in " << differing
                                 << " bytes";
    }
};

// Every kind of drawing at once: shapes, fills, a rotated and a popping object, a picture,
// clipped content, Latin, Khmer, legacy Khmer and an icon.
void BuildDrawingSampler(platform::Scene&) {
    using platform::Image;
    auto node = [](const char* name, GameObject* parent, platform::Vec3 at, platform::Vec2 size) {
        GameObject* o = GameObject::Create(name, parent);
        o->transform().localPosition = at;
        o->transform().size = size;
        return o;
    };
    auto image = [](GameObject* o, platform::Color c, Image::Shape shape) {
        auto* i = o->AddComponent<Image>();
        i->color = c;
        i->shape = shape;
        return i;
    };
    auto label = [](GameObject* o, const std::string& text, platform::FontRole font, float size) {
        auto* l = o->AddComponent<platform::Label>();
        l->SetText(text);
        l->font = font;
        l->fontSize = size;
        return l;
    };
    GameObject* canvas = node("Canvas", nullptr, {0, 0, 0}, platform::CANVAS_SIZE);
    image(canvas, style::BACKGROUND, Image::Shape::Rect);
    image(node("Rounded", canvas, {-300, 700, 0}, {360, 200}), style::BUTTON,
          Image::Shape::RoundedRect);
    image(node("Circle", canvas, {100, 700, 0}, {200, 200}), style::ACCENT, Image::Shape::Circle);
    image(node("Ring", canvas, {380, 700, 0}, {200, 200}), style::ACCENT, Image::Shape::Ring)
        ->SetFillAmount(0.35f);
    image(node("Star", canvas, {-300, 380, 0}, {260, 260}), style::TILE_FACE, Image::Shape::Star);
    GameObject* turned = node("Turned", canvas, {100, 380, 0}, {200, 120});
    turned->transform().rotationZ = 30;
    image(turned, style::TILE_SELECTED, Image::Shape::RoundedRect);
    image(node("Bar", canvas, {380, 380, 0}, {220, 60}), style::TILE_CORRECT, Image::Shape::Rect)
        ->SetFillAmount(0.6f);
    auto picture = std::make_shared<platform::Picture>();
    picture->width = 2;
    picture->height = 2;
    picture->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    image(node("Picture", canvas, {-300, 80, 0}, {200, 200}), {1, 1, 1, 1}, Image::Shape::Rect)
        ->sprite = picture;
    // Scrolled content: only the part inside the viewport shows.
    GameObject* viewport = node("Viewport", canvas, {200, 80, 0}, {360, 200});
    image(viewport, style::CARD, Image::Shape::Rect);
    GameObject* strip = node("Strip", viewport, {120, 0, 0}, {700, 160});
    image(strip, style::ACCENT, Image::Shape::RoundedRect);
    viewport->AddComponent<platform::ScrollRect>()->content = strip;
    label(node("Latin", canvas, {0, -200, 0}, {1000, 120}), "Velunor 123", platform::FontRole::Ui,
          80);
    label(node("Khmer", canvas, {0, -380, 0}, {1000, 160}),
          "\u1797\u17D2\u1793\u17C6\u1796\u17C1\u1789", platform::FontRole::UnicodeKhmer, 80);
    label(node("Legacy", canvas, {0, -560, 0}, {1000, 160}), "PñMeBj",
          platform::FontRole::LegacyKhmer, 80);
    label(node("Icon", canvas, {-300, -760, 0}, {160, 160}), style::icon::TROPHY,
          platform::FontRole::Icon, 120);
    label(node("Wrapped", canvas, {200, -760, 0}, {420, 200}), "a line too long for its box",
          platform::FontRole::Ui, 56);
}

TEST_F(ReferenceTest, DrawingSamplerMatchesItsReference) {
    Open(desktop_test::Options(270, 480));
    window->engine().RegisterScene("Sampler", BuildDrawingSampler);
    ASSERT_TRUE(window->engine().LoadSceneNow("Sampler"));
    ExpectReference("drawing-sampler");
}

TEST_F(ReferenceTest, LanguagePanelMatchesItsReference) {
    Open(desktop_test::Options(270, 480));
    RegisterAllScenes(window->engine());
    ASSERT_TRUE(window->engine().LoadSceneNow(LOADING_SCENE));
    ASSERT_TRUE(
        window->host().RunUntil([] { return GameObject::Find("LanguagePanel") != nullptr; }, 30));
    window->host().RunFrames(30);
    ExpectReference("language-panel");
}

}  // namespace
