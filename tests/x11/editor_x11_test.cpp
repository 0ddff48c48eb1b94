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

// Drives the plug-in's editor against a live X server and checks both ends: what the server holds
// (windows, pixels, focus, grabs, properties) and what the script program sees. SetUp starts the
// server, connects the host and builds the Pair. A test then attaches the editor, usually through
// open(), and turns frame.loop, because the timers and descriptor handler registered there are
// called only from inside that loop. Tests steer the program by assigning its draw function, which
// acts on the run count, and read results from program() and pair->shared().gfx.
class EditorX11 : public ::testing::Test {
protected:
    // Google Test still calls TearDown after a skip or a failed assertion here, so each member may
    // be null by then.
    void SetUp() override {
        if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed: the X11 editor tests need it";
        xvfb = std::make_unique<Xvfb>();
        ASSERT_FALSE(xvfb->display.empty()) << "Xvfb did not start";
        // Must come before Display is built: its constructor connects to whatever DISPLAY names.
        setenv("DISPLAY", xvfb->display.c_str(), 1);
        host = std::make_unique<Display>();
        ASSERT_TRUE(host->ok());
        prefs = std::make_unique<view_test::PreferenceFolder>();
        pair = std::make_unique<ctl_test::Pair>(view_test::script_record());
    }
    // Takes things down from the inside out: the editor goes while its window, controller and
    // server still exist, and the server goes last. Tests that call removed() themselves but leave
    // editor set cause a second removed() here, so the editor has to accept that.
    void TearDown() override {
        if (editor) {
            editor->removed();
            editor->release();
        }
        pair.reset();
        prefs.reset();
        host.reset();
        xvfb.reset();
        // The environment belongs to the whole process, so the variable set by the put-image test
        // is cleared here, where it also happens if that test stops early.
        unsetenv("TOLVANEK_NO_SHM");
    }

