// Image slots, PNG loading from the embedded files and the blit built-in's defaults, flags and
// self-copies.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <vector>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/raster/raster.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using namespace jsfx;
using builtins::gfx_blit;

// A PNG of w x h pixels with `channels` channels (3 or 4), each pixel from f(x, y) as RGBA bytes.
template <class F>
std::vector<uint8_t> make_png(int w, int h, int channels, F f) {
    // The pixels are packed row by row from the top with no padding. For three channels the fourth
    // byte from f is dropped, so a 6 x 4 RGB picture gives 72 bytes.
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 4> px = f(x, y);
            raw.insert(raw.end(), px.begin(), px.begin() + channels);
        }
    std::vector<uint8_t> png;
    // The encoder hands its output to a plain function pointer, so the lambda captures nothing and
    // gets the vector through its first argument. It appends, so the result is right however many
    // pieces the output arrives in.
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(out);
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, w, h, channels, raw.data(), w * channels);
    return png;
}

// Gives each test a 64 x 64 frame and three embedded files: an opaque RGB picture, an RGBA picture
// with one translucent column, and a file that cannot be decoded. The file table holds pointers
// into rgb and rgba, so a test must not resize those vectors.
class ImageTest : public GfxFixture {
protected:
    void SetUp() override {
        // Column and row can be read back from red and green: pixel (2, 3) is red 80, green 180,
        // blue 7.
        rgb = make_png(6, 4, 3, [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x * 40), uint8_t(y * 60), 7, 0}; });
        // Only column 1 is translucent, at alpha 128; columns 0 and 2 have alpha 255.
        rgba = make_png(3, 2, 4, [](int x, int) { return std::array<uint8_t, 4>{200, 100, 50, uint8_t(x == 1 ? 128 : 255)}; });
        files[0] = {0, "art/Sprite Sheet.png", rgb.data(), rgb.size()};
        files[1] = {7, "alpha.png", rgba.data(), rgba.size()};
        files[2] = {8, "broken.png", broken, sizeof broken};
        p.embedded_files = files;
        p.embedded_file_count = 3;
        // A negative clear value keeps pixels that a test writes into the framebuffer itself
        // before it draws.
        p.gfx_clear = -1;
        g.begin_frame(p, 64, 64, 1.0);
    }
    double load(double slot, double file) { return builtins::gfx_loadimg(p, &slot, &file); }
    double set_size(double slot, double w, double h) { return builtins::gfx_setimgdim(p, &slot, &w, &h); }
    // The outputs start at -1, which no test expects as a size, so a call that leaves them
    // unwritten is noticed.
    std::pair<double, double> size_of(double slot) {
        double w = -1, h = -1;
        builtins::gfx_getimgdim(p, &slot, &w, &h);
        return {w, h};
    }
    // Slot `slot` as an opaque w x h image whose pixel (x, y) is 0xFF000000 | (y << 8) | x.
    void numbered(int slot, int w, int h) {
        // The slot is filled directly, without the built-ins, and whatever bitmap it held before
        // is freed.
        g.images[static_cast<std::size_t>(slot)] = std::make_unique<raster::Bitmap>(w, h);
        // Pixel (5, 6) becomes 0xFF000605. From x = 256 on, the column spills into the row's byte:
        // (256, 1) and (0, 1) get the same value. Tests that read coordinates back from a pixel
        // therefore use images at most 60 wide.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.images[static_cast<std::size_t>(slot)]->bits()[y * w + x] = 0xFF000000u | (y << 8) | x;
    }
    // Returns a copy, so a result can be held while later blits overwrite the framebuffer. Both
    // this and wipe() assume the 64 x 64 frame from SetUp.
    std::vector<raster::Pixel> frame() { return {g.framebuffer_bits(), g.framebuffer_bits() + 64 * 64}; }
    void wipe() { std::fill_n(g.framebuffer_bits(), 64 * 64, 0u); }

    std::vector<uint8_t> rgb, rgba;
    const uint8_t broken[12] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    EmbeddedFile files[3];
};

