// The draw section beside the audio thread, as the editor runs it: the pedal's controls are played
// with the pointer (knob drags, switch and footswitch clicks, the back cover and its HARMONY switch)
// while another thread runs blocks of the same program and a third reads the sliders as the
// controller does. Meant for ThreadSanitizer (`make tsan`), where any race fails the run; in the plain
// build it checks that the played values are what the sliders hold afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "runtime/block_runner.h"
#include "tests/interface/frame_driver.h"

namespace {

using tolvanek_test::FrameDriver;

TEST(DrawSectionThreads, ControlsPlayedWhileTheAudioThreadRuns) {
    FrameDriver t;
    t.p.back_img = 1;  // the back cover's sheets count as loaded
    t.frame();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        constexpr int32_t block = 64;
        std::vector<double> left(block), right(block);
        double* channels[2] = {left.data(), right.data()};
        double phase = 0;
        while (!stop.load()) {
            for (int32_t i = 0; i < block; ++i) {
                left[i] = right[i] = 0.2 * std::sin(phase);
                phase += 0.05;
            }
            jsfx::run_program_block(t.host, channels, 2, channels, 2, block, nullptr, nullptr);
            blocks.fetch_add(1);
        }
    });
    std::thread controller([&] {
        double sum = 0;
        while (!stop.load())
            for (int n = 1; n <= 18; ++n) sum += jsfx::script::load_shared(t.p.slider_var(n));
        EXPECT_FALSE(std::isnan(sum));
    });

    // Presses at one place come a second apart, so none is taken for a double click.
    auto pause = [&t] {
        for (int i = 0; i < 60; ++i) t.frame();
    };
    std::vector<double> harmony;
    for (int round = 0; round < 4; ++round) {
        t.drag(254.5, 311, 304.5, 311, 6);  // PITCH
        t.drag(254.5, 481, 284.5, 481, 4);  // OCTAVE
        t.drag(156, 609, 186, 609, 4);      // LOW CUT
        t.click(159.5, 483.5);              // TUNE / OCT
        t.click(255.5, 618);                // the footswitch
        t.click(354.5, 483.5);              // PLAY / MIX: the engine
        t.click(300, 397);                  // STEP / FREE
        pause();
        t.click(370, 660);                  // the back cover open,
        pause();
        t.click(240, 400);                  // HARMONY on or off,
        harmony.push_back(t.slider(10));
        pause();
        t.click(370, 660);                  // and closed again
        pause();
    }
    while (blocks.load() < 20) std::this_thread::yield();
    stop = true;
    audio.join();
    controller.join();

    EXPECT_GT(t.slider(1), 0) << "the PITCH drags reached the slider";
    EXPECT_GT(t.slider(7), 20) << "the LOW CUT drags reached the slider";
    EXPECT_EQ(t.slider(3), 0) << "four TUNE / OCT clicks leave Tune";
    EXPECT_EQ(t.slider(6), 1) << "four footswitch presses leave it on";
    EXPECT_EQ(t.slider(5), 0) << "four PLAY / MIX presses leave LD";
    EXPECT_EQ(harmony, (std::vector<double>{1, 0, 1, 0})) << "each HARMONY press flips it";
}

}  // namespace
