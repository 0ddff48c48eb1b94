// Guards the tuner: its reading of steady tones, the smoothing toward a new estimate, octave jumps, the
// lock and its loss after nine misses, and its feed from the channel path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"

namespace {

double cents(double f, double reference) { return 1200 * std::log2(f / reference); }

// Feeds `seconds` of a tone (or silence at freq 0) to the left channel's tuner alone, detections included.
void feed(TOLVANEK_Program& p, double freq, double seconds, double amplitude = 0.5, double start = 0) {
    const int frames = static_cast<int>(std::lround(p.srate * seconds));
    for (int i = 0; i < frames; ++i) {
        const double t = (start + i) / p.srate;
        p.feed_tuner(p.left, freq > 0 ? amplitude * std::sin(2 * engine_test::pi * freq * t) : 0.0);
    }
    p.run_pending_tuner(p.left);  // a detection due at the last sample, as the next block section runs it
}

TEST(Tuner, ReadsSteadyTonesWithinATenthOfACent) {
    for (double rate : {48000.0, 44100.0, 96000.0}) {
        for (double freq : {82.41, 110.0, 196.0, 440.0, 1000.0}) {
            tolvanek::OfflineHost host(rate);
            TOLVANEK_Program& p = host.program();
            feed(p, freq, 0.5);
            EXPECT_EQ(p.left.tun_on, 1.0) << freq;
            EXPECT_NEAR(cents(p.left.tun_f, freq), 0.0, 0.1) << rate << " Hz rate, tone " << freq;
        }
    }
}

TEST(Tuner, EstimatesWithin40CentsAreSmoothedFartherOnesTaken) {
    struct Case {
        double offset_cents;  // of the held frequency from the tone
        double after_cents;   // after one more detection
    } const cases[] = {{-20, -12}, {39, 23.4}, {-39.9, -23.94}, {41, 0}, {-1200, 0}, {700, 0}};
    for (const Case& c : cases) {
        tolvanek::OfflineHost host(48000);
        TOLVANEK_Program& p = host.program();
        feed(p, 220, 0.5);  // 23 detections; the 24th comes after 576 more samples
        ASSERT_NEAR(cents(p.left.tun_f, 220), 0, 0.1);
        p.left.tun_f = 220 * std::pow(2.0, c.offset_cents / 1200);
        feed(p, 220, 576 / 48000.0, 0.5, 24000);
        EXPECT_NEAR(cents(p.left.tun_f, 220), c.after_cents, 0.1) << "held " << c.offset_cents << " cents off";
    }
}

TEST(Tuner, LockDropsOnTheNinthMissAndKeepsTheLastFrequency) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    feed(p, 330, 0.5);
    ASSERT_EQ(p.left.tun_on, 1.0);
    // Silence, one detection at a time: the windows that still hold the tone find it, then misses count.
    double at_first_miss = 0;
    int dropped_at = -1;
    for (int detection = 0; detection < 30 && dropped_at < 0; ++detection) {
        feed(p, 0, 1024 / 48000.0);
        if (p.left.tun_miss == 1) at_first_miss = p.left.tun_f;
        if (p.left.tun_miss > 0 && p.left.tun_miss < 9) {
            EXPECT_EQ(p.left.tun_on, 1.0) << "miss " << p.left.tun_miss;
        }
        if (p.left.tun_on == 0.0) dropped_at = static_cast<int>(p.left.tun_miss);
    }
    EXPECT_EQ(dropped_at, 9);
    EXPECT_EQ(p.left.tun_f, at_first_miss);  // a miss keeps the last frequency
    EXPECT_EQ(p.right.tun_on, 0.0);  // the other channel never heard anything
}

TEST(Tuner, ChannelPathFeedsEachChannelsOwnTuner) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    const int frames = 24000;
    std::vector<double> left(frames), right(frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = 0.4 * std::sin(2 * engine_test::pi * 110 * i / 48000.0);
        right[i] = 0.4 * std::sin(2 * engine_test::pi * 440 * i / 48000.0);
    }
    host.process(left.data(), right.data(), left.data(), right.data(), frames);
    EXPECT_NEAR(cents(p.left.tun_f, 110), 0, 0.1);
    EXPECT_NEAR(cents(p.right.tun_f, 440), 0, 0.1);
    EXPECT_EQ(p.h_lock, 0.0);  // harmony off: no lock shown
    host.set_slider(10, 1);
    host.begin_block(16);
    EXPECT_EQ(p.h_lock, 1.0);
}

}  // namespace