TEST_F(ImageTest, SetImageSizeTable) {
    // The steps build on each other. The answer is 1 when the size changes and 0 when it stays the
    // same or the slot is refused. A zero, negative or NaN side makes the whole image 0 x 0, and
    // 10000 is limited to 8192. Slot 6.7 means slot 6, which already is 10 x 3, hence its 0.
    const struct {
        double slot, w, h, answer;
        int width, height;
    } steps[] = {
        {5, 0, 100, 1, 0, 0},  {5, 0, 100, 0, 0, 0},     {5, 10000, 20, 1, 8192, 20}, {5, 10000, 20, 0, 8192, 20},
        {6, 10.9, 3.9, 1, 10, 3}, {6.7, 10, 3, 0, 10, 3}, {1024, 10, 10, 0, 0, 0},     {-1, 10, 10, 0, 0, 0},
        {NAN, 10, 10, 0, 0, 0}, {7, NAN, 5, 1, 0, 0},     {8, -1e20, 1e20, 1, 0, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(set_size(s.slot, s.w, s.h), s.answer) << s.slot << " " << s.w << "x" << s.h;
        // A refused slot must report 0 x 0 as well, rather than leave the outputs as they were.
        EXPECT_EQ(size_of(s.slot), std::make_pair(double(s.width), double(s.height))) << s.slot;
    }
    double slot = 6, w = 0, h = 0;
    EXPECT_EQ(builtins::gfx_getimgdim(p, &slot, &w, &h), 3.0);
    // A resized image starts transparent black, whether it grew or shrank.
    std::fill_n(g.images[6]->bits(), 30, 0xFFFFFFFFu);
    // Slot 6 was 10 x 3, hence the 30 white pixels; the new size has 8, all of which must be zero.
    set_size(6, 4, 2);
    EXPECT_EQ(std::vector<raster::Pixel>(g.images[6]->bits(), g.images[6]->bits() + 8), std::vector<raster::Pixel>(8, 0u));
    std::fill_n(g.images[6]->bits(), 8, 0xFFFFFFFFu);
    set_size(6, 5, 5);
    EXPECT_EQ(std::vector<raster::Pixel>(g.images[6]->bits(), g.images[6]->bits() + 25), std::vector<raster::Pixel>(25, 0u));
    // A program without a graphics context: the width must be set to 0, not left at 9.
    TestProgram without;
    w = h = 9;
    EXPECT_EQ(builtins::gfx_getimgdim(without, &slot, &w, &h), 0.0);
    EXPECT_EQ(w, 0.0);
}

TEST_F(ImageTest, LoadImageByIdOrNameAndRefusals) {
    // Success answers the slot number. The number 0 matches the id of the first embedded file.
    EXPECT_EQ(load(10, 0), 10.0);
    EXPECT_EQ(size_of(10), std::make_pair(6.0, 4.0));
    EXPECT_EQ(pixel_at(*g.images[10], 2, 3), 0xFF50B407u);  // RGB: alpha 255
    // No embedded file has id 4, so the number is taken as a string slot, and only the part after
    // the last slash has to match.
    p.string_slots[4] = "other/place/Sprite Sheet.png";
    EXPECT_EQ(load(11.8, 4), 11.0);  // by base name; the slot truncated
    p.string_slots[4] = "alpha.png";
    EXPECT_EQ(load(12, 4), 12.0);
    // 200, 100 and 50 are C8, 64 and 32 in hexadecimal. Premultiplying by alpha 128 would have
    // roughly halved them.
    EXPECT_EQ(pixel_at(*g.images[12], 1, 0), 0x80C86432u);  // alpha 128, colour bytes not premultiplied
    EXPECT_EQ(load(12, 99), -1.0);  // no such file
    EXPECT_EQ(load(12, 8), -1.0);   // not a decodable PNG: the slot is unchanged
    EXPECT_EQ(size_of(12), std::make_pair(3.0, 2.0));
    EXPECT_EQ(load(-1, 0), -1.0);
    // Truncation alone would turn -0.5 into slot 0, so the sign has to be judged before the number
    // is converted.
    EXPECT_EQ(load(-0.5, 0), -1.0);  // negative numbers never name a slot
    EXPECT_EQ(load(1024, 0), -1.0);
    EXPECT_EQ(load(NAN, 0), -1.0);
    EXPECT_EQ(load(1e20, 0), -1.0);
    EXPECT_EQ(g.load_png(3, rgb.data(), 4), -1.0);  // cut short
    EXPECT_EQ(g.load_png(3, nullptr, 100), -1.0);
    const uint8_t not_png[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1};
    EXPECT_EQ(g.load_png(3, not_png, sizeof not_png), -1.0);
    // The three refused loads must not even have created an empty bitmap in the slot.
    EXPECT_EQ(g.images[3], nullptr);
    TestProgram without;
    double slot = 1, file = 0;
    EXPECT_EQ(builtins::gfx_loadimg(without, &slot, &file), -1.0);
}

TEST_F(ImageTest, BlitDefaultsTable) {
    numbered(10, 60, 60);
    // The arguments are source, scale, rotation, source x, y, width, height, then destination x,
    // y, width, height. Each row stops at a different point, to pin what replaces the arguments
    // left out. With ten, the height is scale 2 x source height 10 = 20, whatever width was given.
    const struct {
        const char* name;
        std::vector<double> args;
        int x0, y0, w, h;   // destination rectangle expected
        int sx, sy;         // source pixel at its top left
        int step;           // destination pixels per source pixel
    } cases[] = {
        {"three arguments: whole image at the pen", {10, 1, 0}, 2, 3, 60, 60, 0, 0, 1},
        {"scale 2", {10, 2, 0}, 2, 3, 120, 120, 0, 0, 2},
        {"a source rectangle", {10, 1, 0, 5, 6, 20, 10}, 2, 3, 20, 10, 5, 6, 1},
        {"source and destination", {10, 1, 0, 0, 0, 50, 50, 10, 12}, 10, 12, 50, 50, 0, 0, 1},
        {"ten arguments: height is scale x srch", {10, 2, 0, 0, 0, 10, 10, 4, 4, 20}, 4, 4, 20, 20, 0, 0, 2},
        {"destination truncated toward zero", {10, 1, 0, 0, 0, 4, 4, -0.5, 1.9}, 0, 1, 4, 4, 0, 0, 1},
    };
    p.gfx_mode = 4;  // no filtering: exact pixels
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wipe();
        // The fractions show that the pen is truncated: rows without a destination expect (2, 3),
        // where rounding would give (3, 4).
        p.gfx_x = 2.9, p.gfx_y = 3.5;
        EXPECT_EQ(call(gfx_blit, p, c.args), 10.0);
        // The far corner is limited to the framebuffer. At scale 2 the image would reach column
        // 121, so column 63 is checked instead.
        const int right = std::min(63, c.x0 + c.w - 1), bottom = std::min(63, c.y0 + c.h - 1);
        EXPECT_EQ(pixel_at(g.framebuffer, c.x0, c.y0), 0xFF000000u | (c.sy << 8) | c.sx);
        // Maps the far corner back to its source pixel: at scale 2, column 63 lies 61 past the
        // left edge, and 61 / 2 = 30 is the source column.
        EXPECT_EQ(pixel_at(g.framebuffer, right, bottom),
                  0xFF000000u | ((c.sy + (bottom - c.y0) / c.step) << 8) | (c.sx + (right - c.x0) / c.step));
        EXPECT_EQ(pixel_at(g.framebuffer, c.x0 - 1, c.y0), 0u);
        // A destination that runs off the right edge has no column beside it to check.
        if (c.x0 + c.w < 64) {
            EXPECT_EQ(pixel_at(g.framebuffer, c.x0 + c.w, c.y0), 0u);
        }
    }
}

