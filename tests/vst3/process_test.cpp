// Sample-accurate parameter points, chunking, busy-instance silence and the input paths of the
// audio callback, against the recording EchoProgram.
#include <gtest/gtest.h>

#include <thread>

#include "tests/vst3/vst3_fixture.h"

namespace vst3_test {
namespace {

TEST(ProcessSplitting, PointsSplitTheCallAndApplyInHostOrder) {
    EchoProcessor proc;
    EchoProgram& prog = proc.program();
    Buffers<float> io(2, 256);
    Changes changes;
    // Slider 2 (0..100, steps of 1): 0.1 -> 10 at 0; at 100 first 0.2 -> 20 then 0.3 -> 30.
    changes.queues.emplace_back(2, std::vector<std::pair<int32, double>>{{0, 0.1}, {100, 0.2}});
    changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{});
    changes.queues.emplace_back(2, std::vector<std::pair<int32, double>>{{100, 0.3}});
    ProcessData data = io.data(256, &changes);
    const int before = prog.block_count;
    ASSERT_EQ(proc->process(data), kResultOk);
    ASSERT_EQ(prog.block_count - before, 2);
    EXPECT_EQ(prog.block_lengths[before], 100);
    EXPECT_EQ(prog.block_lengths[before + 1], 156);
    EXPECT_EQ(prog.block_slider2[before], 10.0);
    EXPECT_EQ(prog.block_slider2[before + 1], 30.0);  // both points at 100 applied, the later one last
}

TEST(ProcessSplitting, ChunksNeverExceedTheMaximumBlock) {
    EchoProcessor proc(48000.0, 64);
    EchoProgram& prog = proc.program();
    Buffers<double> io(2, 256);
    Changes changes;
    changes.queues.emplace_back(1, std::vector<std::pair<int32, double>>{{56, 0.5}});
    ProcessData data = io.data(256, &changes);
    const int before = prog.block_count;
    proc->process(data);
    const std::vector<int> expected{56, 64, 64, 64, 8};  // [0,56) then the 200-sample piece
    ASSERT_EQ(prog.block_count - before, 5);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(prog.block_lengths[before + i], expected[i]) << i;
}

// A negative offset is dropped; points at or past the end are the value the host ends the block at,
// applied at the last sample.
TEST(ProcessSplitting, OffsetsPastTheCallApplyAtTheLastSampleNegativeOnesAreDropped) {
    EchoProcessor proc;
    EchoProgram& prog = proc.program();
    Buffers<float> io(2, 128);
    Changes changes;
    changes.queues.emplace_back(2, std::vector<std::pair<int32, double>>{{-1, 0.5}, {128, 0.7}, {500, 0.9}});
    ProcessData data = io.data(128, &changes);
    const int before = prog.block_count;
    proc->process(data);
    ASSERT_EQ(prog.block_count - before, 2);
    EXPECT_EQ(prog.block_lengths[before], 127);
    EXPECT_EQ(prog.block_lengths[before + 1], 1);
    EXPECT_EQ(prog.block_slider2[before], 0.0);
    EXPECT_EQ(prog.block_slider2[before + 1], 90.0);  // 0.7 then 0.9, the later one last
}

TEST(ProcessSplitting, ZeroSampleCallAppliesPointsAndRunsNothing) {
    EchoProcessor proc(48000.0, 1024, EchoSettings{});
    EchoProgram& prog = proc.program();
    prog.pdc_delay = 77;  // would be published by a call that runs
    prog.ext_tail_size = 5;
    Buffers<float> io(2, 16);
    Changes changes;
    changes.queues.emplace_back(2, std::vector<std::pair<int32, double>>{{0, 0.25}, {900, 0.5}});
    changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{3, 1.0}});
    ProcessData data = io.data(0, &changes);
    const int before = prog.block_count;
    proc->process(data);
    EXPECT_EQ(prog.block_count, before);
    EXPECT_EQ(prog.slider[1], 50.0);  // any offset counts when the call has no samples
    EXPECT_TRUE(proc->bypassed());
    EXPECT_EQ(proc->getLatencySamples(), 0u);
    EXPECT_EQ(proc->getTailSamples(), 0u);
}

