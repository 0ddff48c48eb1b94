// From the guitar to the display: a tone rendered through the program's audio road reaches the tuner,
// and the next frame of the draw section shows its note, the centre lamp and the shifted note.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "hosting/offline_host.h"
#include "runtime/gfx/gfx_context.h"
#include "tests/interface/pixel_probes.h"
#include "tests/support/bank_folders.h"

namespace {

// Half a second of `freq` into both channels, then one frame at 512 x 768.
struct RenderedTone {
    tolvanek_test::BankFolders folders;
    tolvanek::OfflineHost host{48000};
    TOLVANEK_Program& p = host.program();
    jsfx::GfxContext gfx;

    RenderedTone(double freq, double pitch) {
        host.set_slider(1, pitch);
        host.set_slider(2, 1);  // STEP
        host.set_slider(6, 1);  // engaged
        const int frames = 24000;
        std::vector<double> left(frames), right(frames);
        for (int i = 0; i < frames; ++i) left[i] = right[i] = 0.4 * std::sin(2 * std::numbers::pi * freq * i / 48000.0);
        host.process(left.data(), right.data(), left.data(), right.data(), frames);
        p.gfx = &gfx;
        p.gfx_hq = 1;
        gfx.begin_frame(p, 512, 768, 1.0);
        p.run_gfx();
        gfx.flush_hq_batch();
    }
    ~RenderedTone() { p.gfx = nullptr; }

    uint32_t pixel(int x, int y) {
        return static_cast<uint32_t>(gfx.framebuffer_bits()[y * gfx.framebuffer_row_span() + x]);
    }
    bool near(double x, double y, uint32_t colour) { return tolvanek_test::colour_near(*this, x, y, colour); }
};

TEST(TunerToFace, A440ThroughTheProgramShowsAAndTheLamp) {
    RenderedTone r(440, 0);
    ASSERT_EQ(r.p.left.tun_on, 1);
    EXPECT_EQ(r.p.tg_on, 1);
    EXPECT_EQ(r.p.tg_k, 9);
    EXPECT_EQ(r.p.tg_o, 4);
    EXPECT_LT(std::fabs(r.p.tg_c), 1);
    EXPECT_EQ(r.p.tg_br, 0);
    // The letter A: top bar lit, bottom bar dark; the lamp green.
    EXPECT_TRUE(r.near(251, 185, tolvanek_test::led_lit));
    EXPECT_FALSE(r.near(251, 206, tolvanek_test::led_lit));
    EXPECT_TRUE(r.near(256, 224, tolvanek_test::lamp_lit));
}

TEST(TunerToFace, TheShiftOfTheRunningPitchShowsAsTheSoundingNote) {
    RenderedTone r(440, -2);  // the guitar's A4 sounds as G4
    EXPECT_EQ(r.p.tg_k, 9);
    EXPECT_NEAR(r.p.rr, std::pow(2.0, -2.0 / 12), 1e-6);
    EXPECT_EQ(r.p.tg_br, 1);
    EXPECT_EQ(r.p.tg_rk, 7);
    EXPECT_EQ(r.p.tg_ro, 4);
    EXPECT_TRUE(r.near(256, 224, tolvanek_test::lamp_lit));
}

}  // namespace
