// The draw section as a whole: it runs headless, frame after frame, at any window size.
#include <gtest/gtest.h>

#include "tests/interface/frame_driver.h"

namespace {

using tolvanek_test::FrameDriver;

TEST(DrawSection, RunsFramesAtEverySizeWithoutTouchingTheSliders) {
    for (auto [w, h] : {std::pair{460, 690}, {512, 768}, {1024, 1536}, {100, 100}}) {
        FrameDriver d(w, h);
        const double pitch = d.slider(1);
        for (int i = 0; i < 5; ++i) d.frame();
        EXPECT_EQ(d.gfx.framebuffer_width(), w);
        EXPECT_EQ(d.gfx.framebuffer_height(), h);
        EXPECT_EQ(d.slider(1), pitch);
    }
}

}  // namespace