TEST(ProcessSplitting, ManyInterleavedPointsSortStably) {
    EchoProcessor proc(48000.0, 4096);
    EchoProgram& prog = proc.program();
    Buffers<float> io(2, 4000);
    Changes changes;
    // Two queues of slider 2, descending offsets interleaved; at equal offsets the second queue wins.
    std::vector<std::pair<int32, double>> a, b;
    for (int k = 0; k < 100; ++k) {
        a.emplace_back(3960 - 40 * k, 0.01);
        b.emplace_back(3960 - 40 * k, 0.02 + 0.0 * k);
    }
    changes.queues.emplace_back(2, a);
    changes.queues.emplace_back(2, b);
    ProcessData data = io.data(4000, &changes);
    const int before = prog.block_count;
    proc->process(data);
    EXPECT_EQ(prog.block_count - before, 100);  // [0,40) [40,80) ... each split once
    for (int k = 1; k < 100; ++k) EXPECT_EQ(prog.block_slider2[before + k], 2.0) << k;
}

TEST(ProcessInputs, MonoBusFeedsBothChannelsAndMissingInputGivesTheDenormalGuard) {
    EchoProcessor proc;
    Buffers<double> io(1, 8);
    for (int k = 0; k < 8; ++k) io.in[0][static_cast<std::size_t>(k)] = 0.25;
    Buffers<double> stereo_out(2, 8);
    ProcessData data = io.data(8);
    data.outputs = &stereo_out.out_bus;
    proc->process(data);
    EXPECT_DOUBLE_EQ(stereo_out.out[0][3], 0.25);
    EXPECT_DOUBLE_EQ(stereo_out.out[1][3], 0.25);

    data.numInputs = 0;
    data.inputs = nullptr;
    proc->process(data);
    EXPECT_EQ(stereo_out.out[0][0], 1e-16);
    proc.program().ext_nodenorm = 1;
    proc->process(data);
    EXPECT_EQ(stereo_out.out[1][0], 0.0);
}

TEST(ProcessInputs, NullChannelPointersAndEmptyBusesAreSurvived) {
    EchoProcessor proc;
    Buffers<float> io(2, 32);
    io.out_ptrs[1] = nullptr;
    io.in_ptrs[0] = nullptr;
    ProcessData data = io.data(32);
    EXPECT_EQ(proc->process(data), kResultOk);
    EXPECT_EQ(io.out[0][0], 1e-16f);  // a missing input channel reads as silence
    AudioBusBuffers empty_bus{};
    data.inputs = &empty_bus;
    data.outputs = &empty_bus;
    EXPECT_EQ(proc->process(data), kResultOk);
    data.outputs = nullptr;
    EXPECT_EQ(proc->process(data), kResultOk);
}

TEST(ProcessBusy, HeldInstanceWithoutWaitPassesTheInputOnWithoutRunningTheProgram) {
    EchoProcessor proc;
    Buffers<float> io(2, 64);
    for (auto& ch : io.in) std::fill(ch.begin(), ch.end(), 0.5f);
    for (auto& ch : io.out) std::fill(ch.begin(), ch.end(), 9.0f);
    ProcessData data = io.data(64);
    const int before = proc.program().block_count;
    {
        std::lock_guard<std::mutex> hold(proc->instance()->mutex);
        std::thread audio([&] { proc->process(data); });
        audio.join();
    }
    EXPECT_EQ(proc.program().block_count, before);  // the program did not advance
    for (auto& ch : io.out)
        for (float v : ch) ASSERT_EQ(v, 0.5f);  // latency 0: the input as it came
}

