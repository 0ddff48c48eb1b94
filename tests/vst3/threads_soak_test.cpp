// The real program under every thread a host uses at once: an audio thread automating every parameter
// while the main thread runs the controller's timer, getters and setters, state saves and loads with 98
// user presets, edit gestures with undo and redo, and activation changes; the controller's own timer
// thread runs beside them. Meant for ThreadSanitizer (`make tsan`), where any race fails the run; in
// the plain build it checks that nothing crashes, hangs or loses the last automated value.
// TOLVANEK_SOAK_SECONDS sets the length (default 2).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/vst3/soak_fixture.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

double soak_seconds() {
    const char* v = std::getenv("TOLVANEK_SOAK_SECONDS");
    const double s = v ? std::atof(v) : 2.0;
    return s > 0.0 ? s : 2.0;
}

TEST(ThreadsSoak, AudioAutomationBesideEveryMainThreadOperation) {
    soak::Instance inst;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        soak::AudioBlock block;
        while (!stop.load()) {
            vst3_test::Changes changes;
            for (ParamID id = 1; id <= 18; ++id) {
                if (id == 5 && rng() % 50 != 0) continue;  // engine switches now and then, not every block
                changes.queues.emplace_back(id, std::vector<std::pair<int32, double>>{{static_cast<int32>(rng() % 64), unit(rng)}});
            }
            if (rng() % 20 == 0) changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{0, unit(rng)}});
            ProcessData data = block.next(&changes);
            inst.p->process(data);
            blocks.fetch_add(1);
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(soak_seconds());
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++round;
        inst.c->onTimer(nullptr);
        for (ParamID id = 1; id <= 18; ++id) {
            inst.c->getParamNormalized(id);
            inst.c->setParamNormalized(id, unit(rng));
        }
        inst.c->getParamNormalized(1000);
        const std::string saved = inst.get_state();
        if (round % 3 == 0) inst.set_state(inst.chunk98);  // a preset recall with the whole bank
        if (round % 3 == 1) inst.set_state(saved);
        inst.gesture(unit(rng) * 10.0 - 5.0);
        inst.undo_redo();
        if (round % 10 == 0) {
            inst.p->setActive(false);
            inst.p->setActive(true);
        }
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(round, 0);

    // After all that, a host value still reaches the program and the saved state.
    ASSERT_EQ(inst.c->setParamNormalized(3, 1.0), kResultOk);
    const std::string last = inst.get_state();
    EXPECT_EQ(inst.shared().host.program().slider_var(3), inst.c->find_param_desc(3)->slider->maximum);
    EXPECT_FALSE(last.empty());
}

}  // namespace
