// jsfx::vst3::View: the editor's one view. Each tick writes the pointer, buttons, modifiers, wheel and
// window variables into the program, runs its draw section into the drawing context, carries out the
// program's requests (zoom, base size, web page, file choice), opens and closes the host edit gesture,
// reports the program's slider changes and shows the framebuffer rows that changed. The input handlers
// (WindowListener) only record what the user did; the next tick turns it into the program's variables.
//
// Invariants:
// - Everything runs on the editor's thread; the draw section runs without the instance mutex.
// - A tick never runs inside another (a timer firing while a pop-up menu is open, a drop during a
//   tick): the inner one is refused.
// - While the picture and the inputs stay the same (three unchanged draw runs, the same input digest),
//   the draw section runs only on every max(1, fps / 10)-th tick.
// - The window may be null (no display): then nothing is shown and menus answer 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/window.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

class Controller;

class View final : public platform::WindowListener {
public:
    // Button bits of mouse_cap.
    static constexpr int button_left = 1;
    static constexpr int button_right = 2;
    static constexpr int button_middle = 64;

    // Installs the menu call-back in the instance's drawing context (when there is an instance).
    View(Controller& controller, int width, int height);
    // Removes the call-back and saves the program's shared-memory block.
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The window the view shows itself in (not owned; null: none).
    void set_window(platform::Window* w) { window = w; }
    // The view's size in logical units; the next tick draws at that size.
    void set_size(int width, int height);
    // Device pixels per logical unit offered to programs that ask for them (gfx_ext_retina).
    void set_device_scale(double s) { device_scale = s; }

    // One frame (see the file comment). Refused while a tick is running.
    void tick();
    // A pop-up menu of the menu string at framebuffer pixel (x, y); the chosen entry's number or 0.
    int show_menu(const char* text, int x, int y);

    // The draw section's frame rate: 30 when the descriptor's is below 1, at most 120.
    static int frames_per_second(const ProgramDescriptor& d);
    // The timer period: 1000 / fps ms.
    static int timer_period_ms(const ProgramDescriptor& d) { return 1000 / frames_per_second(d); }
    // 64-bit digest of pointer, buttons, wheel, key flag, size, scale, zoom and every slider.
    uint64_t frame_hash(int width, int height, double scale);

    // ---- WindowListener ----
    void on_pointer_move(double x, double y) override;
    void on_button(platform::PointerButton button, bool down, double x, double y) override;
    void on_wheel(double notches, double x, double y) override;
    void on_pointer_leave() override;
    bool on_key(const platform::KeyEvent& key) override;
    void on_drop(const std::vector<std::string>& paths, double x, double y) override;
    void on_expose() override;
    void on_window_lost() override;

    // ---- state (read by tests) ----
    int width() const { return width_; }
    int height() const { return height_; }
    bool in_tick() const { return in_tick_; }
    bool window_lost() const { return window_lost_; }
    int draw_runs() const { return draw_runs_; }

    Controller& controller;
    std::shared_ptr<Shared> shared;
    double pointer_x = -1.0, pointer_y = -1.0;
    double wheel_accum = 0.0;
    int32_t buttons_held = 0;
    bool keyboard_captured = false;
    int32_t buttons_pressed = 0;
    bool key_seen = false;
    bool gesture_open = false;
    double frame_scale = 1.0;
    std::vector<uint32_t> pixel_copy;
    int32_t copy_width = 0, copy_height = 0;
    int32_t unchanged_frames = 0;
    int32_t idle_skips = 0;
    uint64_t last_hash = 0;

private:
    // Compares the framebuffer with the pixel copy, copies the rows that differ and shows them.
    bool check_and_show_changes();
    void show_whole_framebuffer();
    void carry_out_requests(Program& p);
    void update_cursor();
    // Takes or gives back the keyboard through the window (and traces it).
    void set_keyboard_focus(bool take);
    unsigned current_modifier_bits();

    platform::Window* window = nullptr;
    int width_, height_;
    double device_scale = 1.0;
    bool in_tick_ = false;
    bool window_lost_ = false;
    int draw_runs_ = 0;
    // The code each physical key was held under: a key released after its modifier was (Shift+L,
    // Shift up, L up) types another character than it pressed, yet must let go of the pressed one.
    std::array<int32_t, 256> held_code_{};
    platform::Cursor shown_cursor_ = platform::Cursor::arrow;
};

}  // namespace jsfx::vst3
