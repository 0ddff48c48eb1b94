// Golden images: whole pictures drawn through the built-ins, compared with committed PNGs at a tolerance
// of one level per channel. Set TOLVANEK_UPDATE_GOLDEN to write the pictures anew; a mismatch writes the
// picture it got beside the test's temporary files. Text is the exception: its exact pixels belong to
// the machine's FreeType, so text lines are checked by their properties in the one font file the
// project installs for "Arial".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fonts.h"
#include "resources/embedded_sheets.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/png_file.h"
#include "runtime/gfx/text/cached_font.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using namespace jsfx;
using builtins::gfx_blit;
using builtins::gfx_drawstr;
using builtins::gfx_rect;
using builtins::gfx_set;

std::filesystem::path golden_dir() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

// Compares the framebuffer with golden/<name>.png.
void expect_golden(GfxContext& g, const std::string& name) {
    const std::filesystem::path path = golden_dir() / (name + ".png");
    if (std::getenv("TOLVANEK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(write_png_file(g.framebuffer, path.string(), false)) << path;
        return;
    }
    raster::Bitmap golden;
    ASSERT_TRUE(read_png_file(path.string(), golden)) << "missing golden image " << path;
    ASSERT_EQ(golden.width(), g.framebuffer_width());
    ASSERT_EQ(golden.height(), g.framebuffer_height());
    int worst = 0, differing = 0;
    for (int i = 0; i < golden.width() * golden.height(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((golden.bits()[i] >> shift) & 255) -
                                   static_cast<int>((g.framebuffer_bits()[i] >> shift) & 255));
            worst = std::max(worst, d);
            differing += d > 1;
        }
    if (worst > 1) {
        const std::string actual = testing::TempDir() + name + ".actual.png";
        write_png_file(g.framebuffer, actual, false);
        ADD_FAILURE() << name << ": " << differing << " channels differ by more than 1 (worst " << worst
                      << "); got " << actual;
    }
}

class GoldenTest : public GfxFixture {
protected:
    void frame(int w, int h) {
        p.gfx_clear = 0;
        g.begin_frame(p, w, h, 1.0);
    }
    // A background that shows every mode's arithmetic: a grey ramp left to right under colour bands.
    void background(int w, int h) {
        for (int x = 0; x < w; ++x) {
            call(gfx_set, p, {x / double(w - 1)});
            call(gfx_rect, p, {double(x), 0, 1, double(h)});
        }
        const double bands[3][3] = {{1, 0.2, 0.1}, {0.1, 0.9, 0.3}, {0.2, 0.3, 1}};
        for (int b = 0; b < 3; ++b) {
            call(gfx_set, p, {bands[b][0], bands[b][1], bands[b][2], 0.5});
            call(gfx_rect, p, {0, double(h) * (b + 1) / 4.0, double(w), 4});
        }
    }
    // A 24 x 24 sprite in slot 1: an asymmetric arrow with a soft, translucent edge.
    void sprite() {
        double slot = 1, w = 24, h = 24;
        builtins::gfx_setimgdim(p, &slot, &w, &h);
        p.gfx_dest = 1;
        call(gfx_set, p, {1, 0.8, 0.1, 1, 0, 1, 0.5});
        call(gfx_rect, p, {0, 0, 24, 24});
        call(gfx_set, p, {0.9, 0.1, 0.1, 1, 0, 1, 1});
        call(gfx_rect, p, {10, 4, 4, 18});
        call(builtins::gfx_triangle, p, {12, 0, 4, 8, 20, 8});
        call(gfx_set, p, {0.1, 0.2, 0.9, 1, 0, 1, 1});
        call(gfx_rect, p, {14, 16, 8, 4});
        p.gfx_dest = -1;
    }
};

TEST_F(GoldenTest, BlendModesOverAKnownBackground) {
    frame(240, 96);
    background(240, 96);
    sprite();
    const double modes[6] = {0, 1, 32, 48, 64, 80};
    for (int m = 0; m < 6; ++m) {
        const double x = 4 + m * 39;
        call(gfx_set, p, {0.8, 0.4, 0.2, 1, modes[m]});
        call(gfx_rect, p, {x, 4, 16, 40});
        call(gfx_set, p, {0.8, 0.4, 0.2, 0.5, modes[m]});
        call(gfx_rect, p, {x + 17, 4, 16, 40});
        call(gfx_set, p, {1, 1, 1, 1, modes[m]});
        p.gfx_x = x, p.gfx_y = 50;
        call(gfx_blit, p, {1, 1, 0});
        call(gfx_set, p, {1, 1, 1, 0.5, modes[m]});
        p.gfx_x = x + 12, p.gfx_y = 70;
        call(gfx_blit, p, {1, 1, 0});
    }
    expect_golden(g, "blend_modes");
}

TEST_F(GoldenTest, RotatedSpriteAtZeroFortyFiveAndNinetyDegrees) {
    frame(120, 40);
    call(gfx_set, p, {0.15});
    call(gfx_rect, p, {0, 0, 120, 40});
    sprite();
    call(gfx_set, p, {1});
    const double angles[3] = {0, 3.14159265358979 / 4, 3.14159265358979 / 2};
    for (int i = 0; i < 3; ++i) {
        p.gfx_x = 8 + i * 40, p.gfx_y = 8;
        call(gfx_blit, p, {1, 1, angles[i]});
    }
    expect_golden(g, "rotated_sprite");
}

TEST_F(GoldenTest, CyrillicTextInThePinnedFace) {
    const std::filesystem::path fonts = "/usr/share/fonts/truetype/liberation2";  // fonts-liberation2
    const struct Line {
        std::string text;
        int size;
        bool bold;
        double y;
        std::filesystem::path file;
    } lines[] = {
        {"Привет, мир! \u2212 \u2039A\u203A", 16, false, 4, fonts / "LiberationSans-Regular.ttf"},
        {"Громкость", 20, true, 24, fonts / "LiberationSans-Bold.ttf"},
    };
    for (const Line& line : lines)
        if (!std::filesystem::exists(line.file)) GTEST_SKIP() << line.file << " is not installed";

    constexpr int width = 220, height = 48;
    constexpr raster::Pixel unset = 0x00ABCDEF;  // a value no drawing here produces
    frame(width, height);
    std::fill_n(g.framebuffer_bits(), width * height, unset);
    p.string_slots[1] = "Arial";
    for (std::size_t n = 0; n < std::size(lines); ++n) {
        const Line& line = lines[n];
        SCOPED_TRACE(line.text);
        p.string_slots[2 + n] = line.text;
        call(builtins::gfx_setfont, p, {2.0 + n, 1, double(line.size), line.bold ? double('b') : 0.0});
        platform::FontFile chosen;
        ASSERT_TRUE(g.font_library && g.font_library->find("Arial", line.bold, false, chosen));
        std::error_code ec;
        if (!std::filesystem::equivalent(chosen.path, line.file, ec))
            GTEST_SKIP() << "this machine draws Arial from " << chosen.path << ", not " << line.file;

        // Glyph count and advance: every character has a glyph of its own with ink (none left to a
        // missing-glyph box of another face), and the line is as wide as their advances together.
        auto face = platform::FontFace::open(g.font_library, {"Arial", line.size, line.bold, false, false});
        ASSERT_TRUE(face);
        EXPECT_EQ(face->family(), "Liberation Sans");
        int advances = 0;
        for (int i = 0; i < static_cast<int>(line.text.size());) {
            const uint32_t cp = next_codepoint(line.text.data(), static_cast<int>(line.text.size()), i);
            platform::GlyphImage glyph;
            ASSERT_TRUE(face->render(cp, glyph)) << cp;
            EXPECT_GT(glyph.advance, 0) << cp;
            const bool inked = std::any_of(glyph.coverage.begin(), glyph.coverage.end(), [](uint8_t c) { return c; });
            EXPECT_EQ(inked, cp != ' ') << cp;
            advances += glyph.advance;
        }
        double measured_w = 0, measured_h = 0, handle = 2.0 + n;
        builtins::gfx_measurestr(p, &handle, &measured_w, &measured_h);
        EXPECT_EQ(measured_w, advances);
        EXPECT_EQ(measured_h, line.size);

        // Ink inside the box: the line's pixels lie within its measured box (one pixel of slack for
        // a bearing) and reach from its start to its end.
        call(gfx_set, p, {0.95, 0.9, 0.7});
        p.gfx_x = 4, p.gfx_y = line.y;
        call(gfx_drawstr, p, {2.0 + n});
        EXPECT_EQ(p.gfx_x, 4 + measured_w);  // the pen moved by the advances
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = n == 0 ? 0 : 22; y < height; ++y)  // below the first line's box: the second's ink
            for (int x = 0; x < width; ++x) {
                if (g.framebuffer_bits()[y * width + x] == unset) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, 0) << "no ink";
        EXPECT_GE(left, 3);
        EXPECT_LE(left, 6);
        EXPECT_LE(right, 4 + measured_w);
        EXPECT_GE(right, 4 + measured_w - 4);
        EXPECT_GE(top, line.y - 1);
        EXPECT_LE(bottom, line.y + line.size);
        EXPECT_GT(bottom - top, line.size / 2);
    }
    // Nothing outside the two lines' boxes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= 3 && y >= 3 && y <= 44;
            if (!inside) {
                EXPECT_EQ(g.framebuffer_bits()[y * width + x], unset) << x << "," << y;
            }
        }
}

TEST_F(GoldenTest, PlateScaledDownToTheWindow) {
    const tolvanek::resources::Sheet& plate = tolvanek::resources::sheet(0);
    ASSERT_EQ(g.load_png(10, plate.data, plate.size), 10.0);
    ASSERT_EQ(g.images[10]->width(), 1024);
    ASSERT_EQ(g.images[10]->height(), 1536);
    frame(460, 690);
    call(gfx_blit, p, {10, 1, 0, 0, 0, 1024, 1536, 0, 0, 460, 690});
    expect_golden(g, "plate_460x690");
}

}  // namespace
