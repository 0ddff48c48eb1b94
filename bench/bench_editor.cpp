// The editor's cost on the UI thread in an X server of its own (Xvfb): one second of frame ticks at
// 60 fps with TOLVANEK's draw section (its photographic plate and sprites) and nothing changing, at zoom
// 1 and 2, and one second of a frame that changes every row at 460 x 690 and at zoom 2, through MIT-SHM
// and through plain PutImage. Reported per simulated second: UI-thread CPU (% of one core), bytes sent
// to the X server, and for the idle editor the draw-section runs (the idle rule lets one tick in six
// draw) and the UI-thread time of each. Target: an idle editor below 1 % of one core.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>

#include "platform/window/window.h"
#include "tests/vst3/view_fixture.h"
#include "tests/x11/x11_host.h"
#include "vst3/editor.h"
#include "vst3/plugin_record.h"
#include "vst3/view.h"

namespace {

using namespace x11_test;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// An Xvfb, a host window and an open editor of `record`'s program.
struct Rig {
    explicit Rig(const jsfx::vst3::PluginRecord& record, double zoom) {
        if (!Xvfb::installed()) return;
        xvfb = std::make_unique<Xvfb>();
        if (xvfb->display.empty()) return;
        setenv("DISPLAY", xvfb->display.c_str(), 1);
        host = std::make_unique<Display>(1280, 1024);
        prefs = std::make_unique<view_test::PreferenceFolder>();
        pair = std::make_unique<ctl_test::Pair>(record);
        pair->controller->set_zoom(zoom);
        editor = static_cast<jsfx::vst3::Editor*>(pair->controller->createView("editor"));
        editor->setFrame(&frame);
        if (editor->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(host->parent)),
                             Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultTrue)
            return;
        ready = true;
    }
    ~Rig() {
        if (editor) {
            editor->removed();
            editor->release();
        }
        pair.reset();
        host.reset();
        xvfb.reset();
    }
    // One second of frame ticks, as the host's loop would deliver them; answers the UI-thread CPU time.
    double one_second() {
        const double t0 = thread_cpu_seconds();
        for (int i = 0; i < 60; ++i) editor->onTimer(nullptr);
        host->sync();
        return thread_cpu_seconds() - t0;
    }

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Display> host;
    std::unique_ptr<view_test::PreferenceFolder> prefs;
    std::unique_ptr<ctl_test::Pair> pair;
    Frame frame;
    jsfx::vst3::Editor* editor = nullptr;
    bool ready = false;
};

void report(benchmark::State& state, double cpu, uint64_t bytes, int seconds) {
    state.counters["cpu_%_core"] = 100.0 * cpu / seconds;
    state.counters["x11_bytes_per_s"] = static_cast<double>(bytes) / seconds;
}

// arg: zoom.
void BM_EditorIdleSecond(benchmark::State& state) {
    Rig rig(jsfx::vst3::plugin_record(), static_cast<double>(state.range(0)));
    if (!rig.ready) {
        state.SkipWithError("no Xvfb");
        return;
    }
    for (int i = 0; i < 3; ++i) rig.one_second();  // first frames and the settle into idle
    double cpu = 0;
    uint64_t bytes = 0;
    int seconds = 0;
    const int runs0 = rig.editor->view()->draw_runs();
    for (auto _ : state) {
        const uint64_t b0 = jsfx::platform::x11_traffic().bytes;
        cpu += rig.one_second();
        bytes += jsfx::platform::x11_traffic().bytes - b0;
        ++seconds;
    }
    report(state, cpu, bytes, seconds);
    const int runs = rig.editor->view()->draw_runs() - runs0;
    state.counters["draw_runs_per_s"] = static_cast<double>(runs) / seconds;
    if (runs > 0) state.counters["ms_per_draw_run"] = 1000.0 * cpu / runs;
    state.SetLabel(std::to_string(rig.pair->shared().gfx.framebuffer_width()) + " x " +
                   std::to_string(rig.pair->shared().gfx.framebuffer_height()));
}
BENCHMARK(BM_EditorIdleSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

// A frame whose every row changes at every tick; args: zoom, MIT-SHM on (1) or off (0).
void BM_EditorChangingSecond(benchmark::State& state) {
    if (state.range(1) == 0)
        setenv("TOLVANEK_NO_SHM", "1", 1);
    else
        unsetenv("TOLVANEK_NO_SHM");
    Rig rig(view_test::script_record(), static_cast<double>(state.range(0)));
    if (!rig.ready) {
        state.SkipWithError("no Xvfb");
        return;
    }
    auto& program = static_cast<view_test::ScriptProgram&>(rig.pair->program());
    program.draw = [](view_test::ScriptProgram& s) {
        jsfx::GfxContext& g = *s.gfx;
        g.framebuffer_touched = true;
        const uint32_t v = 0xFF000000u | static_cast<uint32_t>(s.runs * 2654435761u >> 8);
        const int h = g.framebuffer_height(), w = g.framebuffer_width(), span = g.framebuffer_row_span();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.framebuffer_bits()[y * span + x] = v + static_cast<uint32_t>(x);
    };
    rig.one_second();
    double cpu = 0;
    uint64_t bytes = 0;
    int seconds = 0;
    for (auto _ : state) {
        const uint64_t b0 = jsfx::platform::x11_traffic().bytes;
        cpu += rig.one_second();
        bytes += jsfx::platform::x11_traffic().bytes - b0;
        ++seconds;
    }
    report(state, cpu, bytes, seconds);
    state.SetLabel(std::string(state.range(1) ? "MIT-SHM" : "PutImage") + ", " +
                   std::to_string(rig.pair->shared().gfx.framebuffer_width()) + " x " +
                   std::to_string(rig.pair->shared().gfx.framebuffer_height()));
    unsetenv("TOLVANEK_NO_SHM");
}
BENCHMARK(BM_EditorChangingSecond)->Args({1, 1})->Args({2, 1})->Args({1, 0})->Args({2, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
