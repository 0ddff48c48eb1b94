// The draw-call cache over whole frames: the three-frame sequence (not cacheable, nothing kept, kept),
// every reason a stretch is drawn again, the skip window after three misses, nested and mismatched
// begins and ends, the pen while calls are only recorded, and pixel reads answered from a kept frame.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gfx/draw_cache_ops.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/hq_draw.h"
#include "tests/gfx/hq_test_support.h"

namespace {

using hqtest::call;
namespace b = jsfx::builtins;

// This number also appears in the expected trace texts as "cache 7", so the two have to change
// together.
constexpr int stretch_id = 7;

class CacheFixture : public hqtest::HqFixture {
protected:
    // The tests compare the trace word for word, so tracing has to be on before a stretch begins.
    // TearDown removes the variable again to keep later tests in the process quiet.
    void SetUp() override { setenv("JSFX_GFX_CACHE_TRACE", "1", 1); }
    void TearDown() override { unsetenv("JSFX_GFX_CACHE_TRACE"); }

    // The default stretch: a white disc and a grey square.
    static void default_body(jsfx::Program& p) {
        // Both shapes lie inside the rectangle that run_frame passes to the end call, so nothing
        // here prevents keeping. The colour assignments are not calls of their own, which is why
        // the traces count 2.
        call(b::gfx_hq_disc, p, {20, 15, 5});
        p.gfx_r = p.gfx_g = p.gfx_b = 0.5;
        call(b::gfx_rect, p, {5, 5, 4, 4});
        p.gfx_r = p.gfx_g = p.gfx_b = 1;
    }

    // The -1 defaults cannot be mistaken for the 0 and 1 that begin and end return in these tests.
    struct FrameResult {
        double begin = -1, end = -1;
        bool live = false;            // the recording's state just before the end
        uint32_t before_end = 0;      // the disc's centre pixel just before the end
        std::string trace;
    };

    // One frame at 40 x 30: a dark background, `before` (after the background), then the stretch
    // between begin and end with the rectangle (2, 2, 30, 25).
    FrameResult run_frame(const std::function<void(jsfx::Program&)>& body = default_body,
                          const std::function<void()>& before = [] {}) {
        frame();
        p.gfx_r = p.gfx_g = p.gfx_b = 0.1;
        // Repainting the same background each frame gives the stretch identical pixels underneath,
        // which the cache needs in order to reuse a kept picture.
        call(b::gfx_rect, p, {0, 0, 40, 30});
        p.gfx_r = p.gfx_g = p.gfx_b = 1;
        // This runs after the background but ahead of the begin, so whatever it draws counts as
        // pixels under the stretch and not as part of it.
        before();
        FrameResult result;
        testing::internal::CaptureStderr();
        result.begin = call(b::gfx_cache_begin, p, {stretch_id});
        body(p);
        // False has two meanings here: the calls are only being recorded, or there is no recording
        // because the begin was refused.
        result.live = g.cache.recording && g.cache.recording->live;
        // The disc waits in a batch, so without this flush the pixel read below would miss it even
        // when the recording is live.
        g.flush_hq_batch();
        result.before_end = px(20, 15);
        result.end = call(b::gfx_cache_end, p, {stretch_id, 2, 2, 30, 25});
        g.flush_hq_batch();  // the frame end
        result.trace = testing::internal::GetCapturedStderr();
        return result;
    }