TEST_F(ImageTest, OpaqueCopyAtScaleOneIsExactWithEveryFlag) {
    numbered(10, 40, 30);
    // These are all combinations of the mode bits 2 and 4. With opaque pixels on whole positions,
    // neither filtering nor source alpha has anything to change.
    for (const double mode : {0.0, 2.0, 4.0, 6.0}) {
        wipe();
        p.gfx_mode = mode;
        p.gfx_x = 5, p.gfx_y = 7;
        call(gfx_blit, p, {10, 1, 0});
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(pixel_at(g.framebuffer, 5 + x, 7 + y), 0xFF000000u | (y << 8) | x) << mode;
    }
}

TEST_F(ImageTest, TinyRotationIsNoRotation) {
    numbered(10, 20, 20);
    p.gfx_x = 10, p.gfx_y = 10;
    // Scale 1.3 makes the samples fall between source pixels, so even a slight difference in the
    // mapping would show up in the comparison.
    call(gfx_blit, p, {10, 1.3, 0});
    const auto straight = frame();
    wipe();
    call(gfx_blit, p, {10, 1.3, 1e-10});
    EXPECT_EQ(frame(), straight);
    wipe();
    // A real angle must give another picture; otherwise the equalities around it would prove
    // nothing.
    call(gfx_blit, p, {10, 1.3, 0.5});
    EXPECT_NE(frame(), straight);
    wipe();
    call(gfx_blit, p, {10, 1.3, NAN});
    EXPECT_EQ(frame(), straight);
}

