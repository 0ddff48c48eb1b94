// Guards the analysis and the peak picking: the phase convention (a bin-centred sine has phase -pi/2,
// shifted by the reference term), magnitudes, the instantaneous frequency from the phase advance, a
// silent frame, and the peak rules: four neighbours with ties going to the higher bin, the candidate
// range, the threshold, and bin ownership with midpoints going to the lower peak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "runtime/slots.h"

namespace {

using jsfx::script::mem;
constexpr double pi = engine_test::pi;

struct Analysis {
    tolvanek::OfflineHost host{48000};
    TOLVANEK_Program& p = host.program();
    Analysis() { host.begin_block(64); }  // bin limits for ratio 1: kps 608, ka 611

    // Fills the left input ring with `freq` (oldest sample at ring slot 0), starting at sample `from`.
    void fill(double freq, double amplitude, double from = 0) {
        for (int i = 0; i < 8192; ++i) mem(p, p.left.in + i) = amplitude * std::sin(2 * pi * freq * (from + i) / 48000);
        p.left.lpos = 0;
    }
    double window_sum() {
        double s = 0;
        for (int i = 0; i < 8192; ++i) s += mem(p, p.wa + i);
        return s;
    }
};

TEST(SpectralAnalysis, BinCentredSineHasPhaseMinusHalfPiAndItsLevel) {
    Analysis a;
    TOLVANEK_Program& p = a.p;
    const double freq = 40 * 48000 / 8192.0;
    a.fill(freq, 0.5);
    p.analyze_frame(p.left, 0);
    EXPECT_NEAR(mem(p, p.ph + 40), -pi / 2, 1e-3);
    EXPECT_NEAR(mem(p, p.mag + 40) / (0.25 * a.window_sum()), 1, 1e-3);
    EXPECT_EQ(p.mx, mem(p, p.mag + 40));
    // The reference term moves every phase by c * 2 pi i / n, unwrapped.
    a.fill(freq, 0.5);
    p.analyze_frame(p.left, 100);
    EXPECT_NEAR(mem(p, p.ph + 40), -pi / 2 + 100 * 2 * pi * 40 / 8192, 1e-3);
}

TEST(SpectralAnalysis, InstantaneousFrequencyFromThePhaseAdvanceOverOneHop) {
    for (double freq : {110.0, 220.0, 987.77}) {
        Analysis a;
        TOLVANEK_Program& p = a.p;
        a.fill(freq, 0.5, 0);
        p.analyze_frame(p.left, 0);
        a.fill(freq, 0.5, 512);
        p.analyze_frame(p.left, 0);
        const double bin = std::floor(freq * 8192 / 48000 + 0.5);
        // One frame's estimate carries the leakage of the mirror image (a fraction of a cent at 110 Hz).
        EXPECT_NEAR(mem(p, p.inst + bin) / (2 * pi * freq / 48000), 1, 2e-4) << freq;
        for (double i = 0; i <= p.left.ka; i += 1) ASSERT_EQ(mem(p, p.left.pph + i), mem(p, p.ph + i));
    }
}

TEST(SpectralAnalysis, SilenceGivesNoPeaksAndLeavesOwnership) {
    Analysis a;
    TOLVANEK_Program& p = a.p;
    for (int i = 0; i <= 700; ++i) mem(p, p.own + i) = 3;
    p.mx = 9;
    p.analyze_frame(p.left, 0);  // the ring is still all zeros
    p.pick_peaks(p.left, p.mx * 0.0001);
    EXPECT_EQ(p.mx, 0.0);
    EXPECT_EQ(p.npk, 0.0);
    EXPECT_EQ(mem(p, p.own + 5), 3.0);
}

// Peak picking over a hand-made magnitude curve (all other bins 0).
struct Peaks {
    Analysis a;
    TOLVANEK_Program& p = a.p;
    explicit Peaks(double kps = 608) {
        p.left.kps = kps;
        p.left.ka = std::min(p.k, kps + 3);
        for (int i = 0; i <= 4096; ++i) mem(p, p.mag + i) = 0;
    }
    void set(double bin, double value) { mem(p, p.mag + bin) = value; }
    std::vector<double> pick(double threshold = 0) {
        p.pick_peaks(p.left, threshold);
        std::vector<double> bins;
        for (double j = 0; j < p.npk; j += 1) bins.push_back(mem(p, p.pkl + j));
        return bins;
    }
};

TEST(PeakPicking, FourNeighboursTiesAndTheCandidateRange) {
    using Bins = std::vector<double>;
    {
        Peaks f;  // bins 0 and 1 are never peaks
        f.set(1, 4);
        EXPECT_EQ(f.pick(), Bins{});
        f.set(2, 1);
        f.set(1, 0);
        EXPECT_EQ(f.pick(), Bins{2});
    }
    {
        Peaks f;  // two equal neighbouring maxima: the higher bin only
        f.set(20, 2);
        f.set(21, 2);
        EXPECT_EQ(f.pick(), Bins{21});
    }
    {
        Peaks f;  // a neighbour two bins away that is higher (or equal above) takes the peak
        f.set(30, 1);
        f.set(32, 1);  // equal at +2: 30 is not a peak, 32 is (30 is below it at -2, ties allowed there)
        f.set(50, 1);
        f.set(51, 0.5);
        f.set(48, 1.5);  // higher at -2: 50 is not a peak
        EXPECT_EQ(f.pick(), (Bins{32, 48}));
    }
    {
        Peaks f(100);  // candidates end at min(kps, k - 4) + 1
        f.set(101, 1);
        f.set(102, 2);
        EXPECT_EQ(f.pick(), Bins{});
        f.set(102, 0);
        EXPECT_EQ(f.pick(), Bins{101});
    }
    {
        Peaks f(4096);  // at the top of the spectrum the range stops at k - 3
        f.set(4094, 2);
        EXPECT_EQ(f.pick(), Bins{});
        f.set(4093, 3);
        EXPECT_EQ(f.pick(), Bins{4093});
    }
}

TEST(PeakPicking, ThresholdKeepsPartialsAbove80dBBelowTheLargest) {
    Peaks f;
    f.set(100, 1);
    f.set(200, std::pow(10.0, -90 / 20.0));  // 90 dB down
    f.set(300, std::pow(10.0, -70 / 20.0));  // 70 dB down
    f.p.mx = 1;
    EXPECT_EQ(f.pick(f.p.mx * 0.0001), (std::vector<double>{100, 300}));
    EXPECT_EQ(f.pick(0), (std::vector<double>{100, 200, 300}));
}

TEST(PeakPicking, EveryBinGoesToItsNearestPeakMidpointsToTheLower) {
    struct Case {
        std::vector<double> peaks;
        std::vector<std::pair<double, double>> owner;  // bin, index of its peak
    } const cases[] = {
        {{10, 15}, {{0, 0}, {10, 0}, {12, 0}, {13, 1}, {611, 1}}},
        {{10, 14}, {{11, 0}, {12, 0}, {13, 1}}},
        {{10, 20, 40}, {{15, 0}, {16, 1}, {30, 1}, {31, 2}, {611, 2}}},
        {{300}, {{0, 0}, {611, 0}}},
    };
    for (const Case& c : cases) {
        Peaks f;
        for (double b : c.peaks) f.set(b, 1);
        ASSERT_EQ(f.pick(), c.peaks);
        for (const auto& [bin, index] : c.owner) EXPECT_EQ(mem(f.p, f.p.own + bin), index) << "bin " << bin;
    }
}

}  // namespace
