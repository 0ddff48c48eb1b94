// Guards the engine's init: sizes per rate, a memory layout without overlaps whose FFT frames never
// cross a 65,536-slot block, the windows, the FFT conventions, the scale table and the filter banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hosting/offline_host.h"
#include "runtime/slots.h"

namespace {

using jsfx::script::mem;

// A half-open range of script memory slots, from first up to but not including first + length. The
// name is used only in failure messages.
struct Area {
    std::string name;
    double first;
    double length;
};

// Equal to 16 blocks of 65,536 slots, so a right-channel buffer has the same position within its
// block as its left-channel twin.
constexpr double right_offset = 1048576;

// Every buffer with the length in use at the program's current sizes; per-channel ones for both sides.
std::vector<Area> layout(TOLVANEK_Program& p) {
    // The lengths follow the sizes init chose for the rate, so the same list serves each rate.
    // Spectrum buffers take k + 1 slots because bins 0 and k are both kept. A new buffer must be
    // added here, or the overlap test cannot see it.
    std::vector<Area> areas = {
        {"fb", p.fb, p.n},          {"fs", p.fs, p.ns},         {"wa", p.wa, p.n},
        {"ws", p.ws, p.n},          {"mag", p.mag, p.k + 1},    {"ph", p.ph, p.k + 1},
        {"inst", p.inst, p.k + 1},  {"pkl", p.pkl, p.k + 1},    {"pks", p.pks, p.k + 1},
        {"pkr", p.pkr, p.k + 1},    {"own", p.own, p.k + 1},    {"yr", p.yr, p.k + 1},
        {"yi", p.yi, p.k + 1},      {"pp", p.pp, p.k + 1},      {"done", p.done, p.k + 2},
        {"hv", p.hv, 16400},        {"hk", p.hk, 16400},        {"sw", p.sw, p.ns},
        {"smag", p.smag, p.ks + 1}, {"sph", p.sph, p.ks + 1},   {"spk", p.spk, p.ks + 1},
        {"snew", p.snew, p.ks + 1}, {"xob", p.xob, 50},         {"tfb", p.tfb, p.tfft},
        {"tx", p.tx, p.tw},         {"tn", p.tn, p.tmax + 1},   {"tlp", p.tlp, 10},
        {"tk", p.tk, 64},           {"scl", p.scl, 64},         {"cuts", p.cuts, 8},
        {"presets", 760400, 765848 - 760400},                   {"tables", 7900000, 8388608 - 7900000},
    };
    // Both channels' addresses are read from the program, not computed from the left side, so a
    // wrongly placed right buffer shows up as an overlap.
    for (TolvanekChannel* ch : {&p.left, &p.right}) {
        const std::string side = ch == &p.left ? "left." : "right.";
        const std::vector<Area> own = {
            {"st", ch->st, 65536},        {"stn", ch->stn, 65536},      {"in", ch->in, p.n},
            {"pph", ch->pph, p.k + 1},    {"rot", ch->rot, p.k + 1},    {"ppv", ch->ppv, p.k + 1},
            {"tgp", ch->tgp, p.k + 1},    {"magp", ch->magp, p.k + 1},  {"ola", ch->ola, 2 * p.m},
            {"oq", ch->oq, p.m},          {"sin", ch->sin, p.ns},       {"spph", ch->spph, p.ks + 1},
            {"soph", ch->soph, p.ks + 1}, {"fci", ch->fci, 256},        {"fcs", ch->fcs, 256},
            {"fch", ch->fch, 256},        {"xos", ch->xos, 128},        {"dry", ch->dry, p.dry_n},
            {"rot2", ch->rot2, p.k + 1},  {"ola2", ch->ola2, 2 * p.m},  {"oq2", ch->oq2, p.m},
            {"octd", ch->octd, 16384},    {"trg", ch->trg, p.tw},       {"tlp_state", ch->tlp_state, 4},
            {"harm", ch->harm, 49152},    {"hdelay", ch->hdelay, 16384}, {"xoh", ch->xoh, 20},
            {"hact", ch->hact, 3},        {"hrt", ch->hrt, 3},          {"hkp", ch->hkp, 3},
        };
        for (const Area& a : own) areas.push_back({side + a.name, a.first, a.length});
    }
    return areas;
}

class EngineLayout : public ::testing::TestWithParam<double> {};

// After sorting by first slot, comparing neighbours is enough: if each area ends before the next
// begins, no two can overlap. Areas may touch, since an end equal to the next start is allowed.
// The frame check compares the block number of the first and last slot, because the script FFT
// must not cross a 65,536-slot boundary.
TEST_P(EngineLayout, BuffersNeitherOverlapNorCrossAnFftBlock) {
    tolvanek::OfflineHost host(GetParam());
    TOLVANEK_Program& p = host.program();
    std::vector<Area> areas = layout(p);
    std::sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.first < b.first; });
    for (size_t i = 1; i < areas.size(); ++i)
        EXPECT_LE(areas[i - 1].first + areas[i - 1].length, areas[i].first)
            << areas[i - 1].name << " runs into " << areas[i].name;
    // The areas are disjoint and sorted, so the last one also has the highest end.
    EXPECT_LE(areas.back().first + areas.back().length, p.memory_slots);

    // Every FFT frame (engine frames and per-channel rings windowed into them, the tuner's) in one block.
    for (const Area& fft : std::vector<Area>{{"fb", p.fb, p.n}, {"fs", p.fs, p.ns}, {"tfb", p.tfb, p.tfft}})
        EXPECT_EQ(std::floor(fft.first / 65536), std::floor((fft.first + fft.length - 1) / 65536)) << fft.name;

    // The right channel's buffers sit exactly one 1,048,576-slot step above the left's.
