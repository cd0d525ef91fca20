// Decoding pictures from outside: the hostile files are refused cleanly (before their pixels),
// honest ones decode to the pixel, a JPEG is read at a reduced scale when asked, the worker hands
// pixels back without holding the frame, and the shrink keeps what is shown.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "picture_samples.h"
#include "platform/image/decode_worker.h"
#include "platform/image/image_codec.h"
#include "platform/store/file_io.h"

using platform::DecodeImage;
using platform::DecodeLimits;
using platform::Picture;

namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Fixture(const std::string& name) {
    auto bytes = platform::ReadFileBytes(std::string(VELUNOR_FIXTURE_DIR) + "/pictures/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

Picture Gradient(int width, int height) {
    Picture p{width, height, {}};
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            px[0] = static_cast<std::uint8_t>(x);
            px[1] = static_cast<std::uint8_t>(y);
            px[2] = static_cast<std::uint8_t>(x ^ y);
            px[3] = static_cast<std::uint8_t>(255 - x);
        }
    return p;
}

std::string AsString(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

TEST(PictureDecode, HostileFilesAreRefusedWithAReason) {
    const std::string bigPng = AsString(platform::EncodePng(Gradient(2000, 2)));
    struct Case {
        const char* name;
        std::string bytes;
        DecodeLimits limits;
        const char* reason;
    } cases[] = {
        // Code-length counts far over 256: stb wrote past its tables on this one.
        {"DHT counts", Fixture("dht_counts_over_256.jpg"), {}, "JPEG picture cannot be decoded"},
        // 32768 × 16384 RGBA in 54 bytes: 2 GiB if believed.
        {"2 GiB PNG", Fixture("claims_2gib.png"), {}, "larger than accepted"},
        {"a wide PNG", bigPng, {1024, 1u << 20}, "larger than accepted"},
        {"scan bomb",
         picture_samples::WithEmptyScans(picture_samples::ProgressiveJpeg(64, 64), 500),
         {},
         "more than 100 scans"},
        {"no picture", "hello", {}, "not a PNG or JPEG"},
        {"empty", "", {}, "no picture data"},
        {"a PNG cut short", bigPng.substr(0, 60), {}, "PNG"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeImage(Bytes(c.bytes), &error, c.limits)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(PictureDecode, PngsComeBackToThePixelAndJpegsClose) {
    Picture source = Gradient(37, 21);
    auto png = platform::EncodePng(source);
    auto decoded = DecodeImage(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 37);
    EXPECT_EQ(decoded->height, 21);
    EXPECT_EQ(decoded->rgba, source.rgba);

    const std::string jpeg = picture_samples::ProgressiveJpeg(64, 48);
    auto picture = DecodeImage(Bytes(jpeg));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->height, 48);
    // The gradient's red runs 0…255 left to right; alpha is opaque.
    EXPECT_NEAR(picture->rgba[0], 0, 8);
    EXPECT_NEAR(picture->rgba[63 * 4], 255, 8);
    EXPECT_EQ(picture->rgba[3], 255);
    // A few scans over ten are honest progressive files; the limit leaves them alone.
    EXPECT_TRUE(DecodeImage(Bytes(picture_samples::WithEmptyScans(jpeg, 50))));
}

TEST(PictureDecode, AJpegIsReadAtTheSmallestScaleThatCoversWhatIsShown) {
    const std::string jpeg = picture_samples::ProgressiveJpeg(1700, 1000);
    DecodeLimits limits{1024, 1u << 20};
    EXPECT_FALSE(DecodeImage(Bytes(jpeg), nullptr, limits));  // full size is over the limits
    struct Case {
        int fit, width, height;
    } cases[] = {{200, 425, 250}, {300, 850, 500}, {500, 850, 500}, {1, 213, 125}};
    for (const Case& c : cases) {
        limits.fitSide = c.fit;
        auto picture = DecodeImage(Bytes(jpeg), nullptr, limits);
        ASSERT_TRUE(picture) << c.fit;
        EXPECT_EQ(picture->width, c.width) << c.fit;
        EXPECT_EQ(picture->height, c.height) << c.fit;
    }
}

TEST(PictureDecode, ShrinkKeepsTheSmallerSideAtTheTargetAndAveragesTheBlocks) {
    Picture flat{400, 600, std::vector<std::uint8_t>(400u * 600u * 4, 0)};
    for (std::size_t i = 0; i < flat.rgba.size(); i += 8) flat.rgba[i] = 200;  // every other red
    Picture small = platform::ShrinkPicture(flat, 200);
    EXPECT_EQ(small.width, 200);
    EXPECT_EQ(small.height, 300);
    EXPECT_EQ(small.rgba[0], 100);
    EXPECT_EQ(platform::ShrinkPicture(Gradient(50, 80), 200).rgba, Gradient(50, 80).rgba);
}

// What the online code hands the worker: a plain function of the bytes.
std::optional<Picture> DecodeForTest(std::span<const std::uint8_t> bytes, std::string* error) {
    return DecodeImage(bytes, error);
}

TEST(PictureDecode, TheWorkerHandsBackPixelsAndReasonsWithoutHoldingTheCaller) {
    // Thousands of empty scans: the submitter goes on at once; the limit ends the work.
    const std::string bomb =
        picture_samples::WithEmptyScans(picture_samples::ProgressiveJpeg(512, 512), 20000);
    auto slow = platform::DecodeInBackground(bomb, &DecodeForTest);
    auto good =
        platform::DecodeInBackground(AsString(platform::EncodePng(Gradient(9, 9))), &DecodeForTest);
    for (int i = 0; i < 2000 && !(slow->Done() && good->Done()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(slow->Done());
    ASSERT_TRUE(good->Done());
    EXPECT_FALSE(slow->Take());
    EXPECT_NE(slow->error().find("more than 100 scans"), std::string::npos) << slow->error();
    auto picture = good->Take();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rgba, Gradient(9, 9).rgba);
    EXPECT_FALSE(good->Take());  // taken once
}

// Work that holds the worker for a moment, and work that counts its runs.
std::optional<Picture> Hold(std::span<const std::uint8_t>, std::string*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Picture{1, 1, {0, 0, 0, 0}};
}
std::atomic<int> g_counted{0};
std::optional<Picture> Count(std::span<const std::uint8_t>, std::string*) {
    ++g_counted;
    return std::nullopt;
}

TEST(PictureDecode, AJobNobodyHoldsIsSkippedAndRefusedWorkSaysSo) {
    auto holding = platform::DecodeInBackground("x", &Hold);
    platform::DecodeInBackground("dropped", &Count);  // its row went before its turn came
    auto counted = platform::DecodeInBackground("kept", &Count);
    for (int i = 0; i < 2000 && !counted->Done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(holding->Done() && counted->Done());
    EXPECT_EQ(g_counted.load(), 1);
    EXPECT_EQ(counted->error(), "picture refused");
    EXPECT_TRUE(platform::DecodeInBackground("y", nullptr)->Done());
}

}  // namespace
