// Cost of the pitch engines against Rubber Band's real-time stretcher on the same 30-second stereo
// guitar-like phrase, 512-sample blocks: CPU seconds per audio second, the worst block, and our cost
// over Rubber Band's (R3 and R2 engines, pitch -5) per configuration; each figure the least of three
// runs.
//
// Rubber Band is a yardstick only: it is linked into this program and nowhere else.
#include <rubberband/RubberBandStretcher.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "hosting/offline_host.h"

namespace {

// Measures CPU time for our engine and for Rubber Band on identical input, then prints a table of
// ratios. main builds one phrase per sample rate and hands it to run_tolvanek or run_rubberband,
// which both cut it into blocks and return a Cost. The Rubber Band figures are taken first,
// because each table row divides by them. An argument on the command line takes a shorter path:
// one run per matching configuration and no reference.
constexpr int32_t block = 512;
constexpr double seconds = 30;
constexpr double pitch = -5;
constexpr double pi = 3.141592653589793;

double cpu_now() {
    // This clock adds up the CPU time of all threads in the process, so waiting costs nothing but
    // work on a helper thread would count.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Plucked notes with decaying harmonics and a little detune between the channels, a new note every
// 0.4 s over a two-octave range.
std::vector<double> phrase(double rate, int channel) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<double> s(frames);
    // MIDI note numbers: 69 is 440 Hz, so 40 gives about 82.4 Hz and 64 about 329.6 Hz.
    const int notes[] = {40, 43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 57, 52, 47, 45, 43};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Truncation picks the note: t = 1.0 gives note 2, 0.2 s after its start. The 16 notes
        // repeat every 6.4 s.
        const size_t which = static_cast<size_t>(t / 0.4);
        const double since = t - 0.4 * static_cast<double>(which);
        // The second channel is about 1.2 cents sharp, so it is not a copy of the first.
        const double f = 440 * std::pow(2.0, (notes[which % 16] - 69) / 12.0) * (channel ? 1.0007 : 1.0);
        double v = 0;
        for (int h = 1; h <= 10; ++h)
            v += std::exp(-since * (2.0 + 0.8 * h)) / h * std::sin(2 * pi * f * h * since);
        // The 2 ms ramp softens each attack; at 48 kHz it spans 96 samples.
        s[i] = 0.25 * std::min(since / 0.002, 1.0) * v;
    }
    return s;
}

struct Cost {
    double cpu_per_second = 0;  // CPU seconds per second of audio
    double worst_block = 0;     // seconds of CPU in the dearest block
};

// The least of `runs` measurements of both figures: other work on the machine only ever adds time.
template <typename Run>
Cost least_of(int runs, Run run) {
    // The two minima are kept separately, so the returned pair may combine figures from different
    // runs.
    Cost best = run();
    for (int i = 1; i < runs; ++i) {
        const Cost c = run();
        best.cpu_per_second = std::min(best.cpu_per_second, c.cpu_per_second);
        best.worst_block = std::min(best.worst_block, c.worst_block);
    }
    return best;
}
constexpr int runs = 3;

struct Phrase {
    double rate;
    std::vector<double> left, right;
    explicit Phrase(double r) : rate(r), left(phrase(r, 0)), right(phrase(r, 1)) {}
};

Cost run_tolvanek(const Phrase& in, std::initializer_list<std::pair<int, double>> sliders) {
    // A new host for each run, built before the clock starts: no engine state carries over and
    // construction is not counted.
    tolvanek::OfflineHost host(in.rate, block);
    for (const auto& [number, value] : sliders) host.set_slider(number, value);
    std::vector<double> l(block), r(block);
    Cost cost;
    const double start = cpu_now();
    double sink = 0;
    // Only whole blocks are fed. At 48 kHz, 1,440,000 samples make 2812 blocks and the last 256
    // samples are left out; at 96 kHz the division is exact.
    for (size_t at = 0; at + block <= in.left.size(); at += block) {
        std::copy_n(in.left.begin() + static_cast<std::ptrdiff_t>(at), block, l.begin());
        std::copy_n(in.right.begin() + static_cast<std::ptrdiff_t>(at), block, r.begin());
        const double t0 = cpu_now();
        // Processing is in place, so l and r hold output afterwards and must be refilled before
        // the next block.
        host.process(l.data(), r.data(), l.data(), r.data(), block);
        cost.worst_block = std::max(cost.worst_block, cpu_now() - t0);
        // Using the output keeps it observable, and a NaN in a sampled value persists in the sum
        // until the check after the loop.
        sink += l[0] + r[block - 1];
    }
    cost.cpu_per_second = (cpu_now() - start) / seconds;
    if (!std::isfinite(sink)) std::printf("non-finite output!\n");
    return cost;
}

