/*
 * Checks the arithmetic for other screen resolutions: lengths scaled from 96 DPI and back, and
 * pictures resized in premultiplied ARGB. Lengths are compared with worked values and then sent
 * through a round trip. The picture tests pass a view made of pixels, width, height and stride,
 * and mostly check properties that must hold for the result, such as an even colour, kept
 * coverage, or a strip that equals its separately resized pictures.
 */
#include "ScreenScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "PictureScaling.h"

namespace grinpad {
namespace {

TEST(ScreenScaleTest, DesignLengthsAtTheCommonScales) {
    struct Case {
        int length, dpi, scaled;
    };
    // The scaled length is length * dpi / 96, rounded: 25 at 120 is 31.25 and gives 31, 25 at 144
    // is 37.5 and gives 38, and -13 at 144 is -19.5 and gives -20.
    const Case cases[] = {
        {25, 96, 25},   {25, 120, 31},  {25, 144, 38},  {25, 192, 50},   // a board cell
        {24, 96, 24},   {24, 120, 30},  {24, 144, 36},  {24, 192, 48},   // a picture
        {482, 144, 723}, {308, 144, 462}, {19, 144, 29}, {-13, 144, -20},  // halves away from zero
        {1, 120, 1},    {0, 192, 0},    {7, 0, 7},      {7, -5, 7},       // no DPI counts as 96
        {INT_MAX, 192, INT_MAX},                                          // clamped, not wrapped
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleForDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
    // The way back multiplies by 96 / dpi: 462 * 96 / 144 = 308.
    EXPECT_EQ(UnscaleFromDpi(462, 144), 308);
    EXPECT_EQ(UnscaleFromDpi(723, 144), 482);
}

TEST(ScreenScaleTest, ScaledLengthsComeBackUnchanged) {
    // A setting stored in 96-DPI pixels, opened and saved again at any scale, stays as it was.
    for (int dpi : {96, 120, 144, 168, 192, 240, 288}) {
        // This holds because the scales are 96 DPI or more: scaling rounds by at most half a
        // pixel, which shrinks on the way back. 25 at 120 becomes 31, then 24.8, then 25. Below 96
        // DPI several lengths would share one scaled value and could not be told apart again.
        for (int length = -600; length <= 3000; ++length)
            ASSERT_EQ(UnscaleFromDpi(ScaleForDpi(length, dpi), dpi), length) << length << " at " << dpi;
    }
}

// ---------------------------------------------------------------------------------------
// Resizing pictures.

std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }
unsigned Alpha(std::uint32_t p) { return p >> 24; }
unsigned Red(std::uint32_t p) { return (p >> 16) & 0xFF; }

TEST(PictureScalingTest, TheSameSizeIsACopyAndNoSizeIsNothing) {
    const std::vector<std::uint32_t> in = {Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(128, 100, 0, 0),
                                           Argb(255, 9, 9, 9), 0xDEADBEEF, 0xDEADBEEF};  // stride 3
    // With a stride of 3 the second row begins at in[3], so in[2] and in[5] are padding and must
    // not appear. in[4] has more blue than alpha, which premultiplied colour can't have, so it
    // also shows that pixels are copied without being corrected.
    EXPECT_EQ(ResizePicture({in.data(), 2, 2, 3}, 2, 2),
              (std::vector<std::uint32_t>{in[0], in[1], in[3], in[4]}));
    EXPECT_TRUE(ResizePicture({in.data(), 2, 2, 3}, 0, 4).empty());
    EXPECT_TRUE(ResizePicture({nullptr, 2, 2, 2}, 4, 4).empty());
}

// The weights for each output pixel have to add up to one, at the borders too, or the colour would
// drift. The sides cover shrinking, the unchanged size and enlarging, and the match must be exact.
TEST(PictureScalingTest, AnEvenColourStaysEvenAtEverySize) {
    const std::vector<std::uint32_t> in(48 * 48, Argb(200, 150, 100, 50));
    for (int side : {24, 30, 36, 48, 60, 72}) {
        for (std::uint32_t p : ResizePicture({in.data(), 48, 48, 48}, side, side))
            ASSERT_EQ(p, Argb(200, 150, 100, 50)) << side;
    }
}

TEST(PictureScalingTest, ShrinkingAveragesWhatEachPixelCovers) {
    // Columns alternately opaque red and transparent: halved, every pixel mixes both, and the
    // colour goes with its coverage (premultiplied: red equals alpha, no dark fringe).
    std::vector<std::uint32_t> in(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) in[static_cast<size_t>(y * 8 + x)] = x % 2 ? 0 : Argb(255, 255, 0, 0);
    double sum = 0;
    for (std::uint32_t p : ResizePicture({in.data(), 8, 8, 8}, 4, 4)) {
        // The limits lie well away from 0 and 255, so a resize that just picked one of the two
        // columns would fail.
        EXPECT_GT(Alpha(p), 64u);
        EXPECT_LT(Alpha(p), 192u);
        EXPECT_EQ(Red(p), Alpha(p));
        sum += Alpha(p);
    }
    // Half the columns are opaque, so the mean alpha of the 16 pixels must stay near 255 / 2.
    EXPECT_NEAR(sum / 16, 127.5, 10);
    // 48 to 36 keeps the picture's coverage: a half-covered picture stays half covered.
    std::vector<std::uint32_t> half(48 * 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 24; ++x) half[static_cast<size_t>(y * 48 + x)] = Argb(255, 255, 255, 255);
    double total = 0;
    const std::vector<std::uint32_t> out = ResizePicture({half.data(), 48, 48, 48}, 36, 36);
    for (std::uint32_t p : out) total += Alpha(p);
    EXPECT_NEAR(total / (36.0 * 36.0 * 255.0), 0.5, 0.01);
    // The edge at column 24 of 48 lands at column 18 of 36, so the row's two ends are far enough
    // away to stay untouched by blending.
    EXPECT_EQ(Alpha(out[0]), 255u) << "well inside the covered half";
    EXPECT_EQ(Alpha(out[35]), 0u) << "well inside the empty half";
}

TEST(PictureScalingTest, EnlargingInterpolatesBetweenNeighbours) {
    const std::vector<std::uint32_t> in = {Argb(255, 0, 0, 0), Argb(255, 255, 0, 0)};
    const std::vector<std::uint32_t> out = ResizePicture({in.data(), 2, 1, 2}, 4, 1);
    ASSERT_EQ(out.size(), 4u);
    // The outer pixels must keep the exact end colours, and alpha must stay 255: nothing from
    // beyond the border, such as transparent black, may be mixed in.
    EXPECT_EQ(Red(out[0]), 0u);
    EXPECT_LT(Red(out[1]), Red(out[2]));
    EXPECT_EQ(Red(out[3]), 255u);
    for (std::uint32_t p : out) EXPECT_EQ(Alpha(p), 255u);
}

// A strip of pictures is each picture resized on its own: nothing of a neighbour bleeds in.
TEST(PictureScalingTest, AStripIsEachOfItsPicturesResized) {
    constexpr int count = 3, from = 8, side = 6;
    std::vector<std::uint32_t> strip(static_cast<size_t>(count * from * from));
    // The middle picture is solid red between two gradients, so bleeding from either side would
    // change it. Red equals alpha in the gradients, which keeps them premultiplied, and the
    // largest value, 23 * 9 = 207, fits a byte.
    for (int y = 0; y < from; ++y)
        for (int x = 0; x < count * from; ++x)
            strip[static_cast<size_t>(y * count * from + x)] =
                x / from == 1 ? Argb(255, 255, 0, 0) : Argb(static_cast<unsigned>(x * 9), static_cast<unsigned>(x * 9), 0, 0);
    const std::vector<std::uint32_t> out = ResizePictureStrip({strip.data(), count * from, from, count * from}, count, side);
    ASSERT_EQ(out.size(), static_cast<size_t>(count * side * side));
    for (int i = 0; i < count; ++i) {
        // Views one picture inside the strip: the pointer moves i * 8 pixels to the right, while
        // the stride stays the strip's full 24.
        const std::vector<std::uint32_t> one = ResizePicture({strip.data() + i * from, from, from, count * from}, side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(out[static_cast<size_t>(y * count * side + i * side + x)], one[static_cast<size_t>(y * side + x)])
                    << i << " " << x << "," << y;
    }
    EXPECT_EQ(out[static_cast<size_t>(side)], Argb(255, 255, 0, 0)) << "the middle picture's edge is its own";
    EXPECT_EQ(ResizePictureStrip({strip.data(), count * from, from, count * from}, count, from), strip)
        << "at its own size, the strip as it is";
    // Rows wider than the strip (a stride beyond its width): only the strip's own pixels.
    std::vector<std::uint32_t> wide(static_cast<size_t>((count * from + 5) * from), Argb(255, 0, 0, 255));
    // The rows of wide are 29 pixels long: 24 from the strip and 5 of blue padding, which would
    // show in the result if the width were taken for the stride.
    for (int y = 0; y < from; ++y)
        std::copy_n(strip.begin() + y * count * from, count * from, wide.begin() + y * (count * from + 5));
    EXPECT_EQ(ResizePictureStrip({wide.data(), count * from, from, count * from + 5}, count, from), strip);
    // Three pictures of 8 need 24 columns and the view offers 23, so the answer is empty instead
    // of a read past the row's end.
    EXPECT_TRUE(ResizePictureStrip({strip.data(), count * from - 1, from, count * from}, count, side).empty())
        << "a strip narrower than its pictures";
}

}  // namespace
}  // namespace grinpad