TEST_F(ImageTest, OverlappingSelfCopyReadsThePixelsAsTheyWere) {
    numbered(3, 16, 4);
    const std::vector<raster::Pixel> before(g.images[3]->bits(), g.images[3]->bits() + 64);
    p.gfx_dest = 3;
    p.gfx_mode = 4;
    // Copying left to right in place would go wrong here: column 3 receives column 0, and column 6
    // would then read that instead of the old column 3.
    call(gfx_blit, p, {3, 1, 0, 0, 0, 12, 4, 3, 0});  // shift right by 3 onto itself
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            // The 12 copied columns land on 3 to 14, so columns 0 to 2 and column 15 keep their
            // pixels.
            const raster::Pixel expected = x < 3 || x >= 15 ? before[static_cast<std::size_t>(y * 16 + x)]
                                                 : before[static_cast<std::size_t>(y * 16 + x - 3)];
            ASSERT_EQ(pixel_at(*g.images[3], x, y), expected) << x << "," << y;
        }
    ASSERT_NE(g.blit_temp, nullptr);
    // Comparing the address shows that the second self-copy reuses the same buffer.
    const raster::Bitmap* scratch = g.blit_temp.get();
    call(gfx_blit, p, {3, 1, 0, 0, 0, 12, 4, 3, 0});
    EXPECT_EQ(g.blit_temp.get(), scratch);  // kept for later self-copies
}

// A backdrop blitted frame after frame is sampled once and kept; every way of changing its image shows at
// the next blit, which always draws what a direct blit of the image as it is now draws.
TEST_F(ImageTest, RepeatedBackdropBlitAlwaysShowsTheImageAsItIs) {
    constexpr int w = 200, h = 150;
    // This frame is larger than the one from SetUp, so frame() and wipe() do not fit it.
    g.begin_frame(p, w, h, 1.0);
    // Compares the built-in with a direct blit drawn over a copy of the current framebuffer. Both
    // start from the same pixels, so blended results can be compared too. The image is read
    // through read_surface(), because asking for a writable surface would itself mark it as
    // changed and hide a stale copy.
    const auto backdrop = [&](const char* step) {
        const raster::Bitmap& image = *g.images[10];
        raster::Bitmap expected(w, h);
        std::copy_n(g.framebuffer.read_surface().bits, w * h, expected.bits());
        const float sw = static_cast<float>(image.width()), sh = static_cast<float>(image.height());
        // The destination covers columns -3 to 201 of a 200 wide frame, so it is clipped at both
        // sides.
        raster::scaled_blit(expected.surface(), image.read_surface(), -3, 1, 205, 148, 0, 0, sw, sh, to_float(p.gfx_a),
                            gfx_blit_flags(p, false));
        call(gfx_blit, p, {10, 1, 0, 0, 0, sw, sh, -3, 1, 205, 148});
        int differ = 0;
        for (int i = 0; i < w * h; ++i) differ += g.framebuffer.read_surface().bits[i] != expected.bits()[i];
        EXPECT_EQ(differ, 0) << step;
    };
    numbered(10, 300, 220);
    backdrop("first");
    backdrop("kept");
    // The weight changes but the image does not, so samples kept from the earlier blits must still
    // give the right result.
    p.gfx_a = 0.5;
    backdrop("kept, at half alpha");
    p.gfx_a = 1;
    // Aims drawing at the source image itself; -1 below returns to the framebuffer before the
    // comparison.
    p.gfx_dest = 10;
    call(builtins::gfx_rect, p, {20, 30, 100, 50});
    p.gfx_dest = -1;
    backdrop("after a rectangle drawn into the image");
    double x = 150, y = 100, r = 0.2, gr = 0.9, b = 0.1;
    p.gfx_dest = 10, p.gfx_x = x, p.gfx_y = y;
    builtins::gfx_setpixel(p, &r, &gr, &b);
    p.gfx_dest = -1;
    backdrop("after one pixel set in the image");
    numbered(11, 300, 220);
    p.gfx_dest = 10, p.gfx_mode = 1;  // add the other image onto this one
    call(gfx_blit, p, {11, 1, 0, 0, 0, 300, 220, 7, 9, 300, 220});
    // The mode must be back at 0 first, since the comparison takes its blit flags from it.
    p.gfx_dest = -1, p.gfx_mode = 0;
    backdrop("after a blit into the image");
    // The slot shrinks from 300 x 220 to 6 x 4, so the next blit enlarges where the earlier ones
    // shrank.
    EXPECT_EQ(load(10, 0), 10.0);
    backdrop("after a PNG loaded into the slot");
    EXPECT_EQ(set_size(10, 6, 4), 0.0);
    backdrop("after the same size set again");
    // The new size leaves the image transparent black, so pixels kept from the 6 x 4 picture would
    // be noticed.
    EXPECT_EQ(set_size(10, 300, 220), 1.0);
    backdrop("after a new size");
}

