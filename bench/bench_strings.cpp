// Costs of the string and audio-file built-ins that a draw or init section may call often: sprintf of a
// typical display line, a wildcard match with backtracking, and resampling one second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "runtime/audio_file.h"
#include "runtime/resampler.h"
#include "runtime/strings.h"
#include "runtime/wildcard.h"
#include "tests/runtime/builtin_test_program.h"

namespace {

using BenchProgram = testing_support::TestProgram;

void BM_SprintfDisplayLine(benchmark::State& state) {
    BenchProgram p;
    *p.write_string(2) = "%+3d st  %6.2f Hz  %s";
    *p.write_string(3) = "Studio";
    double dest = 1, format = 2, semitones = -7, hertz = 329.627, name = 3;
    double* args[] = {&dest, &format, &semitones, &hertz, &name};
    for (auto _ : state) benchmark::DoNotOptimize(jsfx::builtins::sprintf(p, 5, args));
}
BENCHMARK(BM_SprintfDisplayLine);

void BM_WildcardBacktracking(benchmark::State& state) {
    const std::string text = std::string(200, 'a') + ".qvpreset";
    for (auto _ : state) benchmark::DoNotOptimize(jsfx::wildcard_match("*a*a*b*.qvpreset", text, true));
}
BENCHMARK(BM_WildcardBacktracking);

void BM_ResampleOneSecondStereo(benchmark::State& state) {
    jsfx::AudioFile source;
    source.channels = 2;
    source.sample_rate = 44100;
    for (int i = 0; i < 44100; ++i) {
        const double v = std::sin(2 * std::numbers::pi * 440.0 * i / 44100.0);
        source.samples.push_back(v);
        source.samples.push_back(-v);
    }
    for (auto _ : state) {
        jsfx::AudioFile f = source;
        benchmark::DoNotOptimize(jsfx::resample_audio_file(f, 48000));
    }
}
BENCHMARK(BM_ResampleOneSecondStereo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