// A waiting holder keeps the audio thread waiting, but never past a tenth of the call's period; then
// the call passes the input on like any busy call.
TEST(ProcessBusy, WaitFlagMakesTheAudioThreadWaitATenthOfThePeriodAtMost) {
    EchoProcessor proc;
    Buffers<float> io(2, 4800);  // a period of 100 ms: a wait of up to 10 ms
    for (int k = 0; k < 4800; ++k)
        for (int c = 0; c < 2; ++c) io.in[c][k] = static_cast<float>(k) / 4800.0f;
    ProcessData data = io.data(4800);
    const int before = proc.program().block_count;
    {
        jsfx::vst3::Shared::WaitingLock hold(*proc->instance());
        std::thread audio([&] { proc->process(data); });
        audio.join();  // returns while the holder still holds
    }
    EXPECT_EQ(proc.program().block_count, before);
    EXPECT_EQ(proc->busy_calls(), 1);
    EXPECT_EQ(io.out, io.in);  // latency 0: the input as it came
}

TEST(ProcessOrder, CallsOutOfOrderAreRefusedOrSilent) {
    echo_settings() = EchoSettings{};
    auto* p = new jsfx::vst3::Processor(echo_record());
    Buffers<float> io(2, 16);
    for (auto& ch : io.out) std::fill(ch.begin(), ch.end(), 3.0f);
    ProcessData data = io.data(16);
    EXPECT_EQ(p->process(data), kResultOk);  // before initialize: nothing happens
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    EXPECT_EQ(p->setupProcessing(setup), kNotInitialized);
    EXPECT_EQ(p->getLatencySamples(), 0u);
    EXPECT_EQ(p->getTailSamples(), 0u);
    ASSERT_EQ(p->initialize(nullptr), kResultOk);
    EXPECT_EQ(p->process(data), kResultOk);  // before setupProcessing: silence
    EXPECT_EQ(io.out[0][5], 0.0f);
    const int64_t first_id = p->instance()->registry_id;
    ASSERT_EQ(p->initialize(nullptr), kResultOk);  // a second initialize replaces the instance
    EXPECT_FALSE(jsfx::vst3::find_shared(first_id));
    EXPECT_EQ(jsfx::vst3::find_shared(p->instance()->registry_id), p->instance());
    EXPECT_EQ(p->getBusCount(kAudio, kInput), 1);
    p->release();
}

}  // namespace
}  // namespace vst3_test

namespace vst3_test {
namespace {

TEST(ProcessLatency, PublishedAfterACallThatRanAndMarkedOnlyWhenItChanges) {
    EchoSettings s;
    s.latency = 64;
    EchoProcessor proc(48000.0, 1024, s);
    auto& shared = *proc->instance();
    EXPECT_EQ(proc->getLatencySamples(), 64u);  // from initialize, without a mark
    EXPECT_FALSE(shared.latency_changed.load());
    Buffers<float> io(2, 32);
    ProcessData data = io.data(32);
    proc->process(data);
    EXPECT_FALSE(shared.latency_changed.load());
    proc.program().pdc_delay = 300.4;
    proc.program().ext_tail_size = 10.5;
    proc->process(data);
    EXPECT_TRUE(shared.latency_changed.exchange(false));
    EXPECT_EQ(proc->getLatencySamples(), 300u);
    EXPECT_EQ(proc->getTailSamples(), 11u);
    proc.program().pdc_delay = std::nan("");
    proc->process(data);
    EXPECT_TRUE(shared.latency_changed.load());
    EXPECT_EQ(proc->getLatencySamples(), 0u);
}

}  // namespace
}  // namespace vst3_test

namespace vst3_test {
namespace {

// A host that sets the processor up again while its audio thread still runs (out of contract, but
// seen): process either runs over complete buffers or goes silent, never over half-resized ones.
TEST(ProcessBusy, SetupFromAnotherThreadNeverTearsTheBuffers) {
    EchoProcessor proc(48000.0, 256);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        Buffers<float> io(2, 256);
        ProcessData data = io.data(256);
        while (!stop.load()) proc->process(data);
    });
    for (int i = 0; i < 21; ++i) {
        ProcessSetup setup{kRealtime, kSample32, i % 2 ? 64 : 512, i % 3 ? 48000.0 : 44100.0};
        ASSERT_EQ(proc->setupProcessing(setup), kResultOk);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(proc->max_block_value(), 512);  // the last setup (i = 20)
}

}  // namespace
}  // namespace vst3_test
