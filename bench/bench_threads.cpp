// The audio thread while the main thread recalls states: an audio thread calls process every 64
// samples at 48 kHz in real time while the main thread loops over setState with 98 user presets, an edit
// gesture with undo, and getState. Reported: the longest time a process call waited for the instance as
// a ratio of the block period (wait_ratio, at most 0.1 wanted), the calls that found the instance busy
// and passed the input on (busy_calls), and the calls that returned silence (silent_calls, 0 wanted).
// The engine's own block times are not part of this measure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/vst3/soak_fixture.h"

namespace {

void BM_AudioThreadDuringStateRecalls(benchmark::State& state) {
    soak::Instance inst;
    const auto period = std::chrono::duration<double>(soak::Instance::block / soak::Instance::rate);
    std::atomic<bool> stop{false}, counting{false};
    std::atomic<long> silent{0}, calls{0};
    std::thread audio([&] {
        soak::AudioBlock block;
        auto deadline = std::chrono::steady_clock::now();
        while (!stop.load()) {
            Steinberg::Vst::ProcessData data = block.next(nullptr);
            inst.p->process(data);
            if (counting.load()) {
                calls.fetch_add(1);
                if (block.silent()) silent.fetch_add(1);
            }
            deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(deadline);
        }
    });
    // Past the engine's start-up delay before anything is counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    inst.p->reset_wait_measures();
    counting = true;
    for (auto _ : state) {
        inst.set_state(inst.chunk98);
        inst.gesture(1.0);
        inst.undo_redo();
        benchmark::DoNotOptimize(inst.get_state());
    }
    counting = false;
    stop = true;
    audio.join();
    const double ratio = static_cast<double>(inst.p->longest_wait_ns()) * 1e-9 / period.count();
    state.counters["wait_ratio"] = ratio;
    state.counters["busy_calls"] = static_cast<double>(inst.p->busy_calls());
    state.counters["silent_calls"] = static_cast<double>(silent.load());
    state.counters["audio_calls"] = static_cast<double>(calls.load());
    std::fprintf(stderr, "wait_ratio %.3f busy_calls %lld silent_calls %ld audio_calls %ld\n", ratio,
                 static_cast<long long>(inst.p->busy_calls()), silent.load(), calls.load());
    if (ratio > 0.1) state.SkipWithError("a process call waited more than a tenth of the block period");
    if (silent.load() > 0) state.SkipWithError("a process call returned silence");
}
BENCHMARK(BM_AudioThreadDuringStateRecalls)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
