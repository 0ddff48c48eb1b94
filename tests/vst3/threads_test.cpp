// The shell under a host's threads: busy calls, waiting holders, reactivation, the latency before the
// first block, page faults on the audio thread, host values that reach getState, the process-wide
// registry at exit, parameter points past the reserved queue, and the edit history's byte bound.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/vst3/controller_fixture.h"
#include "tests/vst3/vst3_fixture.h"
#include "vst3/edit_history.h"

namespace vst3_test {
namespace {

// Runs one process call on a thread of its own while the instance mutex is held by this one.
void process_while_held(jsfx::vst3::Processor& p, ProcessData& data) {
    std::lock_guard<std::mutex> hold(p.instance()->mutex);
    std::thread audio([&] { p.process(data); });
    audio.join();
}

TEST(BusyCall, PointsAreKeptForTheNextCallThatOwnsTheInstance) {
    EchoProcessor proc;
    EchoProgram& prog = proc.program();
    Buffers<float> io(2, 64);
    Changes changes;
    changes.queues.emplace_back(2, std::vector<std::pair<int32, double>>{{0, 0.2}, {40, 0.3}});
    changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{10, 1.0}});  // Bypass on
    ProcessData busy = io.data(64, &changes);
    process_while_held(*proc.p, busy);
    EXPECT_EQ(proc->carried_points(), 2u);
    EXPECT_TRUE(proc->bypassed());  // touches no program state: taken at once

    const int before = prog.block_count;
    ProcessData next = io.data(64);
    proc->process(next);
    ASSERT_EQ(prog.block_count - before, 1);
    EXPECT_EQ(prog.block_slider2[before], 30.0);  // the busy call's last value, from the first sample
    EXPECT_EQ(proc->carried_points(), 0u);
}

TEST(BusyCall, OutputsTheInputDelayedByTheLatencyAndOfflineCallsWait) {
    EchoSettings settings;
    settings.latency = 10;
    EchoProcessor proc(48000.0, 1024, settings);
    Buffers<double> io(2, 64);
    for (int k = 0; k < 64; ++k) io.in[0][k] = io.in[1][k] = 1.0 + k;
    ProcessData data = io.data(64);
    process_while_held(*proc.p, data);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 64; ++k) ASSERT_EQ(io.out[c][k], k < 10 ? 0.0 : 1.0 + (k - 10)) << c << " " << k;

    // Offline, nothing plays live: the call waits for the instance and runs the program.
    const int before = proc.program().block_count;
    data.processMode = kOffline;
    std::atomic<bool> done{false};
    std::thread audio;
    {
        std::lock_guard<std::mutex> hold(proc->instance()->mutex);
        audio = std::thread([&] {
            proc->process(data);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(done.load());
    }
    audio.join();
    EXPECT_EQ(proc.program().block_count, before + 1);
}

// A holder queued behind another keeps the audio thread waiting after the first lets go.
TEST(WaitingLock, CountsOverlappingHolders) {
    EchoProcessor proc;
    jsfx::vst3::Shared& s = *proc->instance();
    std::atomic<bool> second_holds{false}, release_second{false};
    std::thread second;
    {
        jsfx::vst3::Shared::WaitingLock first(s);
        second = std::thread([&] {
            jsfx::vst3::Shared::WaitingLock lock(s);
            second_holds = true;
            while (!release_second) std::this_thread::yield();
        });
        while (s.wait.load() < 2) std::this_thread::yield();
    }
    while (!second_holds) std::this_thread::yield();
    EXPECT_EQ(s.wait.load(), 1);  // a bool would read "nobody waits" here, and process would pass through
    release_second = true;
    second.join();
    EXPECT_EQ(s.wait.load(), 0);
}

// A host value set on the controller with no process call after it is what getState saves.
TEST(HostValues, ASetValueComesBackFromGetStateAndSetState) {
    ctl_test::Pair pair;
    const jsfx::vst3::ParamDesc* desc = pair.controller->find_param_desc(2);
    ASSERT_NE(desc, nullptr);
    double normalized = 0.3;
    if (jsfx::vst3::to_plain(*desc, normalized) == pair.program().slider_var(2)) normalized = 0.8;
    const double wanted = jsfx::vst3::to_plain(*desc, normalized);
    ASSERT_NE(pair.program().slider_var(2), wanted);
    ASSERT_EQ(pair.controller->setParamNormalized(2, normalized), kResultOk);
    ctl_test::MemoryStream saved;
    ASSERT_EQ(pair.processor->getState(&saved), kResultOk);
    EXPECT_EQ(pair.program().slider_var(2), wanted);

    pair.program().slider_var(2) = desc->slider->default_value;
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(pair.processor->setState(&saved), kResultOk);
    EXPECT_EQ(pair.program().slider_var(2), wanted);
    // Loaded: no older host value comes back at the next save.
    EXPECT_TRUE(std::isnan(pair.shared().take_host_value(2)));
}

TEST(ParamPoints, PastTheReservedQueueEveryQueueStillEndsAtItsLastPoint) {
    EchoProcessor proc;
    EchoProgram& prog = proc.program();
    Buffers<float> io(2, 8192);
    Changes changes;
    std::vector<std::pair<int32, double>> many;
    for (int k = 0; k < 5000; ++k) many.emplace_back(k, k == 4999 ? 0.9 : 0.1);
    changes.queues.emplace_back(2, many);
    changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{0, 0.0}, {8000, 1.0}});
    ProcessData data = io.data(8192, &changes);
    proc->process(data);
    EXPECT_EQ(prog.slider[1], 90.0);
    EXPECT_TRUE(proc->bypassed());
}

