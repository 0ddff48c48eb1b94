// Slot access and the store filter in a tight loop, against raw array access; prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "runtime/slots.h"
#include "tests/support/empty_program.h"

namespace {

class BenchProgram : public jsfx::test_support::EmptyProgram {
public:
    BenchProgram() : EmptyProgram(1 << 16) {}
};

constexpr int ring = 4096;

void BM_RawArray(benchmark::State& state) {
    BenchProgram p;
    double* raw = p.memory;
    double pos = 0, acc = 0;
    for (auto _ : state) {
        for (int i = 0; i < ring; ++i) {
            const int s = static_cast<int>(pos) & (ring - 1);
            raw[s] = raw[s] * 0.5 + acc;
            acc = raw[(s + 7) & (ring - 1)];
            pos += 1;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * ring);
}

// The same loop through the generated-code conventions, optionally with the store filter on each store.
template <bool filtered>
void BM_Slots(benchmark::State& state) {
    BenchProgram p;
    double pos = 0, acc = 0;
    for (auto _ : state) {
        for (int i = 0; i < ring; ++i) {
            const double s = jsfx::script::iand(pos, ring - 1);
            const double v = jsfx::script::mem(p, s) * 0.5 + acc;
            jsfx::script::mem(p, s) = filtered ? jsfx::script::store(v) : v;
            acc = jsfx::script::mem(p, jsfx::script::iand(s + 7, ring - 1));
            pos += 1;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * ring);
}

BENCHMARK(BM_RawArray);
BENCHMARK(BM_Slots<false>)->Name("BM_SlotAccess");
BENCHMARK(BM_Slots<true>)->Name("BM_SlotAccessStoreFilter");

// Console output plus, at the end, each benchmark's time relative to the raw array loop.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double raw = times_["BM_RawArray"];
        if (raw <= 0) return;
        for (const auto& [name, t] : times_)
            if (name != "BM_RawArray") std::printf("%s / BM_RawArray = %.2f\n", name.c_str(), t / raw);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
