// Full synchronisation of the user bank with 98 presets on disk: what a state read (setState, undo)
// costs while the audio thread waits for the instance lock.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/bank_folders.h"
#include "tests/effect/preset_fixture.h"

namespace {

// Saves 98 named presets through `writer`: a full bank and folder.
void fill_bank(tolvanek_test::PresetInstance& writer) {
    writer.p.poll_user_bank();
    for (int s = 0; s < 98; ++s) {
        writer.slider(1) = s / 10.0;
        writer.p.store_snapshot(2 + s);
        *writer.p.write_string(0) = "Preset " + std::to_string(s);
        writer.p.set_user_preset_name(s, 0);
        writer.p.save_user_slot(s);
    }
}

void BM_FullSyncOf98Presets(benchmark::State& state) {
    tolvanek_test::BankFolders folders;
    tolvanek_test::PresetInstance writer;
    fill_bank(writer);
    tolvanek_test::PresetInstance reader;
    reader.p.poll_user_bank();
    for (auto _ : state) {
        reader.p.sync_user_bank();
        benchmark::DoNotOptimize(reader.p.ub_seen_rev);
    }
}
BENCHMARK(BM_FullSyncOf98Presets)->Unit(benchmark::kMillisecond);

// The state read itself: 98 user rows in the stream, merged into a bank that already holds them.
void BM_StateReadWith98Presets(benchmark::State& state) {
    tolvanek_test::BankFolders folders;
    tolvanek_test::PresetInstance writer;
    fill_bank(writer);
    const std::string saved = writer.host.save_state();
    tolvanek_test::PresetInstance reader;
    for (auto _ : state) reader.host.load_state(saved);
}
BENCHMARK(BM_StateReadWith98Presets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
