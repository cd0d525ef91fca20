// The web app's manifest and icons (platform/web/) against the game's look: a palette change
// that leaves them behind shows here, not on a player's home screen.

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/image/image_codec.h"
#include "platform/store/file_io.h"
#include "scenes/style.h"

namespace {

const std::string WEB = std::string(VELUNOR_SOURCE_ROOT) + "/platform/web/";

std::string Hex(platform::Color c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

nlohmann::json Manifest() {
    auto text = platform::ReadFileText(WEB + "manifest.webmanifest");
    if (!text) return nullptr;
    return nlohmann::json::parse(*text, nullptr, false);
}

TEST(WebManifestTest, ColoursAreTheGameBackground) {
    nlohmann::json manifest = Manifest();
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest.value("theme_color", ""), Hex(style::BACKGROUND));
    EXPECT_EQ(manifest.value("background_color", ""), Hex(style::BACKGROUND));
}

// Each icon the manifest names is there at its size, opaque, on the game's background, and
// both kinds come at 192 and 512 pixels.
TEST(WebManifestTest, IconsArePaintedOnTheGameBackgroundAtTheirSizes) {
    nlohmann::json manifest = Manifest();
    ASSERT_TRUE(manifest.is_object() && manifest["icons"].is_array());
    std::set<std::string> kinds;
    const std::string ground = Hex(style::BACKGROUND);
    for (const auto& icon : manifest["icons"]) {
        const std::string src = icon.value("src", ""), sizes = icon.value("sizes", "");
        SCOPED_TRACE(src);
        kinds.insert(icon.value("purpose", "any") + " " + sizes);
        auto picture = platform::ReadPictureFile(WEB + "icons/" + src);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(std::to_string(picture->width) + "x" + std::to_string(picture->height), sizes);
        bool opaque = true;
        for (std::size_t i = 3; i < picture->rgba.size(); i += 4) opaque &= picture->rgba[i] == 255;
        EXPECT_TRUE(opaque);
        const std::uint8_t* corner = picture->rgba.data();
        EXPECT_EQ(Hex({corner[0] / 255.0f, corner[1] / 255.0f, corner[2] / 255.0f, 1}), ground);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"any 192x192", "any 512x512", "maskable 192x192",
                                            "maskable 512x512"}));
}

}  // namespace