    // Collects the 30 x 25 pixels of the rectangle given to the end call, columns 2 to 31 and rows
    // 2 to 26, row by row. The bounds must follow the rectangle in run_frame.
    std::vector<uint32_t> stretch_pixels() {
        std::vector<uint32_t> out;
        for (int y = 2; y < 27; ++y)
            for (int x = 2; x < 32; ++x) out.push_back(px(x, y));
        return out;
    }
};

// The path to a kept picture takes three equal frames: the first is refused as not cacheable, the
// second is drawn live and leaves a picture behind, and the third only records its calls and is
// answered from that picture. The second frame's pixels serve as the reference for the third.
TEST_F(CacheFixture, ThreeIdenticalFramesEndKept) {
    const FrameResult f1 = run_frame();
    EXPECT_EQ(f1.begin, 1);
    EXPECT_EQ(f1.end, 0);
    EXPECT_EQ(f1.trace, "cache 7: drawn live (2 calls, not cacheable)\n");

    const FrameResult f2 = run_frame();
    EXPECT_TRUE(f2.live);
    EXPECT_EQ(f2.end, 0);
    EXPECT_EQ(f2.trace, "cache 7: drawn live (2 calls, nothing kept)\n");
    const std::vector<uint32_t> drawn = stretch_pixels();
    EXPECT_EQ(px(20, 15), 0xFFFFFFFFu);

    const FrameResult f3 = run_frame();
    EXPECT_EQ(f3.begin, 1);
    EXPECT_FALSE(f3.live);
    EXPECT_NE(f3.before_end, 0xFFFFFFFFu);  // the calls were only recorded
    EXPECT_EQ(f3.end, 1);
    EXPECT_EQ(f3.trace, "cache 7: kept (2 calls, 0 pixel reads)\n");
    EXPECT_EQ(stretch_pixels(), drawn);
    // One kept end is counted, and the misses of the first two frames are back at zero, so they no
    // longer lead towards the skip window.
    EXPECT_EQ(g.cache.entries[stretch_id].kept_count, 1u);
    EXPECT_EQ(g.cache.entries[stretch_id].misses, 0);
    EXPECT_FALSE(g.cache.recording);
}

TEST_F(CacheFixture, ChangedCallsAreDrawnFromTheRecord) {
    struct Case {
        const char* name;
        std::function<void(jsfx::Program&, jsfx::GfxContext&)> change;
    } cases[] = {
        {"argument", [](jsfx::Program&, jsfx::GfxContext&) {}},  // the disc radius below
        {"colour", [](jsfx::Program& p, jsfx::GfxContext&) { p.gfx_g = 0.9; }},
        {"pen", [](jsfx::Program& p, jsfx::GfxContext&) { p.gfx_x = 3; }},
        {"text height", [](jsfx::Program& p, jsfx::GfxContext&) { p.gfx_texth = 12; }},
        {"font generation", [](jsfx::Program&, jsfx::GfxContext& g) { ++g.cache.font_generation; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes three drawn ends in a row, which would put the next begin in the skip
        // window. Dropping the entries lets the next case start afresh.
        g.cache.entries.clear();
        run_frame();
        run_frame();
        const bool argument = std::string(c.name) == "argument";
        const FrameResult f3 = run_frame([&](jsfx::Program& p) {
            c.change(p, g);
            call(b::gfx_hq_disc, p, {20, 15, argument ? 8.0 : 5.0});
            call(b::gfx_rect, p, {5, 5, 4, 4});
        });
        EXPECT_FALSE(f3.live);
        EXPECT_EQ(f3.end, 0);
        EXPECT_EQ(f3.trace, "cache 7: drawn (2 calls, calls changed)\n");
        // Row 9 is 6 pixels above the disc's centre: outside radius 5, inside radius 8. So it is
        // white only for the larger disc and otherwise keeps the background, 0.1 * 255 = 25.
        EXPECT_EQ(red(20, 9), argument ? 255u : 25u);  // the larger disc was replayed for real
        // Only a lower bound on red is needed, since the colour case alters green alone.
        EXPECT_GT(red(20, 15), 200u);
    }
}

TEST_F(CacheFixture, ChangedBackgroundMakesTheRecordingLive) {
    run_frame();
    run_frame();
    // The single white pixel at (30, 20) lies inside the stretch's rectangle but outside both
    // shapes, so the calls stay equal and only what is under them differs.
    const FrameResult f3 = run_frame(default_body, [&] { call(b::gfx_rect, p, {30, 20, 1, 1}); });
    EXPECT_TRUE(f3.live);
    EXPECT_EQ(f3.end, 0);
    EXPECT_EQ(f3.trace, "cache 7: drawn live (2 calls, pixels under it changed)\n");
    // That was the third drawn end in a row: the next begin falls in the skip window.
    const FrameResult f4 = run_frame(default_body, [&] { call(b::gfx_rect, p, {30, 20, 1, 1}); });
    // A refused begin opens no recording and the end prints nothing, so the trace is empty and the
    // calls draw directly.
    EXPECT_EQ(f4.begin, 0);
    EXPECT_EQ(f4.trace, "");
}

TEST_F(CacheFixture, DrawingOutsideTheRectanglesIsNotCacheable) {
    // The disc spans x from 31 to 41, while the rectangle stops before column 32. The box in the
    // trace has a margin around the disc and is cut at the framebuffer's right edge, 40.
    const auto outside = [](jsfx::Program& p) { call(b::gfx_hq_disc, p, {36, 15, 5}); };
    run_frame(outside);
    const FrameResult f2 = run_frame(outside);
    EXPECT_EQ(f2.trace,
              "cache 7: drawing call 0 (kind 15 '' 36 15 5 0 at 0,0) at [29,8)-[40,23) is outside the rectangles\n"
              "cache 7: drawn live (1 calls, not cacheable)\n");
    EXPECT_FALSE(g.cache.entries[stretch_id].kept);
}

// An end without rectangles counts as a miss, which makes this the shortest way to three in a row.
// All 34 begins happen within one frame, so the window is measured in begins and not in frames.
TEST_F(CacheFixture, ThreeMissesSkipTheNextThirtyBegins) {
    const auto no_rects = [&] {
        const double begun = call(b::gfx_cache_begin, p, {stretch_id});
        call(b::gfx_hq_disc, p, {20, 15, 5});
        call(b::gfx_cache_end, p, {stretch_id});
        return begun;
    };
    frame();
    // The capture only keeps the trace out of the test output; its text is not checked.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(no_rects(), 1);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(no_rects(), 0) << i;
    EXPECT_EQ(no_rects(), 1);
    testing::internal::GetCapturedStderr();
}

// A second identical frame would normally report "nothing kept", so the "not cacheable" text comes
// from the inner begin. The inner pair is refused and adds nothing to the call count of 2.
TEST_F(CacheFixture, NestedBeginMakesTheOuterStretchNotCacheable) {
    run_frame();
    const FrameResult f2 = run_frame([](jsfx::Program& p) {
        EXPECT_EQ(call(b::gfx_cache_begin, p, {8}), 0);
        default_body(p);
        EXPECT_EQ(call(b::gfx_cache_end, p, {8, 0, 0, 5, 5}), 0);  // not the open id: the recording stays
        EXPECT_TRUE(p.gfx->cache.recording);
    });
    EXPECT_EQ(f2.trace, "cache 7: drawn live (2 calls, not cacheable)\n");
}

// A script reads the pen back and the next line starts from it, so lineto has to move it even when
// no pixels are drawn. Otherwise the second line of the third frame would be recorded from another
// start and the calls would differ.
TEST_F(CacheFixture, PenMovesWhileCallsAreOnlyRecorded) {
    const auto lines = [](jsfx::Program& p) {
        p.gfx_x = 4, p.gfx_y = 4;
        call(b::gfx_lineto, p, {20, 15});
        EXPECT_EQ(p.gfx_x, 20);
        EXPECT_EQ(p.gfx_y, 15);
        call(b::gfx_lineto, p, {25, 20});
        EXPECT_EQ(p.gfx_x, 25);
    };
    run_frame(lines);
    run_frame(lines);
    const std::vector<uint32_t> drawn = stretch_pixels();
    const FrameResult f3 = run_frame(lines);
    EXPECT_FALSE(f3.live);
    EXPECT_EQ(f3.end, 1);
    EXPECT_EQ(stretch_pixels(), drawn);
}

TEST_F(CacheFixture, PixelReadsAreAnsweredFromTheKeptFrame) {
    std::vector<double> reads;
    const auto reading = [&](jsfx::Program& p) {
        default_body(p);
        double r = -1, gr = -1, bl = -1;
        p.gfx_x = 20, p.gfx_y = 15;
        // The read goes through the recording and counts as a call, which makes 3 in the trace
        // below.
        b::gfx_getpixel(p, &r, &gr, &bl);
        reads.push_back(r);
    };
    run_frame(reading);
    run_frame(reading);
    const FrameResult f3 = run_frame(reading);
    EXPECT_FALSE(f3.live);
    EXPECT_EQ(f3.end, 1);
    EXPECT_EQ(f3.trace, "cache 7: kept (3 calls, 1 pixel reads)\n");
    ASSERT_EQ(reads.size(), 3u);
    // The framebuffer still holds the 0.1 background at this point, so a value of 1.0 can only
    // have come from the kept picture.
    EXPECT_EQ(reads[2], 1.0);  // the white disc, though nothing was drawn this frame

    const auto unanswerable = [&](jsfx::Program& p) {
        reading(p);
        // The kept rectangle ends before column 32 and row 27, so this pixel is not in it. The
        // recorded calls then have to be drawn and the recording turned live before the
        // framebuffer can give the answer, here the background's 0.1.
        p.gfx_x = 38, p.gfx_y = 28;  // outside the kept rectangle
        double r = -1, gr = -1, bl = -1;
        b::gfx_getpixel(p, &r, &gr, &bl);
        EXPECT_TRUE(p.gfx->cache.recording->live);
        EXPECT_NEAR(r, 0.1, 0.01);
    };
    const FrameResult f4 = run_frame(unanswerable);
    EXPECT_EQ(f4.trace,
              "cache 7: live (a pixel read the kept frame cannot answer)\n"
              "cache 7: drawn live (4 calls, calls changed)\n");
}

TEST_F(CacheFixture, DisabledCacheOrPlainFrameRefusesAndEndStillFlushes) {
    frame(40, 30, false);
    EXPECT_EQ(call(b::gfx_cache_begin, p, {1}), 0);
    call(b::gfx_hq_disc, p, {20, 15, 5});
    EXPECT_TRUE(g.rasterizer.pending());
    // Although the begin was refused, the end still has to flush the waiting disc; the pixel check
    // below relies on it.
    EXPECT_EQ(call(b::gfx_cache_end, p, {1, 0, 0, 40, 30}), 0);
    EXPECT_FALSE(g.rasterizer.pending());
    EXPECT_EQ(px(20, 15), 0xFFFFFFFFu);

    frame();
    g.cache.disabled = true;
    EXPECT_EQ(call(b::gfx_cache_begin, p, {1}), 0);
    EXPECT_FALSE(g.cache.recording);
}

TEST_F(CacheFixture, TextWhileNotLiveMovesThePenButDrawsNothingVisible) {
    p.string_slots[0] = "ab";
    double pen_after = -1;
    const auto text = [&](jsfx::Program& p) {
        p.gfx_x = 10, p.gfx_y = 10;
        call(b::gfx_drawstr, p, {0});
        pen_after = p.gfx_x;
    };
    run_frame(text);
    run_frame(text);
    const double drawn_pen = pen_after;
    const std::vector<uint32_t> drawn = stretch_pixels();
    // Guards the later comparison: if the text had left no ink, an empty stretch would match as
    // well.
    EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), drawn[0]));  // the text left pixels
    // The frame is spelled out here instead of using run_frame, because the pixels must be
    // examined between the text call and the end.
    frame();
    p.gfx_r = p.gfx_g = p.gfx_b = 0.1;
    call(b::gfx_rect, p, {0, 0, 40, 30});
    p.gfx_r = p.gfx_g = p.gfx_b = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(call(b::gfx_cache_begin, p, {stretch_id}), 1);
    ASSERT_FALSE(g.cache.recording->live);
    text(p);
    EXPECT_EQ(pen_after, drawn_pen);  // measured and moved as if drawn
    // Comparing with a block filled from the corner pixel shows that the stretch is still one flat
    // background colour.
    EXPECT_EQ(stretch_pixels(), std::vector<uint32_t>(drawn.size(), px(2, 2)));  // but nothing visible yet
    // Only this end call puts the kept picture in the framebuffer, which the last comparison
    // confirms.
    EXPECT_EQ(call(b::gfx_cache_end, p, {stretch_id, 2, 2, 30, 25}), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stretch_pixels(), drawn);
}