    // The frame is set before attaching because it is the editor's way to the run loop. A failed
    // assertion returns from open() only; the calling test carries on.
    void open() {
        editor = static_cast<jsfx::vst3::Editor*>(pair->controller->createView("editor"));
        ASSERT_NE(editor, nullptr);
        editor->setFrame(&frame);
        // X11 embedding carries the window id itself in the pointer argument, hence the cast; it
        // does not point at memory.
        ASSERT_EQ(editor->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(host->parent)),
                                   kPlatformTypeX11EmbedWindowID),
                  kResultTrue);
    }
    // Gives 0 unless the parent has exactly one child, so a leftover second window shows up as a
    // missing editor.
    xcb_window_t editor_window() {
        const auto kids = host->children(host->parent);
        return kids.size() == 1 ? kids[0] : 0;
    }
    ScriptProgram& program() { return static_cast<ScriptProgram&>(pair->program()); }
    void run(double ms, const std::function<bool()>& done = nullptr) { frame.loop.run(ms, done); }
    // Runs the host loop until `done` (true) or a generous time limit (false).
    bool run_until(const std::function<bool()>& done) {
        // The loop returns nothing, so ok keeps the latest answer of done. The predicate is asked
        // at the start of each round, so it may itself do work, as the drag source and the
        // two-editor test do.
        bool ok = false;
        frame.loop.run(10000, [&] { return ok = done(); });
        return ok;
    }
    // True once the host's own window received a key press (the key went to the host, not to us).
    bool host_got_key() {
        // The round trip brings in events the server has already sent. Events before the key press
        // are thrown away; later ones stay queued for the next call.
        host->sync();
        while (xcb_generic_event_t* ev = xcb_poll_for_event(host->c)) {
            // The top bit only marks events made with SendEvent, so it is masked off before
            // comparing the type.
            const bool key = (ev->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(ev);
            if (key) return true;
        }
        return false;
    }

    // Pixels of the editor window as the server holds them (0x00RRGGBB).
    std::vector<uint32_t> window_pixels(xcb_window_t w, int width, int height) {
        // Stays empty when the server refuses the request, for example for a window that does not
        // exist; callers check the size.
        std::vector<uint32_t> out;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            host->c,
            xcb_get_image(host->c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (!r) return out;
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        // Counts on 32 bits per pixel with no padding between rows, which fits the 24-bit screen
        // Xvfb is started with.
        out.assign(data, data + static_cast<std::size_t>(width) * height);
        std::free(r);
        // At depth 24 the top byte carries no colour, so it is cleared here, and the framebuffer
        // side is masked the same way when compared.
        for (uint32_t& p : out) p &= 0x00FFFFFF;
        return out;
    }

    // The pattern depends on both x and y, so shifted, swapped or wrongly strided rows give
    // differences. For x = 3, y = 2 it is 21 ^ 26 ^ 6 = 9, stored as 0xFF000009.
    void pixels_equal_framebuffer() {
        program().draw = [](ScriptProgram& s) {
            // The picture is painted once; later runs leave it alone, so it must also survive
            // frames that draw nothing.
            if (s.runs != 1) return;
            s.gfx->framebuffer_touched = true;
            const int w = s.gfx->framebuffer_width(), h = s.gfx->framebuffer_height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    s.gfx->framebuffer_bits()[y * s.gfx->framebuffer_row_span() + x] =
                        0xFF000000u | (static_cast<uint32_t>((x * 7) ^ (y * 13) ^ (x * y)) & 0xFFFFFFu);
        };
        open();
        // Waits for four runs beyond the one that paints, leaving time for the picture to reach
        // the window before it is read back.
        ASSERT_TRUE(run_until([&] { return program().runs >= 5; }));
        const xcb_window_t w = editor_window();
        ASSERT_NE(w, 0u);
        const std::vector<uint32_t> shown = window_pixels(w, 460, 690);
        ASSERT_EQ(shown.size(), 460u * 690u);
        jsfx::GfxContext& g = pair->shared().gfx;
        ASSERT_EQ(g.framebuffer_width(), 460);
        // Mismatches are counted, so a bad frame gives one failure with a number and not up to
        // 317,400 separate ones.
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
        // -1 means the menu call has not returned. 0 is a real answer, for a menu closed without a
        // choice, so the wait below tests for >= 0.
        std::atomic<int> answer{-1};
        const std::string menu = text;
        program().draw = [&answer, menu](ScriptProgram& s) {
            if (s.runs == 3) answer = s.gfx->menu_callback(menu.c_str(), 20, 30);
        };
        open();
        // menu_callback returns the user's choice, so the test's thread is held inside it while
        // the menu is open. The clicks and keys therefore have to come from another thread.
        std::thread user([&] {
            // A connection of this thread's own. Its 1 by 1 parent sits in the root's corner and
            // is not override-redirect, so popups() does not list it.
            Display d(1, 1);
            // Looks for a menu for roughly 5 seconds (500 times 10 ms), less than the 8 seconds
            // the main thread waits. If none appears, act is never called.
            for (int i = 0; i < 500; ++i) {
                const auto menus = d.popups();
                int x, y, w, h;
                if (!menus.empty() && d.geometry(menus[0], x, y, w, h)) {
                    // A viewable window need not be ready for input yet, so the menu gets a short
                    // pause first.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    act(d, x, y, w, h);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        run(8000, [&] { return answer.load() >= 0; });
        // The thread uses act by reference, so it has to end before this function returns.
        user.join();
        return answer.load();
    }

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Display> host;
    std::unique_ptr<view_test::PreferenceFolder> prefs;
    std::unique_ptr<ctl_test::Pair> pair;
    // Its addRef and release do not count, so the fixture owns it, and it has to outlive the
    // editor that was given its address.
    Frame frame;
    // Holds the reference that createView returned. Whoever releases it early must set it to null,
    // or TearDown releases it again.
    jsfx::vst3::Editor* editor = nullptr;
};

TEST_F(EditorX11, OpensInsideTheParentAtItsSize) {
    open();
    // editor_window() is tested before viewable(), so the server is not asked about window 0 while
    // the child is still missing.
    ASSERT_TRUE(run_until([&] { return program().runs >= 1 && editor_window() && host->viewable(editor_window()); }));
    const xcb_window_t w = editor_window();
    int x, y, width, height;
    ASSERT_TRUE(host->geometry(w, x, y, width, height));
    EXPECT_EQ(width, 460);
    EXPECT_EQ(height, 690);
    EXPECT_TRUE(host->viewable(w));
    EXPECT_GE(program().runs, 1);
    EXPECT_EQ(frame.loop.handlers.size(), 1u);  // the connection's descriptor
    // Closing has to give back the child window, the descriptor handler and the timers; anything
    // left in the loop would still be called after the editor is gone.
    editor->removed();
    EXPECT_TRUE(host->children(host->parent).empty());
    EXPECT_TRUE(frame.loop.handlers.empty());
    EXPECT_TRUE(frame.loop.timers.empty());
}

TEST_F(EditorX11, NoSuchParentIsRefused) {
    editor = static_cast<jsfx::vst3::Editor*>(pair->controller->createView("editor"));
    editor->setFrame(&frame);
    // The id names no window, so attached itself must report the failure and the editor must stay
    // closed. TearDown then calls removed() on an editor that was never attached.
    EXPECT_EQ(editor->attached(reinterpret_cast<void*>(uintptr_t{0x7fffff}), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_FALSE(editor->is_open());
}

TEST_F(EditorX11, PixelsEqualTheFramebufferThroughSharedMemory) { pixels_equal_framebuffer(); }

TEST_F(EditorX11, PixelsEqualTheFramebufferThroughPutImage) {
    // Set before pixels_equal_framebuffer() attaches the editor; the expected picture is the same
    // as with shared memory.
    setenv("TOLVANEK_NO_SHM", "1", 1);
    pixels_equal_framebuffer();
}

TEST_F(EditorX11, ZoomRequestResizesWhetherTheHostGrantsOrNot) {
    // Both passes expect the same size. When the frame refuses, it never calls onSize, so the
    // editor has to resize by itself.
    for (bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granted" : "refused");
        frame.grant = grant;
        frame.requests = 0;
        // The request is made when the count equals 3, so the second pass needs the count to start
        // over.
        program().runs = 0;
        program().draw = [](ScriptProgram& s) {
            if (s.runs == 3) s.zoom_req = 1.5;
        };
        open();
        int x, y, width, height;
        // The result is not checked here: after a timeout the expectations below report which size
        // is wrong. Both window and framebuffer must reach 690, which is 460 * 1.5; the height
        // becomes 690 * 1.5 = 1035.
        run_until([&] {
            return host->geometry(editor_window(), x, y, width, height) && width == 690 &&
                   pair->shared().gfx.framebuffer_width() == 690;
        });
        ASSERT_TRUE(host->geometry(editor_window(), x, y, width, height));
        // Exactly one request in either pass: neither a grant nor a refusal may lead to another.
        EXPECT_EQ(frame.requests, 1);
        EXPECT_EQ(width, 690);
        EXPECT_EQ(height, 1035);
        EXPECT_EQ(pair->shared().gfx.framebuffer_width(), 690);
        editor->removed();
        editor->release();
        // Lets open() store a new editor in the next pass and keeps TearDown from releasing this
        // one twice.
        editor = nullptr;
        // Clears the size and zoom kept in the controller, which outlives the editor, so the
        // second pass does not begin with the first one's result.
        pair->controller->editor_width = pair->controller->editor_height = 0;
        pair->controller->set_zoom(1.0);
    }
}

TEST_F(EditorX11, ClicksReachMouseCap) {
    struct Seen {
        double cap, x, y;
    };
    // Press and release are both sent before the loop turns again, so a button may show as down
    // for a single run. Recording each run lets the test find it afterwards.
    std::vector<Seen> seen;
    program().draw = [&seen](ScriptProgram& s) { seen.push_back({s.mouse_cap, s.mouse_x, s.mouse_y});};
    auto seen_cap = [&seen](double cap) {
        for (const Seen& s : seen)
            if (s.x == 100 && s.y == 120 && s.cap == cap) return true;
        return false;
    };
    open();
    ASSERT_TRUE(run_until([&] { return program().runs >= 1; }));
    // Root coordinates match the editor's here because the host's parent window lies at the root's
    // origin.
    host->move(100, 120);
    host->button(1, true);
    host->button(1, false);
    EXPECT_TRUE(run_until([&] { return seen_cap(1); }));
    // X numbers the right button 3, while mouse_cap is expected to show it as 2.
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
    // X delivers a key to the window under the pointer when that window lies inside the focus
    // window. Over the editor the key could go there even with the focus on the parent; 550, 750
    // is outside its 460 by 690.
    host->move(550, 750);  // over the host's window, not the editor
    host->key(keycode_a);
    EXPECT_TRUE(run_until([&] { return host_got_key(); }));
    // Some extra turns of the loop, so a key that wrongly reached the editor late would still be
    // noticed.
    run(50);
    EXPECT_TRUE(g.keys.empty());

    program().gfx_hq_keys = 1;
    // The focus change happens while the loop runs, so keys are sent only once the server confirms
    // the new owner.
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
        // Lays out the same text again to learn where the rows are. The point halfway between
        // row_top[1] and row_top[2] is in the second row, and answers count from 1, so 2 is
        // expected.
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
        // Any X client may destroy another's window, and the children go with it, so the editor's
        // window disappears while its menu is open.
        xcb_destroy_window(d.c, parent);
        d.sync();
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_TRUE(host->popups().empty());
    EXPECT_TRUE(frame.loop.timers.empty());
    // Tries to grab the pointer from the host's connection. The server refuses while another
    // client holds a grab, so success shows the menu's grab is gone.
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

namespace {

using namespace x11_test;

// The 0 asks the server to create the atom if it does not exist yet. Gives 0 when no reply comes.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// The receiving window and the window named in the event are separate because a drop proxy gets
// messages that still name the top level. At most five data words fit; those not given stay 0.
void send_message(xcb_connection_t* c, xcb_window_t to, xcb_window_t window_field, xcb_atom_t type,
                  std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window_field;
    m.type = type;
    int i = 0;
    for (uint32_t d : data) m.data.data32[i++] = d;
    // With an empty event mask the server delivers to the client that created the destination
    // window.
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

// Plays a file manager dragging a text/uri-list onto the host's top-level window: the editor must
// answer through its drop proxy and hand the program only the local files.
TEST_F(EditorX11, DroppedFilesReachTheProgramThroughTheTopLevelProxy) {
    open();
    ASSERT_TRUE(run_until([&] { return program().runs >= 1; }));
    xcb_connection_t* c = host->c;
    const xcb_atom_t proxy = intern(c, "XdndProxy"), enter = intern(c, "XdndEnter"),
                     position = intern(c, "XdndPosition"), status = intern(c, "XdndStatus"),
                     drop = intern(c, "XdndDrop"), finished = intern(c, "XdndFinished"),
                     selection = intern(c, "XdndSelection"), copy = intern(c, "XdndActionCopy"),
                     uri_list = intern(c, "text/uri-list");
    // The host's top level names the editor as its drop proxy.
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, host->parent, proxy, XCB_ATOM_WINDOW, 0, 1), nullptr);
    ASSERT_NE(p, nullptr);
    // The length is in bytes: 4 is one window id.
    ASSERT_EQ(xcb_get_property_value_length(p), 4);
    const xcb_window_t target = *static_cast<const xcb_window_t*>(xcb_get_property_value(p));
    std::free(p);
    EXPECT_EQ(target, editor_window());

    // Never mapped; it only identifies the drag source and owns the selection.
    const xcb_window_t source = xcb_generate_id(c);
    xcb_create_window(c, 0, source, host->screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      host->screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);
    // The top byte of the second word is the protocol version, 5. Its lowest bit is clear, meaning
    // the offered types all fit in the three slots that follow.
    send_message(c, target, host->parent, enter, {source, 5u << 24, uri_list, 0, 0});
    // The pointer position is packed as root x in the high half and y in the low half, so this is
    // 70, 80, checked again after the drop.
    send_message(c, target, host->parent, position, {source, 0, (70u << 16) | 80u, XCB_CURRENT_TIME, copy});

    // The four lines cover an escaped space, a remote address, a comment and an escaped zero byte.
    // The first must arrive decoded, the middle two be left out, and the last end before the zero
    // byte as /tmp/c.
    const std::string list = "file:///tmp/a%20b.wav\r\nhttp://example.com/x.wav\r\n# note\r\nfile:///tmp/c%00d.wav\r\n";
    bool accepted = false, status_window_right = false, done = false, finished_ok = false;
    // Plays the source as the loop's predicate, so source and editor take turns on one thread. It
    // must only poll, since waiting here would stop the editor from answering.
    auto source_side = [&] {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (m->type == status) {
                    accepted = m->data.data32[1] & 1;
                    status_window_right = m->data.data32[0] == host->parent;
                    // The drop follows any status, accepted or not; the answer itself is checked
                    // after the loop.
                    send_message(c, target, host->parent, drop, {source, 0, XCB_CURRENT_TIME, 0, 0});
                } else if (m->type == finished) {
                    finished_ok = (m->data.data32[1] & 1) && m->data.data32[0] == host->parent;
                    done = true;
                }
            } else if (type == XCB_SELECTION_REQUEST) {
                auto* r = reinterpret_cast<xcb_selection_request_event_t*>(ev);
                // The data must be in the property before the notify goes out, because the notify
                // tells the requestor to read it.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, uri_list, 8,
                                    static_cast<uint32_t>(list.size()), list.data());
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = r->property;
                n.time = r->time;
                xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c);
            }
            std::free(ev);
        }
        return done;
    };
    const int runs_before = program().runs;
    EXPECT_TRUE(run_until(source_side));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(status_window_right);
    EXPECT_TRUE(finished_ok);
    EXPECT_EQ(pair->shared().gfx.dropped_files, (std::vector<std::string>{"/tmp/a b.wav", "/tmp/c"}));
    EXPECT_GT(program().runs, runs_before);  // the drop ran a frame at once
    EXPECT_EQ(program().mouse_x, 70.0);
    EXPECT_EQ(program().mouse_y, 80.0);
    editor->removed();
    // Reads the property again after closing; type None is the server's answer for a property that
    // does not exist.
    p = xcb_get_property_reply(c, xcb_get_property(c, 0, host->parent, proxy, XCB_ATOM_WINDOW, 0, 1), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, static_cast<xcb_atom_t>(XCB_NONE));  // the proxy goes with the editor
    std::free(p);
}

}  // namespace

namespace {

// Guards the one shared display connection: a second instance's editor works beside the first and
// keeps working after the first closes.
TEST_F(EditorX11, TwoEditorsShareTheConnection) {
    open();
    Display second_host;
    ASSERT_TRUE(second_host.ok());
    ctl_test::Pair other(view_test::script_record());
    auto* second = static_cast<jsfx::vst3::Editor*>(other.controller->createView("editor"));
    x11_test::Frame second_frame;
    second->setFrame(&second_frame);
    ASSERT_EQ(second->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(second_host.parent)),
                               kPlatformTypeX11EmbedWindowID),
              kResultTrue);
    auto& second_program = static_cast<view_test::ScriptProgram&>(other.program());
    // Each editor is served by its own loop. run_until turns the first, and this predicate turns
    // the second for 20 ms per round.
    auto both = [&] {
        second_frame.loop.run(20);
        return program().runs >= 2 && second_program.runs >= 2;
    };
    EXPECT_TRUE(run_until(both));
    editor->removed();
    // Counted after the first editor has closed, so the three further runs can only come from the
    // second one working alone.
    const int before = second_program.runs;
    second_frame.loop.run(10000, [&] { return second_program.runs >= before + 3; });
    EXPECT_GE(second_program.runs, before + 3);
    EXPECT_EQ(second_host.children(second_host.parent).size(), 1u);
    // Has to happen before the scope ends, since second_frame, other and second_host are destroyed
    // there.
    second->removed();
    second->release();
}

}  // namespace

namespace {

TEST_F(EditorX11, MenuKeyboardNavigation) {
    // Evdev keycodes: Down 116, Right 114, Return 36.
    const int answer = menu_with(">More|x|<y|z", [](Display& d, int, int, int, int) {
        // The keys go out back to back, with only a server round trip after each, so the menu has
        // to take them in order even if they queue up.
        for (uint8_t key : {116, 114, 116, 36}) d.key(key);
    });
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(host->popups().empty());
}

}  // namespace
