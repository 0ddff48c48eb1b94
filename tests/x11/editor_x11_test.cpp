// The editor in a real X server (an Xvfb of the test's own) inside a small host: embedding, pixels,
// resizing, pointer and keys, and pop-up menus. Skipped with a message when Xvfb is not installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "vst3/menu.h"
#include "vst3/menu_painter.h"
#include "vst3/view_fixture.h"
#include "x11_host.h"

namespace {

using namespace x11_test;
using view_test::ScriptProgram;

class EditorX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed: the X11 editor tests need it";
        xvfb = std::make_unique<Xvfb>();
        ASSERT_FALSE(xvfb->display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb->display.c_str(), 1);
        host = std::make_unique<Display>();
        ASSERT_TRUE(host->ok());
        prefs = std::make_unique<view_test::PreferenceFolder>();
        pair = std::make_unique<ctl_test::Pair>(view_test::script_record());
    }
    void TearDown() override {
        if (editor) {
            editor->removed();
            editor->release();
        }
        pair.reset();
        prefs.reset();
        host.reset();
        xvfb.reset();
        unsetenv("TOLVANEK_NO_SHM");
    }

    void open() {
        editor = static_cast<jsfx::vst3::Editor*>(pair->controller->createView("editor"));
        ASSERT_NE(editor, nullptr);
        editor->setFrame(&frame);
        ASSERT_EQ(editor->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(host->parent)),
                                   kPlatformTypeX11EmbedWindowID),
                  kResultTrue);
    }
    xcb_window_t editor_window() {
        const auto kids = host->children(host->parent);
        return kids.size() == 1 ? kids[0] : 0;
    }
    ScriptProgram& program() { return static_cast<ScriptProgram&>(pair->program()); }
    void run(double ms, const std::function<bool()>& done = nullptr) { frame.loop.run(ms, done); }
    // Runs the host loop until `done` (true) or a generous time limit (false).
    bool run_until(const std::function<bool()>& done) {
        bool ok = false;
        frame.loop.run(10000, [&] { return ok = done(); });
        return ok;
    }
    // True once the host's own window received a key press (the key went to the host, not to us).
    bool host_got_key() {
        host->sync();
        while (xcb_generic_event_t* ev = xcb_poll_for_event(host->c)) {
            const bool key = (ev->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(ev);
            if (key) return true;
        }
        return false;
    }

    // Pixels of the editor window as the server holds them (0x00RRGGBB).
    std::vector<uint32_t> window_pixels(xcb_window_t w, int width, int height) {
        std::vector<uint32_t> out;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            host->c,
            xcb_get_image(host->c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (!r) return out;
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        out.assign(data, data + static_cast<std::size_t>(width) * height);
        std::free(r);
        for (uint32_t& p : out) p &= 0x00FFFFFF;
        return out;
    }

    void pixels_equal_framebuffer() {
        program().draw = [](ScriptProgram& s) {
            if (s.runs != 1) return;
            s.gfx->framebuffer_touched = true;
            const int w = s.gfx->framebuffer_width(), h = s.gfx->framebuffer_height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    s.gfx->framebuffer_bits()[y * s.gfx->framebuffer_row_span() + x] =
                        0xFF000000u | (static_cast<uint32_t>((x * 7) ^ (y * 13) ^ (x * y)) & 0xFFFFFFu);
        };
        open();
        ASSERT_TRUE(run_until([&] { return program().runs >= 5; }));
        const xcb_window_t w = editor_window();
        ASSERT_NE(w, 0u);
        const std::vector<uint32_t> shown = window_pixels(w, 460, 690);
        ASSERT_EQ(shown.size(), 460u * 690u);
        jsfx::GfxContext& g = pair->shared().gfx;
        ASSERT_EQ(g.framebuffer_width(), 460);
        long differing = 0;
        for (int y = 0; y < 690; ++y)
            for (int x = 0; x < 460; ++x)
                if (shown[static_cast<std::size_t>(y) * 460 + x] !=
                    (g.framebuffer_bits()[y * g.framebuffer_row_span() + x] & 0xFFFFFFu))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }

    // A menu opened by the draw section at its third run; `act` plays the user once it shows.
    int menu_with(const char* text, const std::function<void(Display&, int x, int y, int w, int h)>& act) {
        std::atomic<int> answer{-1};
        const std::string menu = text;
        program().draw = [&answer, menu](ScriptProgram& s) {
            if (s.runs == 3) answer = s.gfx->menu_callback(menu.c_str(), 20, 30);
        };
        open();
        std::thread user([&] {
            Display d(1, 1);
            for (int i = 0; i < 500; ++i) {
                const auto menus = d.popups();
                int x, y, w, h;
                if (!menus.empty() && d.geometry(menus[0], x, y, w, h)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    act(d, x, y, w, h);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        run(8000, [&] { return answer.load() >= 0; });
        user.join();
        return answer.load();
    }

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Display> host;
    std::unique_ptr<view_test::PreferenceFolder> prefs;
    std::unique_ptr<ctl_test::Pair> pair;
    Frame frame;
    jsfx::vst3::Editor* editor = nullptr;
};

TEST_F(EditorX11, OpensInsideTheParentAtItsSize) {
    open();
    ASSERT_TRUE(run_until([&] { return program().runs >= 1 && editor_window() && host->viewable(editor_window()); }));
    const xcb_window_t w = editor_window();
    int x, y, width, height;
    ASSERT_TRUE(host->geometry(w, x, y, width, height));
    EXPECT_EQ(width, 460);
    EXPECT_EQ(height, 690);
    EXPECT_TRUE(host->viewable(w));
    EXPECT_GE(program().runs, 1);
    EXPECT_EQ(frame.loop.handlers.size(), 1u);  // the connection's descriptor
    editor->removed();
    EXPECT_TRUE(host->children(host->parent).empty());
    EXPECT_TRUE(frame.loop.handlers.empty());
    EXPECT_TRUE(frame.loop.timers.empty());
}

TEST_F(EditorX11, NoSuchParentIsRefused) {
    editor = static_cast<jsfx::vst3::Editor*>(pair->controller->createView("editor"));
    editor->setFrame(&frame);
    EXPECT_EQ(editor->attached(reinterpret_cast<void*>(uintptr_t{0x7fffff}), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_FALSE(editor->is_open());
}

TEST_F(EditorX11, PixelsEqualTheFramebufferThroughSharedMemory) { pixels_equal_framebuffer(); }

TEST_F(EditorX11, PixelsEqualTheFramebufferThroughPutImage) {
    setenv("TOLVANEK_NO_SHM", "1", 1);
    pixels_equal_framebuffer();
}

TEST_F(EditorX11, ZoomRequestResizesWhetherTheHostGrantsOrNot) {
    for (bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granted" : "refused");
        frame.grant = grant;
        frame.requests = 0;
        program().runs = 0;
        program().draw = [](ScriptProgram& s) {
            if (s.runs == 3) s.zoom_req = 1.5;
        };
        open();
        int x, y, width, height;
        run_until([&] {
            return host->geometry(editor_window(), x, y, width, height) && width == 690 &&
                   pair->shared().gfx.framebuffer_width() == 690;
        });
        ASSERT_TRUE(host->geometry(editor_window(), x, y, width, height));
        EXPECT_EQ(frame.requests, 1);
        EXPECT_EQ(width, 690);
        EXPECT_EQ(height, 1035);
        EXPECT_EQ(pair->shared().gfx.framebuffer_width(), 690);
        editor->removed();
        editor->release();
        editor = nullptr;
        pair->controller->editor_width = pair->controller->editor_height = 0;
        pair->controller->set_zoom(1.0);
    }
}

TEST_F(EditorX11, ClicksReachMouseCap) {
    struct Seen {
        double cap, x, y;
    };
    std::vector<Seen> seen;
    program().draw = [&seen](ScriptProgram& s) { seen.push_back({s.mouse_cap, s.mouse_x, s.mouse_y});};
    auto seen_cap = [&seen](double cap) {
        for (const Seen& s : seen)
            if (s.x == 100 && s.y == 120 && s.cap == cap) return true;
        return false;
    };
    open();
    ASSERT_TRUE(run_until([&] { return program().runs >= 1; }));
    host->move(100, 120);
    host->button(1, true);
    host->button(1, false);
    EXPECT_TRUE(run_until([&] { return seen_cap(1); }));
    host->button(3, true);
    host->button(3, false);
    EXPECT_TRUE(run_until([&] { return seen_cap(2); }));
    host->button(5, true);  // one wheel notch towards the user
    host->button(5, false);
    EXPECT_TRUE(run_until([&] { return program().mouse_wheel == -120.0; }));
}

TEST_F(EditorX11, KeysReachTheQueueOnlyWhileFocusIsTaken) {
    open();
    ASSERT_TRUE(run_until([&] { return program().runs >= 1; }));
    jsfx::GfxContext& g = pair->shared().gfx;
    xcb_set_input_focus(host->c, XCB_INPUT_FOCUS_PARENT, host->parent, XCB_CURRENT_TIME);
    host->move(550, 750);  // over the host's window, not the editor
    host->key(keycode_a);
    EXPECT_TRUE(run_until([&] { return host_got_key(); }));
    run(50);
    EXPECT_TRUE(g.keys.empty());

    program().gfx_hq_keys = 1;
    EXPECT_TRUE(run_until([&] { return host->focus() == editor_window(); }));
    host->key(keycode_a);
    host->key(keycode_left);
    EXPECT_TRUE(run_until([&] { return g.keys.size() == 2; }));
    EXPECT_EQ(g.keys.pop(), 97);
    EXPECT_EQ(g.keys.pop(), 1818584692);

    program().gfx_hq_keys = 0;
    EXPECT_TRUE(run_until([&] { return host->focus() == host->parent; }));
    host->key(keycode_a);
    EXPECT_TRUE(run_until([&] { return host_got_key(); }));
    run(50);
    EXPECT_TRUE(g.keys.empty());
}

TEST_F(EditorX11, MenuAnswersTheItemClicked) {
    const int answer = menu_with("One|Two|Three", [](Display& d, int x, int y, int w, int) {
        jsfx::vst3::MenuPainter painter(nullptr);
        const jsfx::platform::MenuPanel panel = painter.layout(jsfx::vst3::parse_menu("One|Two|Three"));
        d.move(x + w / 2, y + (panel.row_top[1] + panel.row_top[2]) / 2);
        d.button(1, true);
        d.button(1, false);
    });
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(host->popups().empty());
}

TEST_F(EditorX11, MenuAnswersZeroOnEscape) {
    const int answer = menu_with("One|Two", [](Display& d, int, int, int, int) { d.key(keycode_escape); });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(host->popups().empty());
}

// Guards against a stray menu window and a pointer grab left behind when the host destroys its
// window while a menu is open.
TEST_F(EditorX11, ParentDestroyedWithAMenuOpenLeavesNothing) {
    const xcb_window_t parent = host->parent;
    const int answer = menu_with("One|Two", [parent](Display& d, int, int, int, int) {
        xcb_destroy_window(d.c, parent);
        d.sync();
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_TRUE(host->popups().empty());
    EXPECT_TRUE(frame.loop.timers.empty());
    xcb_grab_pointer_reply_t* g = xcb_grab_pointer_reply(
        host->c,
        xcb_grab_pointer(host->c, 0, host->screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(g);
}

}  // namespace