Cost run_rubberband(const Phrase& in, RubberBand::RubberBandStretcher::Options engine) {
    using RubberBand::RubberBandStretcher;
    // Time ratio 1.0 keeps the duration; the pitch scale for -5 semitones is 2^(-5/12), about
    // 0.749. Without threading, all the work happens inside the timed calls.
    RubberBandStretcher stretcher(
        static_cast<size_t>(in.rate), 2,
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever | engine, 1.0,
        std::pow(2.0, pitch / 12));
    stretcher.setMaxProcessSize(block);
    std::vector<float> l(block), r(block), ol(4 * block), orr(4 * block);
    float* inputs[2] = {l.data(), r.data()};
    float* outputs[2] = {ol.data(), orr.data()};
    Cost cost;
    const double start = cpu_now();
    double sink = 0;
    for (size_t at = 0; at + block <= in.left.size(); at += block) {
        // Conversion to float stays outside the per-block timer but does count in the total, as
        // the copies do in run_tolvanek.
        for (int32_t i = 0; i < block; ++i) {
            l[static_cast<size_t>(i)] = static_cast<float>(in.left[at + static_cast<size_t>(i)]);
            r[static_cast<size_t>(i)] = static_cast<float>(in.right[at + static_cast<size_t>(i)]);
        }
        const double t0 = cpu_now();
        stretcher.process(inputs, block, false);
        // The output of one process call need not match the block length, so everything available
        // is drained, up to 2048 samples at a time, within the block's timing.
        while (stretcher.available() > 0) {
            const size_t got = stretcher.retrieve(
                outputs, std::min<size_t>(static_cast<size_t>(stretcher.available()), 4 * block));
            if (got > 0) sink += ol[0];
            // Without this exit, a retrieve that delivers nothing while samples are reported
            // available would loop forever.
            if (got == 0) break;
        }
        cost.worst_block = std::max(cost.worst_block, cpu_now() - t0);
    }
    cost.cpu_per_second = (cpu_now() - start) / seconds;
    if (!std::isfinite(sink)) std::printf("non-finite Rubber Band output!\n");
    return cost;
}

struct Config {
    const char* name;
    double rate;
    // An initializer_list does not own its pairs. They live as long as the static configs array; a
    // Config that outlives the object it was copied from would be left dangling.
    std::initializer_list<std::pair<int, double>> sliders;
};

// Slider 5 selects the engine and slider 1 the pitch. Slider 3 at 1 turns the octave on, and
// slider 4 at 50 gives a = 1 in set_pitch_and_octave, so wet and dry gain are both 1. Sliders 13
// to 15 set the harmony voices, which need slider 10 on.
const Config configs[] = {
    {"LD Tune -5", 48000, {{5, 0}, {1, pitch}}},
    {"LD Oct", 48000, {{5, 0}, {1, pitch}, {3, 1}, {4, 50}}},
    {"PG Tune -5", 48000, {{5, 2}, {1, pitch}}},
    {"PG Oct + 3 voices",
     48000,
     {{5, 2}, {1, pitch}, {3, 1}, {4, 50}, {10, 1}, {13, 4}, {14, 7}, {15, -5}, {18, 50}}},
    {"Studio Tune -5", 48000, {{5, 3}, {1, pitch}}},
    {"Studio Oct + 3 voices",
     48000,
     {{5, 3}, {1, pitch}, {3, 1}, {4, 50}, {10, 1}, {13, 4}, {14, 7}, {15, -5}, {18, 50}}},
    {"LD Tune -5 at 96 kHz", 96000, {{5, 0}, {1, pitch}}},
};

}  // namespace

// With an argument, runs only the configurations whose name contains it, without Rubber Band (for
// profiling one configuration).
int main(int argc, char** argv) {
    using RubberBand::RubberBandStretcher;
    const Phrase at48(48000), at96(96000);
    if (argc > 1) {
        for (const Config& c : configs)
            if (std::strstr(c.name, argv[1])) {
                // The host runs at the phrase's own rate; c.rate only chooses between the two
                // phrases, so a third rate would need its own Phrase.
                const Cost ours = run_tolvanek(c.rate > 64000 ? at96 : at48, c.sliders);
                std::printf("%s: %.4f CPU s per audio s, worst block %.3f ms\n", c.name, ours.cpu_per_second,
                            1e3 * ours.worst_block);
            }
        return 0;
    }
    // The finer engine is R3 and the faster one R2. Each is measured once per rate and reused for
    // every row.
    const Cost r3_48 =
        least_of(runs, [&] { return run_rubberband(at48, RubberBandStretcher::OptionEngineFiner); });
    const Cost r2_48 =
        least_of(runs, [&] { return run_rubberband(at48, RubberBandStretcher::OptionEngineFaster); });
    const Cost r3_96 =
        least_of(runs, [&] { return run_rubberband(at96, RubberBandStretcher::OptionEngineFiner); });
    const Cost r2_96 =
        least_of(runs, [&] { return run_rubberband(at96, RubberBandStretcher::OptionEngineFaster); });

    std::printf("Pitch engines, 30 s stereo phrase, %d-sample blocks, pitch %g\n", block, pitch);
    std::printf("Rubber Band R3: %.4f CPU s/s at 48 kHz, %.4f at 96 kHz; R2: %.4f, %.4f\n",
                r3_48.cpu_per_second, r3_96.cpu_per_second, r2_48.cpu_per_second, r2_96.cpu_per_second);
    std::printf(
        "| configuration | CPU s per audio s | worst block (ms) | worst / quarter period | ours / R3 | ours "
        "/ R2 |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Config& c : configs) {
        const bool high = c.rate > 64000;
        const Cost ours = least_of(runs, [&] { return run_tolvanek(high ? at96 : at48, c.sliders); });
        // A quarter of the time a block lasts: 0.25 * 512 / 48000 is about 2.67 ms, and half that
        // at 96 kHz. A ratio above 1 means the dearest block took longer than this.
        const double quarter_period = 0.25 * block / c.rate;
        std::printf("| %s | %.4f | %.3f | %.2f | %.2f | %.2f |\n", c.name, ours.cpu_per_second,
                    1e3 * ours.worst_block, ours.worst_block / quarter_period,
                    ours.cpu_per_second / (high ? r3_96 : r3_48).cpu_per_second,
                    ours.cpu_per_second / (high ? r2_96 : r2_48).cpu_per_second);
    }
    std::printf("Rubber Band worst blocks: R3 %.3f ms, R2 %.3f ms at 48 kHz\n", 1e3 * r3_48.worst_block,
                1e3 * r2_48.worst_block);
    return 0;
}
