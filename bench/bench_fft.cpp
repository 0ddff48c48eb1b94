// Real forward + inverse transforms of our FFT kit beside FFTW at the sizes the pitch engines use, and
// the ratio ours / FFTW per size. FFTW is linked into this benchmark only, never into the plug-in.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/fft/fft.h"

namespace {

namespace fft = jsfx::platform::fft;

// Times a forward and an inverse transform, followed by a rescale, for the project's FFT kit, its
// reference form and FFTW, all starting from the same pseudo-random signal. The fixed seed makes
// that signal identical in every run, with values from -0.5 up to but not including 0.5. The
// benchmarks are registered through configure, whose "min" statistic RatioReporter collects as
// results arrive and turns into ratios at the end. The names of the real benchmarks, their sizes
// and the name "min" therefore have to agree between the registrations and the reporter.
std::vector<double> test_signal(std::size_t n) {
    std::vector<double> v(n);
    uint32_t state = 12345;
    for (double& x : v) {
        state = state * 1664525u + 1013904223u;
        x = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    }
    return v;
}

// Transforms in place, so each pass starts from the previous pass's result rather than from a
// fresh copy, and no copying is timed.
void ours_real(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> data = test_signal(static_cast<std::size_t>(n));
    const double scale = 1.0 / n;
    for (auto _ : state) {
        fft::real_transform(data.data(), n, false);
        fft::real_transform(data.data(), n, true);
        for (double& x : data) x *= scale;  // keeps the values bounded, as FFTW's loop below does
        benchmark::DoNotOptimize(data.data());
    }
    state.SetLabel(fft::kernel_name());
}

// Runs the same loop as ours_real, rescale included, so the two times can be compared directly.
void reference_real(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> data = test_signal(static_cast<std::size_t>(n));
    const double scale = 1.0 / n;
    for (auto _ : state) {
        fft::reference::real_transform(data.data(), n, false);
        fft::reference::real_transform(data.data(), n, true);
        for (double& x : data) x *= scale;
        benchmark::DoNotOptimize(data.data());
    }
}

void fftw_real(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double* data = fftw_alloc_real(static_cast<std::size_t>(n));
    // A real transform of n points has n / 2 + 1 distinct complex bins, 1025 for 2048 points.
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    // FFTW_MEASURE tries out transforms on these arrays and overwrites them, so both plans are
    // made before the signal is copied in. Planning also stays outside the timed loop.
    fftw_plan forward = fftw_plan_dft_r2c_1d(n, data, spectrum, FFTW_MEASURE);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(n, spectrum, data, FFTW_MEASURE);
    const std::vector<double> signal = test_signal(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i] = signal[static_cast<std::size_t>(i)];
    const double scale = 1.0 / n;
    for (auto _ : state) {
        fftw_execute(forward);
        // The complex-to-real transform may destroy its input, which does no harm here because the
        // next forward pass rewrites the spectrum.
        fftw_execute(inverse);
        // FFTW leaves both directions unscaled, so a pair multiplies the data by n. At 2048 points
        // that is 2^11 per pass, which would overflow a double within about a hundred passes.
        for (int i = 0; i < n; ++i) data[i] *= scale;
        benchmark::DoNotOptimize(data);
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(spectrum);
    fftw_free(data);
}

void ours_complex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The n complex points are held as 2n doubles, real and imaginary parts alternating.
    std::vector<double> data = test_signal(2 * static_cast<std::size_t>(n));
    const double scale = 1.0 / n;
    for (auto _ : state) {
        fft::complex_transform(data.data(), n, false);
        fft::complex_transform(data.data(), n, true);
        for (double& x : data) x *= scale;
        benchmark::DoNotOptimize(data.data());
    }
}

void fftw_complex_bench(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fftw_complex* data = fftw_alloc_complex(static_cast<std::size_t>(n));
    // Passing the same array twice plans an in-place transform, matching the in-place calls in
    // ours_complex. As above, the signal goes in only after planning.
    fftw_plan forward = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan inverse = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<double> signal = test_signal(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        data[i][0] = signal[2 * static_cast<std::size_t>(i)];
        data[i][1] = signal[2 * static_cast<std::size_t>(i) + 1];
    }
    const double scale = 1.0 / n;
    for (auto _ : state) {
        fftw_execute(forward);
        fftw_execute(inverse);
        for (int i = 0; i < n; ++i) {
            data[i][0] *= scale;
            data[i][1] *= scale;
        }
        benchmark::DoNotOptimize(data);
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(data);
}

// Each is repeated and judged by its fastest repetition, which other load on the machine disturbs least.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// ReportAggregatesOnly keeps the seven single repetitions out of the report. The statistic's name
// is what ReportRuns filters on; renaming it here alone would leave the ratio table empty.
void configure(benchmark::internal::Benchmark* b) {
    b->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("min", fastest);
}

BENCHMARK(ours_real)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384)->Apply(configure);
BENCHMARK(fftw_real)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384)->Apply(configure);
BENCHMARK(reference_real)->Arg(8192)->Apply(configure);
BENCHMARK(ours_complex)->Arg(4096)->Arg(32768)->Apply(configure);
BENCHMARK(fftw_complex_bench)->Arg(4096)->Arg(32768)->Apply(configure);

// Console output as usual, plus the ratio ours / FFTW (fastest repetitions) for every size both ran at.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min") continue;
            // The key is built from function and argument only, such as "ours_real/2048", without
            // the repetition suffix of the full benchmark name. Finalize looks it up in the same
            // form.
            times_[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nReal forward + inverse, ours / FFTW (FFTW_MEASURE); kernel: %s\n", fft::kernel_name());
        for (const char* size : {"2048", "4096", "8192", "16384"}) {
            const auto ours = times_.find(std::string("ours_real/") + size);
            const auto theirs = times_.find(std::string("fftw_real/") + size);
            // A size is skipped when either side has no time, for instance because a filter on the
            // command line left it out; the last test also keeps the division from a zero time.
            if (ours == times_.end() || theirs == times_.end() || theirs->second <= 0) continue;
            // Below 1 the project's kit is the faster one; 1.20x means it takes 20 % longer than
            // FFTW.
            std::printf("  %6s points: %.2fx\n", size, ours->second / theirs->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Called ahead of all benchmarks, so its cost falls into none of the timings.
    fft::prepare();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; whatever remains is reported and ends the
    // program with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
