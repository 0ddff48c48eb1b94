// The engine at small buffers: the real plug-in processor (Processor::process, 32-bit buses, real-time
// mode) over a guitar-like phrase at 32, 64 and 128-sample blocks and 48 and 96 kHz, for every engine
// with Tune, Oct and Oct with three harmony voices, a mono source on both channels and true stereo.
// Each run starts on another engine and switches to the measured one (the switch's reset is measured),
// and restarts the transport after a pause (the restart's reset too). Every run does the same work
// block by block, so each block is timed as the least of its three runs: what another program or a
// virtual machine's neighbour takes from the core in one run does not count as the engine's. Prints
// the median, the 99.9th percentile and the worst of those block times as ratios to the block period,
// the share of the worst block per engine part, and whether the row meets its aim (half the period,
// or the period, where one is set). Blocks are timed in the thread's CPU time.
//
// Arguments: [rate [block [engine]]] runs only those (0 for any; engine as named in the table); pin the
// program to one core (taskset) on a shared machine.
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "effect/tolvanek_program.h"
#include "vst3/processor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double pi = 3.141592653589793;
constexpr double lead_in = 0.3;      // seconds on the other engine before the switch to the measured one
constexpr double measured = 4.0;     // seconds measured from the switch on
constexpr double stop_at = 2.0;      // transport stop, seconds after the switch
constexpr double play_again = 2.4;   // transport start after a pause longer than the restart's 0.3 s
constexpr int runs = 3;

enum class Config { tune, octave, octave_harmony };
const char* const config_names[] = {"Tune", "Oct", "Oct+3"};
const char* const engine_names[] = {"LD", "LD0", "PG", "Studio"};
const char* const part_names[] = {"path", "fft", "analysis", "shifts", "crossover", "tuner", "clears"};

// The thread's own CPU time: the blocks of a shared machine are timed without the other programs'
// turns on the core.
double thread_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::vector<float> phrase(double rate, size_t frames, double detune, double start) {
    const int notes[] = {40, 43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 57, 52, 47, 45, 43};
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate + start;
        const size_t which = static_cast<size_t>(t / 0.4);
        const double since = t - 0.4 * static_cast<double>(which);
        const double f = 440 * std::pow(2.0, (notes[which % 16] - 69) / 12.0) * detune;
        double v = 0;
        for (int h = 1; h <= 10; ++h) v += std::exp(-since * (2.0 + 0.8 * h)) / h * std::sin(2 * pi * f * h * since);
        s[i] = static_cast<float>(0.25 * std::min(since / 0.002, 1.0) * v);
    }
    return s;
}

struct Case {
    double rate;
    int32 block;
    int engine;
    Config config;
    bool stereo;
};

// One run's measured blocks: the time of each and its engine parts' cycles.
struct Run {
    std::vector<double> seconds;
    std::vector<std::array<uint64_t, tolvanek::engine_part_count>> parts;
};

struct Stats {
    double median = 0, p999 = 0, worst = 0;  // as ratios to the block period
    double shares[tolvanek::engine_part_count] = {};  // of the worst block
};

void set_config(jsfx::ProgramHost& h, int engine, Config c) {
    h.set_slider(5, true, engine);
    h.set_slider(1, true, -5);
    if (c != Config::tune) {
        h.set_slider(3, true, 1);
        h.set_slider(4, true, 50);
    }
    if (c == Config::octave_harmony) {
        h.set_slider(10, true, 1);
        h.set_slider(13, true, 4);
        h.set_slider(14, true, 7);
        h.set_slider(15, true, -5);
        h.set_slider(18, true, 60);
    }
}

Run run_once(const Case& c, const std::vector<float>& left_in, const std::vector<float>& right_in) {
    auto* p = new jsfx::vst3::Processor;
    p->initialize(nullptr);
    ProcessSetup setup{kRealtime, kSample32, c.block, c.rate};
    p->setupProcessing(setup);
    p->setActive(true);
    jsfx::ProgramHost& host = p->instance()->host;
    auto& program = static_cast<TOLVANEK_Program&>(host.program());
    set_config(host, (c.engine + 1) % 4, c.config);
    tolvanek::PartClock clock;
    program.part_clock = &clock;

    std::vector<float> in_l(static_cast<size_t>(c.block)), in_r(in_l), out_l(in_l), out_r(in_l);
    float* ins[2] = {in_l.data(), in_r.data()};
    float* outs[2] = {out_l.data(), out_r.data()};
    AudioBusBuffers in_bus{}, out_bus{};
    in_bus.numChannels = out_bus.numChannels = 2;
    in_bus.channelBuffers32 = ins;
    out_bus.channelBuffers32 = outs;
    ProcessContext context{};
    context.sampleRate = c.rate;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = c.block;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in_bus;
    data.outputs = &out_bus;
    data.processContext = &context;

    const size_t block = static_cast<size_t>(c.block);
    const size_t switch_block = static_cast<size_t>(lead_in * c.rate) / block;
    const size_t stop_block = switch_block + static_cast<size_t>(stop_at * c.rate) / block;
    const size_t play_block = switch_block + static_cast<size_t>(play_again * c.rate) / block;
    const size_t blocks = switch_block + static_cast<size_t>(measured * c.rate) / block;
    Run run;
    run.seconds.reserve(blocks - switch_block);
    run.parts.reserve(blocks - switch_block);
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t i = 0; i < block; ++i) {
            in_l[i] = left_in[b * block + i];
            in_r[i] = (c.stereo ? right_in : left_in)[b * block + i];
        }
        if (b == switch_block) host.set_slider(5, true, c.engine);
        if (b == play_block) std::this_thread::sleep_for(std::chrono::milliseconds(350));
        context.state = (b >= stop_block && b < play_block) ? 0u : static_cast<uint32>(ProcessContext::kPlaying);
        context.projectTimeSamples = static_cast<int64>(b * block);
        clock.start();
        const double t0 = thread_seconds();
        p->process(data);
        const double t1 = thread_seconds();
        clock.stop();
        if (b < switch_block) continue;
        run.seconds.push_back(t1 - t0);
        run.parts.emplace_back();
        std::copy(std::begin(clock.cycles), std::end(clock.cycles), run.parts.back().begin());
    }
    program.part_clock = nullptr;
    p->setActive(false);
    p->terminate();
    p->release();
    return run;
}

