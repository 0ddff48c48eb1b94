// The pedal face's frame: the layout's scale and centring, the one-time loading of the sprite sheets with
// its fallback when a sheet is missing, the plate in its margins, the logo's letter pitch and the font
// floor at small scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/gfx/gfx_builtins.h"
#include "tests/interface/missing_sheet.h"
#include "tests/interface/pixel_probes.h"

namespace {

using tolvanek_test::count_pixels;
using tolvanek_test::FrameDriver;
using tolvanek_test::margin_brown;

TEST(FaceLayout, ScalesAndCentresTheLayoutWithWholePixelOffsets) {
    struct Case {
        int w, h;
        double sc, ox, oy;
    } const cases[] = {
        {1024, 1536, 2, 0, 0}, {600, 768, 1, 44, 0},   {512, 1000, 1, 0, 116},
        {515, 768, 1, 1, 0},   {460, 690, 460.0 / 512, 0, 0}, {128, 192, 0.25, 0, 0},
    };
    for (const Case& c : cases) {
        FrameDriver d(c.w, c.h);
        d.frame();
        EXPECT_DOUBLE_EQ(d.p.sc, c.sc) << c.w << "x" << c.h;
        EXPECT_EQ(d.p.ox, c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(d.p.oy, c.oy) << c.w << "x" << c.h;
    }
}

TEST(FaceLayout, MarginsStayDarkBrownAndThePlateFillsTheLayout) {
    FrameDriver d(600, 768);
    d.frame();
    ASSERT_EQ(d.p.img_state, 1);
    // The top and bottom bars span the whole width; the margins show between them.
    for (int y : {60, 300, 700}) {
        EXPECT_EQ(d.pixel(0, y), margin_brown);
        EXPECT_EQ(d.pixel(43, y), margin_brown);
        EXPECT_EQ(d.pixel(556, y), margin_brown);
        EXPECT_EQ(d.pixel(599, y), margin_brown);
    }
    // Inside the layout the plate covers the background (a few plate pixels may match it by chance).
    const int brown = count_pixels(d, 44, 46, 556, 712, [](uint32_t c) { return c == margin_brown; });
    EXPECT_LT(brown, 512 * 666 / 100);
}

bool gold(uint32_t c) { return tolvanek_test::red(c) > tolvanek_test::blue(c) + 40; }

TEST(FaceLogo, LettersStandOnTheirFixedPitch) {
    FrameDriver d(1024, 1536);  // sc 2: each layout unit is two pixels
    d.frame();
    const auto at = [&](double x) { return static_cast<int>(d.p.screen_x(x)); };
    const int y0 = static_cast<int>(d.p.screen_y(153.5 - 7)), y1 = static_cast<int>(d.p.screen_y(153.5 + 7));
    for (int i = 0; i < 8; ++i) {
        const double centre = 156 + 28.86 * i;
        EXPECT_GT(count_pixels(d, at(centre - 3), y0, at(centre + 3), y1, gold), 4) << "letter " << i;
        if (i < 7) {
            const double gap = centre + 28.86 / 2;
            EXPECT_EQ(count_pixels(d, at(gap - 2), y0, at(gap + 2), y1, gold), 0) << "after letter " << i;
        }
    }
    // Nothing of the word outside its band.
    EXPECT_EQ(count_pixels(d, at(120), y0, at(140), y1, gold), 0);
    EXPECT_EQ(count_pixels(d, at(372), y0, at(392), y1, gold), 0);
}

TEST(FaceLogo, PlateLabelsSitOnTheirPoints) {
    FrameDriver d;
    d.frame();
    struct Label {
        double x, y;
    } const labels[] = {{114, 252}, {391, 252}, {373, 662.5}};
    for (const Label& l : labels) {
        const int x = static_cast<int>(l.x), y = static_cast<int>(l.y);
        EXPECT_GT(count_pixels(d, x - 6, y - 5, x + 6, y + 5, gold), 4) << l.x << ", " << l.y;
    }
}

TEST(FaceFonts, SizesNeverFallBelowSixPixels) {
    // The text height of each face at 6 pixels, taken at sc 1.
    FrameDriver reference;
    reference.frame();
    std::array<double, 3> six{};
    reference.p.set_display_font(6);
    six[0] = reference.p.gfx_texth;
    reference.p.set_label_font(6);
    six[1] = reference.p.gfx_texth;
    reference.p.set_ui_font(4.5, 0);  // 4.5 x 4/3 = 6
    six[2] = reference.p.gfx_texth;

    FrameDriver small(128, 192);  // sc 0.25
    small.frame();
    ASSERT_EQ(small.p.sc, 0.25);
    small.p.set_display_font(21);  // the logo's size: 5.25 pixels
    EXPECT_EQ(small.p.gfx_texth, six[0]);
    small.p.set_display_font(12);  // the plate labels
    EXPECT_EQ(small.p.gfx_texth, six[0]);
    small.p.set_label_font(9.5);
    EXPECT_EQ(small.p.gfx_texth, six[1]);
    small.p.set_ui_font(9, 1);
    reference.p.set_ui_font(4.5, 1);
    EXPECT_EQ(small.p.gfx_texth, reference.p.gfx_texth);
    EXPECT_GT(six[0], 0);
}

TEST(FaceFonts, EachSetterAsksForItsFaceInItsSlot) {
    FrameDriver d;
    d.frame();
    d.p.set_display_font(21);
    d.p.set_label_font(9.5);
    d.p.set_ui_font(9, 1);
    // Slots are 1-based in the script: 2, 3 and 4.
    EXPECT_EQ(d.gfx.fonts[1].face, "Futura");
    EXPECT_EQ(d.gfx.fonts[1].size, 21);
    EXPECT_EQ(d.gfx.fonts[2].face, "Arial");
    EXPECT_EQ(d.gfx.fonts[2].size, 9);
    EXPECT_EQ(d.gfx.fonts[3].face, "Arial");
    EXPECT_EQ(d.gfx.fonts[3].size, 12);
}

bool message_colour(uint32_t c) {
    // (0.8, 0.7, 0.5) text, anti-aliased over the dark background.
    return tolvanek_test::red(c) > 60 && tolvanek_test::red(c) > tolvanek_test::blue(c) + 25;
}

TEST(FaceSheets, MissingPlateShowsTheMessageAndStillDrawsTheRest) {
    for (int missing : {0, 1}) {
        FrameDriver d;
        tolvanek_test::MissingSheet table(d.p, missing);
        d.frame();
        EXPECT_EQ(d.p.img_state, -1) << "sheet " << missing;
        EXPECT_EQ(d.p.back_img, 1);
        // The message at the window's left, below the top bar (45 pixels here), over the dark background,
        // which shows everywhere else.
        EXPECT_GT(count_pixels(d, 20, 65, 300, 81, message_colour), 50);
        EXPECT_EQ(d.pixel(5, 400), margin_brown);
        // Logo, labels and the display are drawn all the same.
        EXPECT_GT(count_pixels(d, 150, 145, 165, 162, gold), 4);
        EXPECT_GT(count_pixels(d, 106, 246, 122, 258, gold), 4);
        EXPECT_NE(d.pixel(256, 224), margin_brown);  // the unlit centre lamp
    }
}

TEST(FaceSheets, MissingPartsSheetLeavesItsSlotEmpty) {
    FrameDriver d;
    tolvanek_test::MissingSheet table(d.p, 1);
    d.frame();
    double w = 0, h = 0, slot = 11;
    jsfx::builtins::gfx_getimgdim(d.p, &slot, &w, &h);
    EXPECT_EQ(w, 0);
    slot = 10;
    jsfx::builtins::gfx_getimgdim(d.p, &slot, &w, &h);
    EXPECT_EQ(w, 1024);  // the plate loaded, but it is not shown without its parts
    EXPECT_EQ(d.pixel(256, 400), margin_brown);
}

TEST(FaceSheets, MissingBackSheetsKeepTheFaceAndCloseTheBack) {
    for (int missing : {2, 3}) {
        FrameDriver d;
        tolvanek_test::MissingSheet table(d.p, missing);
        d.frame();
        EXPECT_EQ(d.p.img_state, 1) << "sheet " << missing;
        EXPECT_EQ(d.p.back_img, 0) << "sheet " << missing;
    }
}

TEST(FaceSheets, LoadingRunsOnceAndIsNeverRetried) {
    FrameDriver d;
    {
        tolvanek_test::MissingSheet table(d.p, 0);
        d.frame();
    }
    d.p.install_embedded_files();
    d.frame();
    d.frame();
    EXPECT_EQ(d.p.img_state, -1);
    double w = 0, h = 0, slot = 10;
    jsfx::builtins::gfx_getimgdim(d.p, &slot, &w, &h);
    EXPECT_EQ(w, 0);
}

}  // namespace
