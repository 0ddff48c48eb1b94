// The 10 ms bypass crossfade: where it starts, when it reaches exactly 1, and that the bypassed
// output is the input delayed by the reported latency, bit for bit, in 32 and 64 bit, with separate
// and shared (in-place) buffers.
#include <gtest/gtest.h>

#include "tests/vst3/vst3_fixture.h"

namespace vst3_test {
namespace {

constexpr int latency = 1000;
constexpr int call = 512;
constexpr int calls = 8;
constexpr int switch_at = 300;  // offset of the Bypass point in the first call

double input_sample(int k, int c) { return std::sin(0.01 * k + c) * 0.5 + 0.001 * c; }

struct Case {
    bool wide;
    bool in_place;
};

template <typename Sample>
void run_case(bool in_place) {
    EchoSettings settings;
    settings.latency = latency;
    settings.output_offset = 0.125;  // the processed path differs from the input everywhere
    EchoProcessor proc(48000.0, 256, settings);
    ASSERT_EQ(proc->getLatencySamples(), static_cast<uint32>(latency));

    std::vector<Sample> out_all[2];
    std::vector<double> mix_seen;
    for (int n = 0; n < calls; ++n) {
        Buffers<Sample> io(2, call, in_place);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < call; ++k)
                io.in[c][static_cast<std::size_t>(k)] = static_cast<Sample>(input_sample(n * call + k, c));
        Changes changes;
        if (n == 0) changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{switch_at, 1.0}});
        ProcessData data = io.data(call, &changes);
        proc->process(data);
        for (int c = 0; c < 2; ++c) {
            const std::vector<Sample>& out = in_place ? io.in[c] : io.out[c];
            out_all[c].insert(out_all[c].end(), out.begin(), out.end());
        }
    }

    for (int c = 0; c < 2; ++c) {
        const auto input = [&](int k) { return static_cast<Sample>(input_sample(k, c)); };
        const auto processed = [&](int k) { return static_cast<Sample>(static_cast<double>(input(k)) + 1e-16 + 0.125); };
        const auto delayed = [&](int k) { return k >= latency ? input(k - latency) : Sample(0); };
        for (int k = 0; k < switch_at; ++k) ASSERT_EQ(out_all[c][static_cast<std::size_t>(k)], processed(k)) << k;
        // Mix rises by 1/480 per sample from the point on: sample switch_at already has one step.
        double mix = 0;
        for (int i = 0; i < 480; ++i) {
            mix += 1.0 / (48000.0 * 0.01);
            const int k = switch_at + i;
            const double expect = mix * static_cast<double>(delayed(k)) + (1 - mix) * static_cast<double>(processed(k));
            ASSERT_EQ(out_all[c][static_cast<std::size_t>(k)], static_cast<Sample>(expect)) << k;
        }
        ASSERT_LT(mix, 1.0);  // 480 steps stay just below 1: the 481st sample is the first at exactly 1
        for (int k = switch_at + 480; k < call * calls; ++k)
            ASSERT_EQ(out_all[c][static_cast<std::size_t>(k)], delayed(k)) << "channel " << c << " sample " << k;
    }
}

TEST(Bypass, CrossfadeAndDelayedInput64) { run_case<double>(false); }
TEST(Bypass, CrossfadeAndDelayedInput64InPlace) { run_case<double>(true); }
TEST(Bypass, CrossfadeAndDelayedInput32) { run_case<float>(false); }
TEST(Bypass, CrossfadeAndDelayedInput32InPlace) { run_case<float>(true); }

TEST(Bypass, FullBypassPassesTheInputEvenWhenTheProgramMakesNaN) {
    EchoSettings settings;
    settings.output_nan = true;
    EchoProcessor proc(48000.0, 1024, settings);
    proc->set_bypass(true);
    proc->setActive(true);  // activation jumps the mix to the bypass state
    Buffers<float> io(2, 64);
    for (int k = 0; k < 64; ++k) io.in[0][k] = io.in[1][k] = 0.25f * static_cast<float>(k % 3);
    ProcessData data = io.data(64);
    proc->process(data);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(io.out[c], io.in[c]);
}

TEST(Bypass, TurningOffTakesAsLong) {
    EchoSettings settings;
    settings.output_offset = 1.0;
    EchoProcessor proc(48000.0, 1024, settings);
    proc->set_bypass(true);
    proc->setActive(true);
    Buffers<double> io(2, 1024);
    Changes changes;
    changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{0, 0.4999}});
    ProcessData data = io.data(1024, &changes);
    proc->process(data);  // input 0: output = (1 - mix) x 1
    EXPECT_FALSE(proc->bypassed());
    EXPECT_NEAR(io.out[0][0], 1.0 / 480.0, 1e-15);
    EXPECT_LT(io.out[0][478], 1.0);
    EXPECT_EQ(io.out[0][480], 1.0);
}

}  // namespace
}  // namespace vst3_test