// Both calls touch the framebuffer directly, so the calls recorded before them must be drawn
// first. The stretch is then unfit for keeping and the picture from earlier frames is dropped.
TEST_F(CacheFixture, SetpixelAndBlitsFromTheFramebufferGoLiveAndAreNotCacheable) {
    struct Case {
        const char* name;
        std::function<void(jsfx::Program&)> body;
        const char* trace;
    } cases[] = {
        {"setpixel",
         [](jsfx::Program& p) {
             double r = 1, gr = 0, bl = 0;
             b::gfx_setpixel(p, &r, &gr, &bl);
         },
         "cache 7: live (setpixel)\ncache 7: drawn live (2 calls, not cacheable)\n"},  // not itself recorded
        {"blit", [](jsfx::Program& p) { call(b::gfx_blit, p, {-1, 1, 0, 0, 0, 4, 4, 10, 10}); },
         "cache 7: live (blit from the framebuffer)\ncache 7: drawn live (3 calls, not cacheable)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.cache.entries.clear();
        const auto body = [&](jsfx::Program& p) {
            default_body(p);
            p.gfx_x = 3, p.gfx_y = 3;
            c.body(p);
        };
        // Two default frames leave a kept picture, so the third starts by only recording and the
        // switch to live can be observed.
        run_frame();
        run_frame();
        const FrameResult f3 = run_frame(body);  // starts not live over the kept picture
        EXPECT_TRUE(f3.live);
        EXPECT_EQ(f3.trace, c.trace);
        EXPECT_EQ(px(20, 15), 0xFFFFFFFFu);  // what was recorded before going live was drawn
        EXPECT_FALSE(g.cache.entries[stretch_id].kept);
    }
}

// Image 5 outlives the stretch and may be used elsewhere, so drawing into it cannot be skipped
// even when the framebuffer part comes from the kept picture.
TEST_F(CacheFixture, KeptStretchStillBringsItsImagesUpToDate) {
    frame();
    double slot = 5, w = 16, h = 16;
    b::gfx_setimgdim(p, &slot, &w, &h);
    const auto via_image = [](jsfx::Program& p) {
        p.gfx_dest = 5;
        call(b::gfx_hq_disc, p, {8, 8, 5});
        p.gfx_dest = -1;
        p.gfx_x = 5, p.gfx_y = 5;
        call(b::gfx_blit, p, {5, 1, 0});
    };
    run_frame(via_image);
    run_frame(via_image);
    const std::vector<uint32_t> drawn = stretch_pixels();
    jsfx::raster::Bitmap& image = *g.images[5];
    ASSERT_EQ(image.bits()[8 * 16 + 8], 0xFFFFFFFFu);
    // Wiping the image reveals whether the kept frame redraws it; with the old contents left in
    // place the final check would pass either way.
    std::fill_n(image.bits(), 16 * 16, 0u);
    const FrameResult f3 = run_frame(via_image);
    EXPECT_EQ(f3.end, 1);
    EXPECT_EQ(stretch_pixels(), drawn);
    EXPECT_EQ(image.bits()[8 * 16 + 8], 0xFFFFFFFFu);  // the disc was drawn into the image again
}

TEST(CacheBounds, BoxesAndTheAnywhereBox) {
    // The margin widens the box, then the low sides round down and the high sides round up plus
    // one: 1.5 - 1 = 0.5 gives 0, and 10.2 + 1 = 11.2 gives 12 + 1 = 13.
    EXPECT_EQ(jsfx::call_bounds(1.5, 2.5, 10.2, 5, 1), (jsfx::CacheBox{0, 1, 13, 7}));
    // Corners may come in either order; the box is sorted first.
    EXPECT_EQ(jsfx::call_bounds(10, 5, 1, 2, 0), (jsfx::CacheBox{1, 2, 11, 6}));
    // A NaN in a coordinate or in the margin leaves no usable box, so the call is taken to reach
    // anywhere. Huge finite values are clamped to a billion instead, as the last case shows.
    EXPECT_EQ(jsfx::call_bounds(std::nan(""), 0, 1, 1, 2), jsfx::anywhere_box);
    EXPECT_EQ(jsfx::call_bounds(0, 0, 1, 1, std::nan("")), jsfx::anywhere_box);
    EXPECT_EQ(jsfx::call_bounds(-1e300, 0, 1e300, 1, 0), (jsfx::CacheBox{-1000000000, 0, 1000000000, 2}));
}

}  // namespace
