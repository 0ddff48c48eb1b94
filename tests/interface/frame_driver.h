// Runs TOLVANEK's draw section headless the way the editor's view does: before each frame the pointer,
// buttons, modifiers and wheel are set, the frame is started, the section runs, the anti-aliased shapes
// are flushed. The clock behind time_precise() is the driver's own, so double clicks are scripted.
//
// The window defaults to 512 x 768 pixels, where layout units and pixels coincide (`sc` 1, no offset).
// Shared memory and presets live in temporary folders for the driver's lifetime.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/draw_cache_ops.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/program_host.h"
#include "tests/support/bank_folders.h"

namespace tolvanek_test {

struct FrameDriver {
    static constexpr int mouse_left = 1;
    static constexpr int mouse_control = 4;
    static constexpr int mouse_shift = 8;

    BankFolders folders;
    jsfx::ProgramHost host{std::make_unique<TOLVANEK_Program>(), TOLVANEK_Program::descriptor};
    TOLVANEK_Program& p = static_cast<TOLVANEK_Program&>(host.program());
    jsfx::GfxContext gfx;
    int width = 512, height = 768;
    double scale = 1.0;
    // Seconds, advanced by each frame; whole, since an audio thread may read the clock meanwhile.
    std::atomic<double> now{1000.0};
    // Window pixels per unit of the points frame() is given (negative points stay: no pointer). A window
    // of the layout's shape scaled by k takes the layout's points with `unit` k.
    double unit = 1.0;

    explicit FrameDriver(int w = 512, int h = 768) : width(w), height(h) {
        p.gfx = &gfx;
        p.gfx_hq = 1;
        p.clock = [this] { return now.load(); };
        host.set_rate(48000, 512);
        host.run_init(true);
    }
    ~FrameDriver() { p.gfx = nullptr; }
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // One frame with the pointer at point (x, y), 1/60 s after the previous one.
    void frame(double x = -1, double y = -1, int cap = 0, double wheel = 0) {
        now += 1.0 / 60.0;
        p.mouse_x = x < 0 ? x : x * unit;
        p.mouse_y = y < 0 ? y : y * unit;
        p.mouse_cap = cap;
        p.mouse_wheel = wheel;
        gfx.begin_frame(p, width, height, scale);
        p.run_gfx();
        gfx.flush_hq_batch();
    }

    // A press frame and a release frame at (x, y).
    void click(double x, double y, int modifiers = 0) {
        frame(x, y, mouse_left | modifiers);
        frame(x, y, modifiers);
    }

    // A press at (x0, y0), one frame per step on the straight way to (x1, y1), then the release there.
    void drag(double x0, double y0, double x1, double y1, int steps = 10, int modifiers = 0) {
        frame(x0, y0, mouse_left | modifiers);
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            frame(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, mouse_left | modifiers);
        }
        frame(x1, y1, modifiers);
    }

    // A text drawn with gfx_drawstr: the string and the pen (gfx_x, gfx_y, window pixels) it started at.
    struct DrawnText {
        std::string text;
        double x = 0, y = 0;
    };

    // One frame like frame(), returning the texts it drew in drawing order. A draw-call recording that
    // draws as it goes (a fresh cache id starts live) is held open around the section to see them.
    std::vector<DrawnText> frame_texts(double x = -1, double y = -1, int cap = 0, double wheel = 0) {
        now += 1.0 / 60.0;
        p.mouse_x = x < 0 ? x : x * unit;
        p.mouse_y = y < 0 ? y : y * unit;
        p.mouse_cap = cap;
        p.mouse_wheel = wheel;
        gfx.begin_frame(p, width, height, scale);
        double id = 1000000 + static_cast<double>(++text_frames);
        double* args[1] = {&id};
        jsfx::builtins::gfx_cache_begin(p, 1, args);
        p.run_gfx();
        std::vector<DrawnText> texts;
        if (gfx.cache.recording) {
            for (const jsfx::RecordedCall& c : gfx.cache.recording->calls) {
                if (c.kind != jsfx::cache_kind::drawstr) continue;
                texts.push_back({c.text, c.state[jsfx::RecordedCall::pen_x], c.state[jsfx::RecordedCall::pen_y]});
            }
            gfx.cache.recording.reset();
        }
        gfx.flush_hq_batch();
        return texts;
    }
    int text_frames = 0;

    // The framebuffer's pixel at (x, y): 0xAARRGGBB (0 outside the framebuffer).
    uint32_t pixel(int x, int y) {
        if (x < 0 || y < 0 || x >= gfx.framebuffer_width() || y >= gfx.framebuffer_height()) return 0;
        return static_cast<uint32_t>(gfx.framebuffer_bits()[y * gfx.framebuffer_row_span() + x]);
    }

    double& slider(int n) { return p.slider_var(n); }
};

}  // namespace tolvanek_test
