// Guards the engine's fast kernels against the plain forms they replace: the interleaved crossover
// banks against the banks run one by one (bit for bit, banks at rest included), the analysis of a
// counted frame-ring position against the wrap of every sample (bit for bit), and the running
// time-shift phasors against cosine and sine of each bin's angle (within four rounding steps of the
// largest angle, the rounding of the angle itself).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hosting/offline_host.h"
#include "effect/audio/engines/shift_rotation.h"
#include "runtime/slots.h"

namespace {

using jsfx::script::mem;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CrossoverKernel, InterleavedBanksMatchTheBanksRunOneByOne) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    // Five state runs of 20 slots for the kernel and five copies for the one-by-one runs, in `fb`.
    const double fast = p.fb, slow = p.fb + 200;
    for (int count = 1; count <= TOLVANEK_Program::max_crossover_runs; ++count) {
        for (int i = 0; i < 400; ++i) mem(p, p.fb + i) = 0;
        for (int s = 0; s < 2000; ++s) {
            TOLVANEK_Program::CrossoverRun runs[TOLVANEK_Program::max_crossover_runs];
            for (int c = 0; c < count; ++c) {
                // Bank 2 is silent for the first half (a bank at rest), then starts.
                const double x = c == 2 && s < 1000 ? 0.0 : std::sin(0.01 * (c + 1) * s + c) * (c + 1);
                runs[c] = {p.xob + (c % 2) * 25, fast + 20 * c, x};
            }
            double expected[TOLVANEK_Program::max_crossover_runs];
            for (int c = 0; c < count; ++c) expected[c] = p.crossover_filter(runs[c].bank, slow + 20 * c, runs[c].x);
            p.crossover_filters(runs, count);
            for (int c = 0; c < count; ++c)
                ASSERT_TRUE(same_bits(runs[c].x, expected[c])) << count << " " << c << " " << s;
        }
        for (int i = 0; i < 20 * count; ++i) ASSERT_TRUE(same_bits(mem(p, fast + i), mem(p, slow + i))) << i;
    }
}

TEST(CrossoverKernel, RestingBanksAndOverlappingRunsMatchTheBanksRunOneByOne) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    for (int i = 0; i < 200; ++i) mem(p, p.fb + i) = 0;
    TOLVANEK_Program::CrossoverRun rest[1] = {{p.xob, p.fb, -0.0}};
    p.crossover_filters(rest, 1);
    EXPECT_TRUE(same_bits(rest[0].x, 0.0));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(same_bits(mem(p, p.fb + i), 0.0));

    // A bank whose b0 is not finite gives NaN from rest, one whose other coefficients are not gives +0.
    for (int bad : {0, 1, 13, 20}) {
        const double bank = p.fb + 300, fast = p.fb + 400, slow = p.fb + 440;
        for (int i = 0; i < 25; ++i) mem(p, bank + i) = mem(p, p.xob + i);
        mem(p, bank + bad) = INFINITY;
        for (int i = 0; i < 80; ++i) mem(p, fast + i) = 0;
        const double expected = p.crossover_filter(bank, slow, 0.0);
        TOLVANEK_Program::CrossoverRun run[1] = {{bank, fast, 0.0}};
        p.crossover_filters(run, 1);
        EXPECT_EQ(std::isnan(run[0].x), std::isnan(expected)) << bad;
        if (!std::isnan(expected)) {
            EXPECT_TRUE(same_bits(run[0].x, expected)) << bad;
        }
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(same_bits(mem(p, fast + i), mem(p, slow + i))) << bad << " " << i;
    }

    // Two runs sharing half their states: the kernel must give what the one-by-one order gives.
    for (int i = 0; i < 200; ++i) mem(p, p.fb + i) = 0.01 * i;
    std::vector<double> saved(200);
    for (int i = 0; i < 200; ++i) saved[i] = mem(p, p.fb + i);
    const double first = p.crossover_filter(p.xob, p.fb, 0.3);
    const double second = p.crossover_filter(p.xob + 25, p.fb + 10, -0.2);
    std::vector<double> after(200);
    for (int i = 0; i < 200; ++i) after[i] = mem(p, p.fb + i), mem(p, p.fb + i) = saved[i];
    TOLVANEK_Program::CrossoverRun shared[2] = {{p.xob, p.fb, 0.3}, {p.xob + 25, p.fb + 10, -0.2}};
    p.crossover_filters(shared, 2);
    EXPECT_TRUE(same_bits(shared[0].x, first));
    EXPECT_TRUE(same_bits(shared[1].x, second));
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(same_bits(mem(p, p.fb + i), after[i])) << i;
}

TEST(AnalysisKernel, CountedRingPositionMatchesTheWrapOfEverySample) {
    // A whole position takes the counted path; the same position plus a quarter wraps every sample
    // (truncation gives the same slots), so both analyses must agree bit for bit.
    for (double start : {0.0, 1.0, 5000.0, 8191.0}) {
        tolvanek::OfflineHost a(48000), b(48000);
        TOLVANEK_Program& p = a.program();
        TOLVANEK_Program& q = b.program();
        a.begin_block(64);
        b.begin_block(64);
        for (int i = 0; i < 8192; ++i) {
            const double v = std::sin(0.037 * i) + 0.3 * std::sin(0.21 * i + 1);
            mem(p, p.left.in + i) = v;
            mem(q, q.left.in + i) = v;
        }
        p.left.lpos = start;
        q.left.lpos = start + 0.25;
        p.analyze_frame(p.left, 0);
        q.analyze_frame(q.left, 0);
        for (int i = 0; i < 8192; ++i) ASSERT_TRUE(same_bits(mem(p, p.fb + i), mem(q, q.fb + i))) << start << " " << i;
        for (int i = 0; i <= static_cast<int>(p.left.ka); ++i) {
            ASSERT_TRUE(same_bits(mem(p, p.mag + i), mem(q, q.mag + i))) << i;
            ASSERT_TRUE(same_bits(mem(p, p.ph + i), mem(q, q.ph + i))) << i;
            ASSERT_TRUE(same_bits(mem(p, p.inst + i), mem(q, q.inst + i))) << i;
        }
        EXPECT_EQ(p.mx, q.mx);
    }
}

TEST(ShiftRotationKernel, RunningPhasorsStayWithinFourRoundingStepsOfCosineAndSine) {
    const double two_pi = 6.283185307179586;
    for (double size : {8192.0, 16384.0}) {
        for (double shift : {1.0, 0.5, 2047.3, 4095.5, 8191.9, -313.25}) {
            tolvanek::ShiftRotation rotation(two_pi, shift, size);
            double worst = 0, largest = 0;
            for (int32_t i = 1; i < size / 2; ++i) {
                double c, s;
                rotation.next(i, c, s);
                const double u = -two_pi * i * shift / size;
                largest = std::fmax(largest, std::fabs(u));
                worst = std::fmax(worst, std::fmax(std::fabs(c - std::cos(u)), std::fabs(s - std::sin(u))));
            }
            const double ulp = std::nextafter(largest, INFINITY) - largest;
            EXPECT_LT(worst, 4 * ulp + 1e-14) << size << " " << shift;
        }
    }
}

}  // namespace