TEST(EditHistory, IsBoundedInBytesDroppingTheOldest) {
    ctl_test::Pair pair;
    jsfx::vst3::Shared& s = pair.shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int i = 0; i < 10; ++i) {
        jsfx::vst3::EditState e;
        e.blob.assign(1000, static_cast<char>(i));
        s.edit_states[i] = e;
    }
    s.current_edit.exchange(1);
    jsfx::vst3::trim_edit_history(s, 4500);
    ASSERT_EQ(s.edit_states.size(), 4u);  // the current one stays even though it is among the oldest
    EXPECT_EQ(s.edit_states.begin()->first, 1);
    EXPECT_EQ(s.edit_states.rbegin()->first, 9);
    EXPECT_EQ(s.edit_states.count(7), 1u);
}

// Released after the registry's own exit-time destructor would have run.
jsfx::vst3::Processor* late_processor = nullptr;
void release_late() {
    if (late_processor) late_processor->release();
}

TEST(RegistryDeathTest, AProcessorReleasedAtExitStillFindsTheRegistry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(release_late);  // registered before the registry exists: runs after its teardown
            echo_settings() = EchoSettings{};
            late_processor = new jsfx::vst3::Processor(echo_record());
            if (late_processor->initialize(nullptr) != kResultOk) std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

class TolvanekThreads : public ::testing::Test {
protected:
    void TearDown() override {
        if (p) p->release();
        std::filesystem::remove_all(folder);
    }
    void make(double rate, double engine, double on, int32 block = 512) {
        p = new jsfx::vst3::Processor;
        ASSERT_EQ(p->initialize(nullptr), kResultOk);
        jsfx::Program& prog = p->instance()->host.program();
        prog.slider_var(5) = engine;
        prog.slider_var(6) = on;
        ProcessSetup setup{kRealtime, kSample32, block, rate};
        ASSERT_EQ(p->setupProcessing(setup), kResultOk);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvanek-threads-" + std::to_string(getpid()));
    const tolvanek_test::ScopedEnv gmem{"JSFX_GMEM_DIR", folder.c_str()};
    const tolvanek_test::ScopedEnv presets{"QUORVEL_PRESETS_DIR", folder.c_str()};
    jsfx::vst3::Processor* p = nullptr;
};

TEST_F(TolvanekThreads, LatencyIsKnownRightAfterSetupBeforeAnyBlock) {
    struct Row {
        double rate, engine, on;
        uint32 latency;
    };
    const Row rows[] = {
        {48000, 0, 1, 1023}, {48000, 2, 1, 1023}, {48000, 3, 1, 6208},
        {96000, 0, 1, 2047}, {96000, 3, 1, 12416},
    };
    for (const Row& r : rows) {
        make(r.rate, r.engine, r.on);
        EXPECT_EQ(p->getLatencySamples(), r.latency) << r.rate << " " << r.engine << " " << r.on;
        ASSERT_EQ(p->setActive(true), kResultOk);
        EXPECT_EQ(p->getLatencySamples(), r.latency);
        Buffers<float> io(2, 512);
        ProcessData data = io.data(512);
        p->process(data);
        EXPECT_EQ(p->getLatencySamples(), r.latency);  // the block section agrees
        p->release();
        p = nullptr;
    }
}

TEST_F(TolvanekThreads, ReactivationOutputsNoAudioFromBeforeIt) {
    make(48000, 0, 1, 256);
    ASSERT_EQ(p->setActive(true), kResultOk);
    Buffers<float> io(2, 256);
    for (int k = 0; k < 256; ++k) io.in[0][k] = io.in[1][k] = 0.5f * std::sin(0.05f * k);
    for (int call = 0; call < 40; ++call) {
        ProcessData data = io.data(256);
        p->process(data);
    }
    ASSERT_EQ(p->setActive(false), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    for (auto& ch : io.in) std::fill(ch.begin(), ch.end(), 0.0f);
    float loudest = 0.0f;
    for (int call = 0; call < 20; ++call) {
        ProcessData data = io.data(256);
        p->process(data);
        for (auto& ch : io.out)
            for (float v : ch) loudest = std::max(loudest, std::fabs(v));
    }
    EXPECT_LT(loudest, 1e-6f);
}

TEST_F(TolvanekThreads, NoPageFaultInsideProcessAfterActivation) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes faults of its own";
#endif
    make(48000, 0, 1, 64);
    ASSERT_EQ(p->setActive(true), kResultOk);
    Buffers<float> io(2, 64);
    // The calling thread's own first touches (its stack, the runtime's per-thread random state) are
    // the host thread's, not the layout's: one call on this thread first, then a fresh activation.
    ProcessData warm = io.data(64);
    p->process(warm);
    ASSERT_EQ(p->setActive(false), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    for (int k = 0; k < 64; ++k) io.in[0][k] = io.in[1][k] = 0.25f * std::sin(0.1f * k);
    Changes studio;
    studio.queues.emplace_back(5, std::vector<std::pair<int32, double>>{{0, 1.0}});  // and an engine switch
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    for (int call = 0; call < 400; ++call) {
        ProcessData data = io.data(64, call == 100 ? &studio : nullptr);
        p->process(data);
    }
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(after.ru_minflt - before.ru_minflt, 0);
    EXPECT_EQ(after.ru_majflt - before.ru_majflt, 0);
}

}  // namespace
}  // namespace vst3_test
