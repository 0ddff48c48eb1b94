/*
 * Runs a program's draw section once per tick and shows the result in a window. The input handlers
 * store pointer, button, wheel and key state in the view; a tick copies that state into the
 * program's variables, runs the section, serves its requests, syncs with the controller and
 * presents the rows that changed. A menu opened by the section comes back in through the call-back
 * the constructor installs, while that tick is still on the stack. Program and drawing context
 * belong to the shared instance, which can be null; ticks then do nothing.
 */
#include "vst3/view.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/int_conversions.h"
#include "vst3/controller.h"
#include "vst3/key_codes.h"
#include "vst3/menu.h"
#include "vst3/menu_painter.h"
#include "vst3/plugin_record.h"
#include "vst3/reference_tracks.h"
#include "vst3/zoom.h"

namespace jsfx::vst3 {

namespace {

// The environment is read once per process, so setting the variable after the first call has no
// effect here.
bool view_trace_enabled() {
    static const bool on = std::getenv("JSFX_VIEW_TRACE") != nullptr;
    return on;
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Process-wide, as the trace sums all views' ticks.
struct TraceSums {
    // Negative until a traced tick has got as far as drawing; the destructor prints its summary
    // only after that.
    double first_tick = -1.0;
    double tick_ms = 0.0;
    int runs = 0;
    double draw_ms = 0.0;
    int draws = 0;
};
TraceSums trace_sums;

// Works on the bit pattern, so a slider that stays the same NaN gives the same digest each time,
// which a comparison of doubles would not.
uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Mouse events name one button; only the three of the program's button bits count.
int32_t button_bit(platform::PointerButton b) {
    switch (b) {
        case platform::PointerButton::left: return View::button_left;
        case platform::PointerButton::right: return View::button_right;
        case platform::PointerButton::middle: return View::button_middle;
        case platform::PointerButton::other: break;
    }
    return 0;
}

platform::Cursor cursor_of(int32_t id) {
    switch (id) {
        case 32644: return platform::Cursor::resize_horizontal;
        case 32645: return platform::Cursor::resize_vertical;
        case 32646: return platform::Cursor::resize_all;
        case 32649: return platform::Cursor::hand;
        default: return platform::Cursor::arrow;
    }
}

// Writes v into the program's variable `name` when it has one.
void set_var(Program& p, const char* name, double v) {
    if (double* var = p.find_var(name)) *var = v;
}

}  // namespace

View::View(Controller& c, int width, int height)
    : controller(c), shared(c.instance()), width_(width), height_(height) {
    // The lambda captures this view, while the drawing context belongs to the shared instance and
    // can outlive it. The destructor must therefore clear the call-back.
    if (shared) shared->gfx.menu_callback = [this](const char* menu, int x, int y) { return show_menu(menu, x, y); };
}

View::~View() {
    if (view_trace_enabled() && trace_sums.first_tick >= 0) {
        const double elapsed = now_ms() - trace_sums.first_tick;
        if (elapsed > 0)
            std::fprintf(stderr, "window %.2f ms per second (@gfx runs %d, draws %d, over %.0f ms)\n",
                         (trace_sums.tick_ms + trace_sums.draw_ms) * 1000.0 / elapsed, trace_sums.runs,
                         trace_sums.draws, elapsed);
    }
    if (shared) {
        shared->gfx.menu_callback = nullptr;
        shared->host.program().save_gmem();
    }
}

void View::set_size(int width, int height) {
    width_ = width;
    height_ = height;
}

int View::frames_per_second(const ProgramDescriptor& d) {
    const int fps = d.editor_fps;
    return fps < 1 ? 30 : fps > 120 ? 120 : fps;
}

// Each value is xored in and then multiplied, so the result depends on the order of the folds as
// well as on the values. tick() compares digests made by this same sequence.
uint64_t View::frame_hash(int width, int height, double scale) {
    uint64_t h = 0x14650fb0739d0383ull;
    auto fold = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    fold(bits_of(pointer_x));
    fold(bits_of(pointer_y));
    fold(bits_of(wheel_accum));
    fold(bits_of(static_cast<double>(buttons_held)));
    fold(bits_of(static_cast<double>(buttons_pressed)));
    fold(bits_of(key_seen ? 1.0 : 0.0));
    fold(bits_of(static_cast<double>(width)));
    fold(bits_of(static_cast<double>(height)));
    fold(bits_of(scale));
    fold(bits_of(controller.current_zoom()));
    if (shared) {
        const Program& p = shared->host.program();
        for (double v : p.slider) fold(bits_of(v));
    } else {
        for (int i = 0; i < Program::slider_count; ++i) fold(bits_of(0.0));
    }
    return h;
}

// These bits are OR-ed with the button bits 1, 2 and 64 in mouse_cap and overlap none of them:
// Shift with the left button held gives 8 + 1 = 9.
unsigned View::current_modifier_bits() {
    if (!window) return 0;
    const unsigned m = window->modifiers();
    unsigned bits = 0;
    if (m & platform::modifier::shift) bits |= 8;
    if (m & platform::modifier::control) bits |= 4;
    if (m & platform::modifier::alt) bits |= 16;
    if (m & platform::modifier::super) bits |= 32;
    return bits;
}

void View::tick() {
    if (in_tick_ || !shared || shared->gfx_suspended.load()) return;
    in_tick_ = true;
    // Clears the flag on every way out, the early returns and exceptions included; a flag left set
    // would refuse all later ticks.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{in_tick_};

    Program& p = shared->host.program();
    GfxContext& g = shared->gfx;
    const ProgramDescriptor& d = controller.descriptor();

    // Done before the idle check below, so a change of gfx_hq_keys moves the keyboard even on a
    // tick that skips drawing.
    const bool keys = p.gfx_hq_keys > 0.5;
    if (keys != keyboard_captured) {
        keyboard_captured = keys;
        set_keyboard_focus(keys);
    }
    double s = 1.0;
    // Only whole scales of at least 1 are used: a device scale of 1.5 gives 2 and 1.25 gives 1. At
    // scale 2 a view 400 units wide is drawn 800 pixels wide.
    if (p.gfx_ext_retina > 0) s = std::max(1.0, static_cast<double>(round_size(device_scale)));
    frame_scale = s;
    const int w = round_size(width_ * s), h = round_size(height_ * s);
    if (w < 1 || h < 1) return;

    // At 30 fps this is 3: two idle ticks return and the third draws, so a program that animates
    // by itself is still noticed. Below 10 fps the division gives 0, and the maximum makes every
    // tick draw.
    const int every = std::max(1, frames_per_second(d) / 10);
    if (unchanged_frames >= 3 && frame_hash(w, h, s) == last_hash) {
        ++idle_skips;
        if (idle_skips < every) return;
    }
    idle_skips = 0;

    p.mouse_x = std::floor(pointer_x * s);
    p.mouse_y = std::floor(pointer_y * s);
    // Held and pressed are combined so that a click pressed and released between two ticks still
    // shows up in one frame.
    p.mouse_cap = static_cast<double>(static_cast<unsigned>(buttons_held | buttons_pressed) | current_modifier_bits());
    const bool trace = view_trace_enabled();
    if (trace && (buttons_held | buttons_pressed))
        std::fprintf(stderr, "frame cap %g at %g %g\n", p.mouse_cap, p.mouse_x, p.mouse_y);

    controller.apply_pending_edit_state();
    // Opened before the draw section runs, so that slider changes it makes in answer to the input
    // fall inside the gesture.
    if (((buttons_pressed | buttons_held) != 0 || !(wheel_accum == 0.0) || key_seen) && !gesture_open) {
        controller.begin_edit_gesture();
        gesture_open = true;
    }
    // Cleared before the section runs, not after: input arriving while it has a menu open is then
    // kept for the next tick.
    key_seen = false;
    buttons_pressed = 0;
    // Added rather than assigned, since the view never resets mouse_wheel; movement the program
    // has not consumed stays in it.
    p.mouse_wheel += wheel_accum;
    wheel_accum = 0.0;

    set_var(p, "gfx_host_resize", 1.0);
    // The product of both factors: a zoom of 1.5 at an OS scale of 2 gives 3, while gfx_zoom_os
    // carries the 2 alone.
    set_var(p, "gfx_zoom", controller.current_zoom() * controller.os_scale);
    set_var(p, "gfx_zoom_os", controller.os_scale);

    const double started = trace ? now_ms() : 0.0;
    if (trace && trace_sums.first_tick < 0) trace_sums.first_tick = started;
    g.begin_frame(p, w, h, s);
    p.run_gfx();
    g.flush_hq_batch();
    ++draw_runs_;

    carry_out_requests(p);

    if (gesture_open) {
        // A gesture opened by the wheel or a key closes in the same tick, as no button bit is set.
        // One opened by a button stays open over further frames until mouse_cap shows no button.
        if ((args::to_int32(p.mouse_cap) & (button_left | button_right | button_middle)) == 0) {
            controller.end_edit_gesture();
            gesture_open = false;
        }
        controller.sync_to_host(true);
    } else {
        controller.sync_to_host(p.group_edit_request.load() != 0);
    }

    if (check_and_show_changes())
        unchanged_frames = 0;
    else
        ++unchanged_frames;
    // Taken after the run, with the pressed, wheel and key marks already cleared and the program's
    // own slider changes included, so only later input or outside changes make the next digest
    // differ.
    last_hash = frame_hash(w, h, s);

    if (trace) {
        trace_sums.tick_ms += now_ms() - started;
        ++trace_sums.runs;
        if (trace_sums.runs % 60 == 0)
            std::fprintf(stderr, "@gfx %.2f ms, draw %.2f ms (avg over %d / %d)\n", trace_sums.tick_ms / trace_sums.runs,
                         trace_sums.draws ? trace_sums.draw_ms / trace_sums.draws : 0.0, trace_sums.runs,
                         trace_sums.draws);
    }
}

// Requests are ordinary program variables. The base sizes are read again after each run and left
// as they are, whereas the zoom, site and file requests are set back to 0 before they are acted
// on, so each is served once.
void View::carry_out_requests(Program& p) {
    if (double* v = p.find_var("gfx_base_w"); v && *v > 0) controller.set_base_width(*v);
    if (double* v = p.find_var("gfx_base_h"); v && *v > 0) controller.set_base_height(*v);
    if (double* v = p.find_var("gfx_zoom_req"); v && *v > 0) {
        const double z = *v;
        *v = 0.0;
        controller.set_zoom(z);
    }
    if (double* v = p.find_var("gfx_site_req"); v && !(*v == 0.0)) {
        *v = 0.0;
        open_vendor_site();
    }
    if (double* v = p.find_var("gfx_open_req"); v && !(*v == 0.0)) {
        // A request of 1 asks for files and 2 for a folder; the value has to be read before it is
        // reset.
        const bool folder = *v > 1.5;
        *v = 0.0;
        try {
            std::vector<std::string> chosen = choose_reference_tracks(folder);
            if (!chosen.empty()) shared->gfx.dropped_files = std::move(chosen);
        } catch (...) {
            // Out of memory: nothing chosen.
        }
    }
}

// Returns whether the picture differs from the copy, which resets or advances the unchanged-frame
// count in tick(). Neighbouring changed rows are presented together: if rows 3, 4 and 7 of 10
// differ, the window gets rows 3 to 4 and then row 7.
bool View::check_and_show_changes() {
    GfxContext& g = shared->gfx;
    if (!g.framebuffer_touched) return false;
    const bool trace = view_trace_enabled();
    const double started = trace ? now_ms() : 0.0;
    struct DrawTime {
        bool trace;
        double started;
        // Stays false on the early returns, so passes that present nothing do not lower the traced
        // average.
        bool shown = false;
        ~DrawTime() {
            if (!trace || !shown) return;
            trace_sums.draw_ms += now_ms() - started;
            ++trace_sums.draws;
        }
    } draw_time{trace, started};
    const int fw = g.framebuffer_width(), fh = g.framebuffer_height(), span = g.framebuffer_row_span();
    const uint32_t* bits = g.framebuffer_bits();
    bool changed = false;
    bool resized = false;
    if (fw != copy_width || fh != copy_height || !bits) {
        copy_width = fw;
        copy_height = fh;
        try {
            pixel_copy.assign(static_cast<std::size_t>(std::max(fw, 0)) * static_cast<std::size_t>(std::max(fh, 0)), 0u);
        } catch (...) {
            // Out of memory: with the size back at 0 the next touched frame no longer matches and
            // tries the allocation again.
            pixel_copy.clear();
            copy_width = copy_height = 0;
        }
        changed = resized = true;
    }
    if (!bits || pixel_copy.empty()) return changed;
    const std::size_t row_bytes = static_cast<std::size_t>(fw) * 4;
    int run_start = -1;
    for (int y = 0; y < fh; ++y) {
        // Source rows are span pixels apart and copied rows fw pixels, so the two offsets differ
        // whenever the span is wider than the picture.
        const uint32_t* src = bits + static_cast<std::ptrdiff_t>(y) * span;
        uint32_t* dst = &pixel_copy[static_cast<std::size_t>(y) * fw];
        if (std::memcmp(src, dst, row_bytes) != 0) {
            std::memcpy(dst, src, row_bytes);
            changed = true;
            if (run_start < 0) run_start = y;
        } else if (run_start >= 0) {
            // After a resize the loop only refills the copy; the whole picture is then presented
            // once below. Rows that equal the zeroed copy would otherwise not be shown.
            if (window && !resized) window->present(bits, fw, fh, span, run_start, y - run_start);
            run_start = -1;
        }
    }
    // A run reaching the last row has no equal row after it to end it, so it is presented here.
    if (run_start >= 0 && window && !resized) window->present(bits, fw, fh, span, run_start, fh - run_start);
    if (resized) show_whole_framebuffer();
    draw_time.shown = changed && window;
    return changed;
}

void View::show_whole_framebuffer() {
    if (!window || !shared) return;
    GfxContext& g = shared->gfx;
    const int fw = g.framebuffer_width(), fh = g.framebuffer_height();
    if (fw < 1 || fh < 1 || !g.framebuffer_bits()) return;
    window->present(g.framebuffer_bits(), fw, fh, g.framebuffer_row_span(), 0, fh);
}

// Reached from inside the draw section. Its coordinates are framebuffer pixels and are divided by
// the frame scale for the window: x = 200 at scale 2 becomes 100.
int View::show_menu(const char* text, int x, int y) {
    if (!window || !text) return 0;
    const std::vector<platform::MenuItem> items = parse_menu(text);
    const double s = std::max(frame_scale, 1.0);
    MenuPainter painter(shared ? shared->gfx.font_library : nullptr);
    return window->popup_menu(items, round_size(x / s), round_size(y / s), painter);
}

void View::set_keyboard_focus(bool take) {
    if (!window) return;
    window->set_keyboard_focus(take);
    if (std::getenv("JSFX_VIEW_TRACE"))
        std::fprintf(stderr, "keyboard %s: first responder %s\n", take ? "take" : "release", take ? "plug-in" : "window");
}

// Called on pointer moves only, so a cursor the program picks appears with the next move. Equal
// cursors are not set again.
void View::update_cursor() {
    const platform::Cursor c = shared ? cursor_of(shared->host.program().cursor_id) : platform::Cursor::arrow;
    if (c == shown_cursor_) return;
    shown_cursor_ = c;
    if (window) window->set_cursor(c);
}

void View::on_pointer_move(double x, double y) {
    update_cursor();
    pointer_x = x;
    pointer_y = y;
}

void View::on_button(platform::PointerButton button, bool down, double x, double y) {
    pointer_x = x;
    pointer_y = y;
    const int32_t bit = button_bit(button);
    if (down) {
        if (view_trace_enabled()) std::fprintf(stderr, "mouse down %g %g\n", x, y);
        buttons_held |= bit;
        buttons_pressed |= bit;
        return;
    }
    if (view_trace_enabled()) std::fprintf(stderr, "mouse up %g %g\n", x, y);
    buttons_held = bit ? (buttons_held & ~bit) : 0;
    // A program that does not capture keys gives the keyboard back once a button is released.
    if (!keyboard_captured) set_keyboard_focus(false);
}

void View::on_wheel(double notches, double x, double y) {
    pointer_x = x;
    pointer_y = y;
    // One notch counts 120; several events between two ticks add up, and opposite ones cancel.
    wheel_accum += notches * 120.0;
}

void View::on_pointer_leave() {
    // During a drag the last position is kept, so the program does not see the pointer jump to -1
    // while a button is down.
    if (buttons_held == 0) pointer_x = pointer_y = -1.0;
}

bool View::on_key(const platform::KeyEvent& key) {
    key_seen = true;
    int32_t code = key_code(key.key, key.character);
    const bool capture = shared && shared->host.program().gfx_hq_keys > 0.5;
    // With Shift, a captured lower-case letter becomes its capital: 108 (l) becomes 76 (L).
    if (capture && (key.modifiers & platform::modifier::shift) && code >= 97 && code <= 122) code -= 32;
    if (view_trace_enabled()) std::fprintf(stderr, "key %d type %d\n", code, key.down ? 0 : 1);
    int32_t& held_as = held_code_[key.physical_key];
    // Physical key 0 identifies no key, so its slot is neither filled nor used, and such a release
    // goes by its own character.
    if (!key.down && key.physical_key != 0 && held_as != 0) {
        code = held_as;
        held_as = 0;
    }
    if (code == 0 || !shared) return false;
    GfxContext& g = shared->gfx;
    if (key.down) {
        g.push_key(code);
        g.set_key_held(code, true);
        if (key.physical_key != 0) held_as = code;
    } else {
        g.set_key_held(code, false);
    }
    return capture;
}

void View::on_drop(const std::vector<std::string>& paths, double x, double y) {
    if (!gesture_open) {
        controller.begin_edit_gesture();
        gesture_open = true;
    }
    // A drop during a tick is refused, because dropped_files may be in use by the running section
    // and the tick() below would return at once.
    if (paths.empty() || !shared || in_tick_) return;
    pointer_x = x;
    pointer_y = y;
    try {
        shared->gfx.dropped_files = paths;
    } catch (...) {
        return;
    }
    tick();
}

void View::on_expose() { show_whole_framebuffer(); }

void View::on_window_lost() { window_lost_ = true; }

}  // namespace jsfx::vst3
