// The combine-mode contract: every mode's arithmetic on all four channels, the weight from alpha, and
// that the span functions chosen per call agree with the single-pixel form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/gfx/raster/blend.h"

namespace {

using namespace jsfx::raster;

// A pixel with the same value v in every channel.
constexpr Pixel all(uint32_t v) { return v * 0x01010101u; }

// Weights run from 0 to 256 rather than 255, so full opacity is an exact factor. The expected
// values are alpha times 256 rounded to nearest: 0.999 gives 255.74 and so 256, while 0.998 gives
// 255.49 and so 255. Alphas outside 0 to 1 clamp to the ends, and NaN must give 0.
TEST(BlendTest, WeightFromAlpha) {
    const struct {
        float alpha;
        uint32_t weight;
    } cases[] = {{1.0f, 256}, {2.0f, 256}, {0.5f, 128}, {0.25f, 64}, {0.0f, 0}, {-1.0f, 0}, {NAN, 0}, {0.001f, 0},
                 {0.999f, 256}, {0.998f, 255}};
    for (const auto& c : cases) EXPECT_EQ(weight_of(c.alpha), c.weight) << c.alpha;
    // An alpha byte of 255 has to leave the weight unchanged and 0 has to clear it. Because 255
    // must reach the full 256, bytes in the upper half come out one higher: 128 yields 129.
    EXPECT_EQ(scale_weight(256, 255), 256u);
    EXPECT_EQ(scale_weight(256, 128), 129u);
    EXPECT_EQ(scale_weight(128, 255), 128u);
    EXPECT_EQ(scale_weight(256, 0), 0u);
}

struct ModeCase {
    const char* name;
    int mode;
    Pixel d, c;
    uint32_t w;
    Pixel expected;
};

// Worked values: copy at 3/4 gives 255 * 192 / 256 = 191 (0xBF); dodge at half weight gives 100 +
// 100 * 64 / 128 = 150; multiply by 127 gives 200 * 128 / 256 = 100. The hsv cases treat 0x80 as
// no change, and their top byte is taken from the colour.
TEST(BlendTest, ModeArithmeticOnAllFourChannels) {
    const ModeCase cases[] = {
        {"copy full weight writes the colour", mode_copy, all(0x40), 0x12345678, 256, 0x12345678},
        {"copy half weight", mode_copy, all(0x40), all(0xC0), 128, all(0x80)},
        {"copy zero weight keeps the pixel", mode_copy, 0x12345678, all(0xFF), 0, 0x12345678},
        {"copy 3/4", mode_copy, all(0x00), all(0xFF), 192, all(0xBF)},
        {"add saturates", mode_add, all(100), all(200), 256, all(255)},
        {"add half weight", mode_add, all(100), all(200), 128, all(200)},
        {"add per channel", mode_add, 0x01020304, 0x10203040, 256, 0x11223344},
        {"dodge neutral colour 0", mode_dodge, all(100), all(0), 256, all(100)},
        {"dodge colour 128 doubles", mode_dodge, all(100), all(128), 256, all(200)},
        {"dodge saturates", mode_dodge, all(100), all(255), 256, all(255)},
        {"dodge half weight", mode_dodge, all(100), all(128), 128, all(150)},
        {"multiply by 255 keeps", mode_multiply, all(200), all(255), 256, all(200)},
        {"multiply by 127 halves", mode_multiply, all(200), all(127), 256, all(100)},
        {"multiply by 0 clears", mode_multiply, all(200), all(0), 256, all(0)},
        {"overlay dark", mode_overlay, all(100), all(200), 256, all(157)},
        {"overlay light", mode_overlay, all(200), all(100), 256, all(188)},
        {"overlay 128 is neutral (dark side)", mode_overlay, all(100), all(128), 256, all(100)},
        {"overlay 128 is neutral (light side)", mode_overlay, all(200), all(128), 256, all(200)},
        {"hsv neutral keeps red", mode_hsv, 0xFFFF0000, 0x80808080, 256, 0x80FF0000},
        {"hsv quarter-sector hue turn", mode_hsv, 0xFFFF0000, 0x80C08080, 256, 0x8080FF00},
        {"hsv value halved", mode_hsv, 0xFF00FF00, 0xFF808040, 256, 0xFF007F00},
        {"hsv saturation to zero", mode_hsv, 0xFF0000FF, 0xFF800080, 256, 0xFFFFFFFF},
        {"mode 9 draws as copy", 9, all(0x40), all(0xC0), 128, all(0x80)},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blend_pixel(c.d, c.c, c.w, c.mode), c.expected);
        Pixel span[3] = {c.d, c.d, c.d};
        solid_span(c.mode)(span, 3, c.c, c.w);
        for (const Pixel p : span) EXPECT_EQ(p, c.expected);
        const uint8_t full[1] = {255};
        Pixel covered = c.d;
        // Full coverage must act as if there were no mask, so the result has to equal the plain
        // one.
        cover_span(c.mode)(&covered, full, 1, c.c, c.w);
        EXPECT_EQ(covered, c.expected);
        Pixel sourced = c.d;
        // Source alpha is switched off because several colours have a low top byte, such as
        // 0x10203040, which would otherwise shrink the weight.
        source_span(c.mode, false)(&sourced, &c.c, 1, c.w);
        EXPECT_EQ(sourced, c.expected);
    }
}

TEST(BlendTest, SourceAlphaScalesTheWeightPerPixel) {
    const Pixel src[3] = {0xFF0000FF, 0x800000FF, 0x000000FF};
    Pixel dst[3] = {0, 0, 0};
    source_span(mode_copy, true)(dst, src, 3, 256);
    EXPECT_EQ(dst[0], 0xFF0000FFu);
    // The alpha byte 0x80 scales the full weight of 256 to 129, the same value checked for
    // scale_weight above.
    EXPECT_EQ(dst[1], blend_pixel(0, 0x800000FF, 129, mode_copy));
    EXPECT_EQ(dst[2], 0u);  // a transparent source pixel leaves the destination
    Pixel plain[3] = {0, 0, 0};
    source_span(mode_copy, false)(plain, src, 3, 256);
    EXPECT_EQ(plain[2], 0x000000FFu);  // without source alpha every pixel is copied
}

TEST(BlendTest, SpansAgreeWithThePixelFormOverManyInputs) {
    std::vector<Pixel> d, c;
    // A fixed seed and wrapping 32-bit arithmetic give the same pixels on each run, so a mismatch
    // can be reproduced from the printed index.
    uint32_t seed = 12345;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1664525u + 1013904223u;
        d.push_back(seed);
        seed = seed * 1664525u + 1013904223u;
        c.push_back(seed);
    }
    for (int mode = 0; mode <= 5; ++mode)
        for (const uint32_t w : {1u, 77u, 128u, 255u, 256u}) {
            // The span function writes in place, so it gets a fresh copy and d stays intact for
            // the comparison.
            std::vector<Pixel> out = d;
            source_span(mode, false)(out.data(), c.data(), static_cast<int>(out.size()), w);
            for (std::size_t i = 0; i < d.size(); ++i)
                ASSERT_EQ(out[i], blend_pixel(d[i], c[i], w, mode)) << "mode " << mode << " w " << w << " i " << i;
        }
}

}  // namespace