// Each block's least time over the runs; the figures of those times as ratios to the period.
Stats block_stats(const Case& c, const std::vector<Run>& runs_of_case) {
    const size_t blocks = runs_of_case.front().seconds.size();
    std::vector<double> least(blocks);
    size_t worst_block = 0, worst_run = 0;
    for (size_t b = 0; b < blocks; ++b) {
        size_t best = 0;
        for (size_t r = 1; r < runs_of_case.size(); ++r)
            if (runs_of_case[r].seconds[b] < runs_of_case[best].seconds[b]) best = r;
        least[b] = runs_of_case[best].seconds[b];
        if (least[b] > least[worst_block]) {
            worst_block = b;
            worst_run = best;
        }
    }
    const double period = static_cast<double>(c.block) / c.rate;
    Stats s;
    s.worst = least[worst_block] / period;
    std::sort(least.begin(), least.end());
    s.median = least[blocks / 2] / period;
    s.p999 = least[std::min(blocks - 1, static_cast<size_t>(0.999 * static_cast<double>(blocks)))] / period;
    const auto& parts = runs_of_case[worst_run].parts[worst_block];
    uint64_t total = 0;
    for (uint64_t v : parts) total += v;
    for (int i = 0; i < tolvanek::engine_part_count; ++i)
        s.shares[i] = total ? static_cast<double>(parts[i]) / static_cast<double>(total) : 0;
    return s;
}

// The aim of a row as a ratio to the period, 0 where none is set.
double aim(const Case& c) {
    const bool main_sizes = (c.rate == 48000 && c.block == 64) || (c.rate == 96000 && c.block == 128);
    const bool light = c.engine <= 1 && c.config != Config::octave_harmony;
    if (main_sizes) return !c.stereo || light ? 0.5 : 1.0;
    if (c.rate == 48000 && c.block == 32 && light) return 1.0;
    return 0;
}

// Runs a row's case three times, prints its figures, and answers whether the row meets its aim.
bool print_row(const Case& c, const std::vector<float>& left, const std::vector<float>& right) {
    std::vector<Run> case_runs;
    for (int r = 0; r < runs; ++r) case_runs.push_back(run_once(c, left, right));
    const Stats best = block_stats(c, case_runs);
    const double limit = aim(c);
    const bool met = limit == 0 || best.worst <= limit;
    std::printf("| %g | %d | %s | %s | %s | %.3f | %.3f | %.3f | %s |", c.rate / 1000, c.block, engine_names[c.engine],
                config_names[static_cast<int>(c.config)], c.stereo ? "stereo" : "mono", best.median, best.p999,
                best.worst,
                limit == 0 ? "-"
                : met      ? (limit == 0.5 ? "<= 1/2 met" : "<= 1 met")
                           : (limit == 0.5 ? "<= 1/2 MISSED" : "<= 1 MISSED"));
    for (double share : best.shares) std::printf(" %.0f%% |", 100 * share);
    std::printf("\n");
    std::fflush(stdout);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvanek-bench-blocks-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("JSFX_GMEM_DIR", folder.c_str(), 1);
    setenv("QUORVEL_PRESETS_DIR", folder.c_str(), 1);
    const double only_rate = argc > 1 ? std::atof(argv[1]) : 0;
    const int only_block = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::string only_engine = argc > 3 ? argv[3] : "";

    std::printf("Engine blocks through Processor::process; ratios to the block period, each block the least of %d "
                "runs;\n",
                runs);
    std::printf("parts: share of the worst block (path = everything not named)\n");
    std::printf("| rate | block | engine | config | source | median | p99.9 | worst | aim |");
    for (const char* name : part_names) std::printf(" %s |", name);
    std::printf("\n|---|---|---|---|---|---|---|---|---|");
    for (int i = 0; i < tolvanek::engine_part_count; ++i) std::printf("---|");
    std::printf("\n");
    int missed = 0;
    for (double rate : {48000.0, 96000.0}) {
        if (only_rate > 0 && rate != only_rate) continue;
        const size_t frames = static_cast<size_t>((lead_in + measured + 0.1) * rate);
        const std::vector<float> left = phrase(rate, frames, 1.0, 0), right = phrase(rate, frames, 1.0007, 0.05);
        for (int32 block : {32, 64, 128}) {
            if (only_block > 0 && block != only_block) continue;
            for (int engine = 0; engine < 4; ++engine) {
                if (!only_engine.empty() && only_engine != engine_names[engine]) continue;
                for (Config config : {Config::tune, Config::octave, Config::octave_harmony})
                    for (bool stereo : {false, true})
                        if (!print_row({rate, block, engine, config, stereo}, left, right)) ++missed;
            }
        }
    }
    std::printf("%d rows miss their aim\n", missed);
    std::filesystem::remove_all(folder);
    return 0;
}