#define TOLVANEK_CHECK_OFFSET(name) EXPECT_EQ(p.right.name - p.left.name, right_offset) << #name;
    // A sample of the bases stands for the rest; the macro puts the member's name into the failure
    // message.
    TOLVANEK_CHECK_OFFSET(in) TOLVANEK_CHECK_OFFSET(dry) TOLVANEK_CHECK_OFFSET(harm)
    TOLVANEK_CHECK_OFFSET(tlp_state) TOLVANEK_CHECK_OFFSET(hkp) TOLVANEK_CHECK_OFFSET(st)
#undef TOLVANEK_CHECK_OFFSET
}

INSTANTIATE_TEST_SUITE_P(Rates, EngineLayout, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0));

// One row of expected sizes. The rows fit tfs = rate / td and tmax = tfs / 45 rounded up: at 64
// kHz, 64000 / 5 = 12800, and 12800 / 45 = 284.4 gives 285.
struct SizeCase {
    double rate, mul, n, m, ds, latency, td, tfs, tmax, tmin;
};

TEST(EngineInit, SizesFollowTheRate) {
    const SizeCase cases[] = {
        {44100, 1, 8192, 512, 6208, 1023, 4, 11025, 245, 7},
        {48000, 1, 8192, 512, 6208, 1023, 4, 12000, 267, 8},
        {64000, 1, 8192, 512, 6208, 1023, 5, 12800, 285, 8},
        {96000, 2, 16384, 1024, 12416, 2047, 8, 12000, 267, 8},
        {8000, 1, 8192, 512, 6208, 1023, 1, 8000, 178, 5},
    };
    for (const SizeCase& c : cases) {
        tolvanek::OfflineHost host(c.rate);
        const TOLVANEK_Program& p = host.program();
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(p.mul, c.mul);
        EXPECT_EQ(p.n, c.n);
        EXPECT_EQ(p.m, c.m);
        EXPECT_EQ(p.k, c.n / 2);
        EXPECT_EQ(p.ds, c.ds);
        // The latency is not stored by init but follows from the hop, so it is checked through m:
        // 2 * 1024 - 1 = 2047 at 96 kHz.
        EXPECT_EQ(2 * p.m - 1, c.latency);
        EXPECT_EQ(p.td, c.td);
        EXPECT_EQ(p.tfs, c.tfs);
        EXPECT_EQ(p.tmax, c.tmax);
        EXPECT_EQ(p.tmin, c.tmin);
        // With this flag set, a JSFX host does not rerun init when playback starts, so a restart
        // has to be handled by the block section.
        EXPECT_EQ(p.ext_noinit, 1);
        // -1 matches no engine number, which marks that none has been chosen before the first
        // block section.
        EXPECT_EQ(p.eng_now, -1);
        // The output queue holds m samples in slots 0 to m - 1, so this read index starts just
        // past its end.
        EXPECT_EQ(p.left.oqi, p.m);
    }
}

