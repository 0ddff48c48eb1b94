// Guards the block section and the sample section's ramps: the reported latency per engine and rate,
// the engine switch by sample count, the footswitch ramp and its latency, and the transport restart.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "runtime/slots.h"

namespace {

using engine_test::dump;

// Runs one whole block: the block section first, then exactly as many samples as were announced.
// The same value goes to both channels and is loaded afresh for each sample, because run_sample
// writes its output back into l and r. The outputs are dropped, so callers check program state
// afterwards.
void run_block(tolvanek::OfflineHost& host, int32_t frames, double input = 0.0) {
    host.begin_block(frames);
    for (int32_t i = 0; i < frames; ++i) {
        double l = input, r = input;
        host.run_sample(l, r);
    }
}

struct LatencyCase {
    double rate;
    double engine;
    double latency;
};

// Engines 0 to 2 report 2m - 1 samples, so 2 * 512 - 1 = 1023 at 48 kHz and 2 * 1024 - 1 = 2047 at
// 96 kHz, while engine 3 reports its own longer delay. The 192 kHz rows repeat the 96 kHz values:
// the sizes double once and then stay.
TEST(EngineLatency, EachEngineAndRateAfterTheFirstBlock) {
    const LatencyCase cases[] = {
        {44100, 0, 1023},  {44100, 1, 1023},  {44100, 2, 1023},  {44100, 3, 6208},
        {48000, 0, 1023},  {48000, 1, 1023},  {48000, 2, 1023},  {48000, 3, 6208},
        {96000, 0, 2047},  {96000, 2, 2047},  {96000, 3, 12416}, {192000, 1, 2047},
        {192000, 3, 12416},
    };
    for (const LatencyCase& c : cases) {
        tolvanek::OfflineHost host(c.rate, 256);
        host.set_slider(5, c.engine);
        run_block(host, 256);
        const TOLVANEK_Program& p = host.program();
        EXPECT_EQ(p.pdc_delay, c.latency) << c.rate << " Hz, engine " << c.engine;
        EXPECT_EQ(p.lat, c.latency);
        EXPECT_EQ(p.eng_now, c.engine);
        // A fall and rise at 48 kHz would need 1152 samples, so full gain after 256 shows that the
        // first block takes its engine without a fade.
        EXPECT_EQ(p.sw_g, 1.0);
        EXPECT_EQ(p.pdc_bot_ch, 0);
        EXPECT_EQ(p.pdc_top_ch, 2);
    }
}

TEST(EngineLatency, FootswitchOffDropsItWhenTheRampEnds) {
    tolvanek::OfflineHost host(48000, 64);
    TOLVANEK_Program& p = host.program();
    run_block(host, 64);
    ASSERT_EQ(p.pdc_delay, 1023);
    host.set_slider(6, 0);
    int reported_blocks = 0;
    for (int b = 0; b < 12; ++b) {
        // Read before begin_block, because the block section decides from the gain the previous
        // block left behind. Seven blocks cover 448 of the 480 ramp samples, so the eighth still
        // starts with a gain above zero and the ninth is the first to report 0.
        const bool ramp_running = p.on_g > 0;
        host.begin_block(64);
        EXPECT_EQ(p.pdc_delay, ramp_running ? 1023 : 0) << "block " << b;
        if (p.pdc_delay > 0) ++reported_blocks;
        for (int i = 0; i < 64; ++i) {
            double l = 0, r = 0;
            host.run_sample(l, r);
        }
    }
    EXPECT_EQ(reported_blocks, 8);  // the ramp ends within the eighth block (10 ms = 480 samples)
    host.set_slider(6, 1);
    host.begin_block(64);
    EXPECT_EQ(p.pdc_delay, 1023);  // switching on reports the latency at once
}

TEST(EngineSwitch, FallResetLatencyAndRiseBySampleCount) {
    tolvanek::OfflineHost host(48000, 4096);
    TOLVANEK_Program& p = host.program();
    run_block(host, 1000, 0.25);
    ASSERT_EQ(p.eng_now, 0);
    host.set_slider(5, 3);
    // A single block is announced for the whole fall and rise, so the switch has to happen in the
    // sample section and cannot wait for the next block.
    host.begin_block(2000);
    EXPECT_EQ(p.sw_want, 3);
    // The old latency must stand while the old engine is still heard.
    EXPECT_EQ(p.pdc_delay, 1023);
    int switched_at = -1, risen_at = -1;
    for (int i = 0; i < 2000; ++i) {
        double l = 0.25, r = 0.25;
        host.run_sample(l, r);
        if (switched_at < 0 && p.eng_now == 3) {
            switched_at = i;
            EXPECT_EQ(p.sw_g, 0.0);
            EXPECT_EQ(p.pdc_delay, 6208);
            EXPECT_EQ(p.lat, 6208);
            EXPECT_EQ(p.left.dpos, 1);  // reset on this sample, then one sample written
            EXPECT_EQ(p.right.dpos, 1);
            EXPECT_EQ(l, 0.0);  // the output is silent at the switch
        }
        if (switched_at < 0) {
            // One step is taken per sample: the gain is 575/576 after sample 0 and 1/576 after
            // sample 574, so it reaches zero on sample 575.
            EXPECT_NEAR(p.sw_g, 1 - (i + 1) / 576.0, 1e-12) << i;
        }
        // The switching sample itself ends at gain 0, so the rise begins on the next one and is
        // complete at sample 575 + 576 = 1151.
        if (switched_at >= 0 && risen_at < 0 && p.sw_g == 1.0) risen_at = i;
    }
    EXPECT_EQ(switched_at, 575);            // 12 ms fall: 576 samples
    EXPECT_EQ(risen_at - switched_at, 576);  // 12 ms rise
    host.begin_block(16);
    EXPECT_EQ(p.pdc_delay, 6208);
}

TEST(EngineSwitch, ChangingBackDuringTheFallRisesWithoutReset) {
    tolvanek::OfflineHost host(48000, 256);
    TOLVANEK_Program& p = host.program();
    run_block(host, 256, 0.1);
    host.set_slider(5, 2);
    // 200 of the 576 fall samples leave the gain near 0.65, so the engine has not been replaced
    // when the slider goes back.
    run_block(host, 200, 0.1);
    const double fallen = p.sw_g;
    ASSERT_LT(fallen, 1.0);
    const double dpos = p.left.dpos;
    host.set_slider(5, 0);
    run_block(host, 10, 0.1);
    EXPECT_GT(p.sw_g, fallen);
    EXPECT_EQ(p.eng_now, 0);
    EXPECT_EQ(p.left.dpos, dpos + 10);  // no reset
}

TEST(EngineFootswitch, OffGivesTheInputExactlyAfter480Samples) {
    tolvanek::OfflineHost host(48000, 1024);
    std::vector<double> in(4000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.3 * std::sin(0.01 * i) + 0.2 * std::sin(0.37 * i);
    std::vector<double> warm(in.begin(), in.begin() + 2048);
    engine_test::render(host, warm);
    host.set_slider(6, 0);
    std::vector<double> out = engine_test::render(host, in);
    bool exact = true;
    // The comparison has no tolerance: once the ramp is over, nothing of the processed signal may
    // remain, only the input plus the 1e-16 it carries while ext_nodenorm is unset. Folding the
    // result into one flag gives a single failure with a dump instead of thousands.
    for (size_t i = 480; i < out.size(); ++i) exact = exact && out[i] == in[i] + 1e-16;
    EXPECT_TRUE(exact) << dump("footswitch_off", out);
    EXPECT_NE(out[200], in[200] + 1e-16);  // still ramping
    EXPECT_EQ(host.program().on_g, 0.0);
}

TEST(EngineTransport, RestartAfterAPauseLongerThanAThirdOfASecond) {
    tolvanek::OfflineHost host(48000, 512);
    TOLVANEK_Program& p = host.program();
    double now = 10.0;
    // The program reads this variable by reference, so time moves only where the test assigns it.
    p.clock = [&now] { return now; };
    p.play_state = 1;
    run_block(host, 512, 0.2);
    run_block(host, 512, 0.2);
    ASSERT_EQ(p.left.dpos, 1024);
    host.set_slider(7, 100);  // low cut on: its states are part of the restart
    run_block(host, 512, 0.2);
    ASSERT_NE(jsfx::script::mem(p, p.cuts), 0.0);

    // Stop, then start 0.2 s later: no reset.
    p.play_state = 0;
    run_block(host, 512, 0.2);
    EXPECT_EQ(p.ps_stop_t, 10.0);
    now = 10.2;
    p.play_state = 1;
    // The restart is decided in the block section, so the state is read before a sample can move
    // it. The ring position is 2048 because four blocks of 512 were written, the stopped one
    // included.
    host.begin_block(512);
    EXPECT_EQ(p.left.dpos, 2048);
    EXPECT_EQ(p.fade, 1.0);
    for (int i = 0; i < 512; ++i) {
        double l = 0.2, r = 0.2;
        host.run_sample(l, r);
    }

    // Stop, then start 0.31 s later: both channels reset, cut states cleared, fade restarts.
    p.play_state = 0;
    run_block(host, 512, 0.2);
    // The second stop was noted at 10.2, which makes this pause 0.31 s. Together with the 0.2 s
    // case it brackets the limit.
    now = 10.51;
    p.play_state = 5;  // recording counts as playing
    host.begin_block(512);
    EXPECT_EQ(p.left.dpos, 0);
    EXPECT_EQ(p.right.dpos, 0);
    EXPECT_EQ(p.fade, 0.0);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(jsfx::script::mem(p, p.cuts + c), 0.0) << c;
}

}  // namespace