TEST_F(ImageTest, BlitRefusalsAnswerTheSource) {
    numbered(10, 8, 8);
    // -2 names neither the framebuffer nor an image slot, so there is nothing to draw on.
    p.gfx_dest = -2;
    EXPECT_EQ(call(gfx_blit, p, {10, 1, 0}), 10.0);
    p.gfx_dest = -1;
    EXPECT_EQ(call(gfx_blit, p, {11, 1, 0}), 11.0);  // empty source slot
    EXPECT_EQ(call(gfx_blit, p, {-3, 1, 0}), -3.0);
    EXPECT_EQ(call(gfx_blit, p, {10, 1}), 10.0);  // fewer than three arguments
    EXPECT_EQ(frame(), std::vector<raster::Pixel>(64 * 64, 0u));
    // A source rectangle far outside the image, and huge sizes, draw nothing and read nothing outside.
    call(gfx_blit, p, {10, 1, 0, -100, -100, 50, 50});
    call(gfx_blit, p, {10, 1e20, 0});
    call(gfx_blit, p, {10, 1, 0, 0, 0, 1e30, 1e30, 0, 0, 64, 64});
    // Extreme source sizes again, now with a rotation as well.
    call(gfx_blit, p, {10, 1, 2, 4, 4, 1e9, 1e9, 0, 0, 64, 64});
    call(gfx_blit, p, {10, 1, 0, 0.5, 0, 1e-30, 1e-30, -1e9, -1e9, 1e9, 1e9});
    call(gfx_blit, p, {10, 1, 0.3, 0.5, 0, 1e-30, 1e-30, -1e9, -1e9, 1e9, 1e9});
    // Only column 60 from row 8 down is checked; what these calls leave elsewhere is not pinned.
    for (int y = 8; y < 64; ++y) EXPECT_EQ(pixel_at(g.framebuffer, 60, y), 0u);
}

TEST_F(ImageTest, BlitFromTheFramebufferIgnoresAlpha) {
    // If the source's alpha were honoured, this pixel would add nothing and the target would stay
    // 0. The copy must instead carry all four bytes, the zero alpha included.
    g.framebuffer_bits()[0] = 0x00123456;  // alpha 0
    g.images[2] = std::make_unique<raster::Bitmap>(4, 4);
    p.gfx_dest = 2;
    call(gfx_blit, p, {-1, 1, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(pixel_at(*g.images[2], 1, 1), 0x00123456u);
}

}  // namespace