TEST(EngineInit, WindowsOverlapAddToOneAndCentroidSits) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    EXPECT_NEAR(p.cen, 5548.54, 0.005);
    // wa * ws overlap-added at the hop m: every output sample sums to 1 (16 frames overlap).
    const int n = static_cast<int>(p.n), m = static_cast<int>(p.m);
    // The pattern repeats every hop, so checking m positions covers every output sample. Each sum
    // takes n / m = 8192 / 512 = 16 products, one from each overlapping frame.
    for (int t = 0; t < m; ++t) {
        double sum = 0;
        for (int i = t; i < n; i += m) sum += mem(p, p.wa + i) * mem(p, p.ws + i);
        EXPECT_NEAR(sum, 1.0, 1e-12) << "hop position " << t;
    }
    // Slot 7167 is the last one before the final 2m = 1024 slots. A nonzero value there would
    // reach outside the 2m slots the overlap-add buffer is laid out with.
    EXPECT_EQ(mem(p, p.ws + (n - 2 * m - 1)), 0.0);
    // The analysis window peaks at slot 7680, the middle of those last 1024 slots.
    EXPECT_NEAR(mem(p, p.wa + (n - m)), 1.0, 1e-15);
    EXPECT_NEAR(mem(p, p.sw + p.ns / 2), 1.0, 1e-15);
    EXPECT_EQ(mem(p, p.sw), 0.0);
}

TEST(EngineInit, FftConventionsAreMeasured) {
    for (double rate : {48000.0, 96000.0}) {
        tolvanek::OfflineHost host(rate);
        const TOLVANEK_Program& p = host.program();
        // The sign of the FFT's exponent is measured at init, so either direction is accepted
        // here.
        EXPECT_TRUE(p.fsign == 1 || p.fsign == -1);
        EXPECT_GT(p.isc, 0);
        EXPECT_GT(p.iscs, 0);
        // isc undoes the round trip: their ratio is the ratio of the frame sizes for an unscaled kit.
        EXPECT_NEAR(p.iscs / p.isc, p.n / p.ns, 1e-9);
    }
}

TEST(EngineInit, ScaleTableRows) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    // Slot 0 of a row holds the number of notes, and the semitone offsets from the root follow,
    // padded with zeros. Row 6 has 5 notes, 0, 3, 5, 7 and 10, so its slots 6 and 7 are unused. A
    // reader must stop at the count, since a padding 0 looks like the root.
    const double rows[8][8] = {
        {7, 0, 2, 4, 5, 7, 9, 11}, {7, 0, 2, 3, 5, 7, 8, 10}, {7, 0, 2, 3, 5, 7, 8, 11},
        {7, 0, 2, 3, 5, 7, 9, 10}, {7, 0, 1, 3, 5, 7, 8, 10}, {7, 0, 2, 4, 5, 7, 9, 10},
        {5, 0, 3, 5, 7, 10, 0, 0}, {6, 0, 3, 5, 6, 7, 10, 0},
    };
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) EXPECT_EQ(mem(p, p.scl + 8 * r + j), rows[r][j]) << "row " << r << " slot " << j;
}

TEST(EngineInit, FilterBanksShareTheirPolesAndFollowTheRate) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    // Each section takes five slots, with the feedback coefficients in slots 3 and 4, and the
    // second bank starts 25 slots after the first. Equal feedback in both banks lets the two sides
    // be added over one denominator, which the flat sum of the split relies on.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mem(p, p.xob + 5 * i + 3), mem(p, p.xob + 25 + 5 * i + 3)) << i;
        EXPECT_EQ(mem(p, p.xob + 5 * i + 4), mem(p, p.xob + 25 + 5 * i + 4)) << i;
    }
    // The middle crossover section is a Q = 1/sqrt(2) section: alpha = sin(w) / sqrt(2).
    const double w = 2 * 3.141592653589793 * 3100 / 48000;
    // Stored coefficients are divided by a0. Here sin(w) / sqrt(2) is about 0.279, so slot 4 of
    // the third section is about 0.721 / 1.279 = 0.564.
    const double a0 = 1 + std::sin(w) / std::sqrt(2.0);
    EXPECT_NEAR(mem(p, p.xob + 10 + 4), (1 - std::sin(w) / std::sqrt(2.0)) / a0, 1e-15);
    const double before = mem(p, p.tlp + 3);
    // The rate has to be set before init runs again, because init derives the coefficients from
    // it. The channel offset must come out unchanged even though the buffer sizes have doubled.
    host.host().set_rate(96000, 1024);
    host.host().run_init(true);
    EXPECT_NE(mem(p, p.tlp + 3), before);
    EXPECT_EQ(p.right.in - p.left.in, right_offset);
}

}  // namespace
