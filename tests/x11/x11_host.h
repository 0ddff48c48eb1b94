// A small X11 host for the editor tests: its own Xvfb on a free display, a parent window, a run loop
// that drives the plug-in's timers and descriptor handlers, a plug frame that grants or refuses
// resizes, and synthetic input through XTEST.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/launch.h"
#include "vst3/abi/iplugview.h"

// Supplies both sides an embedded editor needs: a private X server process and the host objects
// that serve the plug-in. Xvfb comes first, and its display name must be in DISPLAY before a
// Display is built, as that is where the connection is looked up. The editor is given a Frame and
// gets the RunLoop from it through queryInterface; registered handlers and timers are then called
// on the thread that is inside RunLoop::run. Display watches the server over its own connection
// and sends input, waiting after each step until the server has processed it.
extern char** environ;

namespace x11_test {

using namespace Steinberg;

// An Xvfb of our own; `display` is empty when none could be started.
class Xvfb {
public:
    // The server picks a free display and writes its number to the pipe, so parallel runs do not
    // collide. On any failure display stays empty, which the caller must check.
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // A descriptor from pipe() stays open across exec under the same number, so the child can
        // be told it as text.
        const std::string fd_text = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const bool started =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end must be closed, or a server that dies early would
        // never show as end of file on the read below.
        close(fds[1]);
        if (!started) {
            close(fds[0]);
            // The pid is not meaningful after a failed spawn; 0 keeps the destructor from
            // signalling anything.
            pid_ = 0;
            return;
        }
        std::string number;
        // Reads one byte at a time up to the newline, waiting at most 10 seconds for each. "99"
        // and a newline give ":99".
        pollfd p{fds[0], POLLIN, 0};
        char ch;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    // The test on pid_ matters because kill with 0 would signal the whole process group. Waiting
    // afterwards reaps the child.
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    // A copy would stop and wait for the same process twice.
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    static bool installed() { return jsfx::platform::program_on_path("Xvfb"); }

    std::string display;

private:
    pid_t pid_ = 0;
};

// Timers and descriptor handlers as a host's GUI loop runs them.
class RunLoop final : public Linux::IRunLoop {
public:
    tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        if (!handler) return kInvalidArgument;
        // The loop keeps a reference for as long as the entry is listed; unregistering gives it
        // back.
        handler->addRef();
        handlers.push_back({handler, fd});
        return kResultOk;
    }
    // Removes the first matching entry only, so a handler registered twice has to be unregistered
    // twice.
    tresult unregisterEventHandler(Linux::IEventHandler* handler) override {
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            if (it->handler == handler) {
                it->handler->release();
                handlers.erase(it);
                return kResultOk;
            }
        return kResultFalse;
    }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        if (!handler) return kInvalidArgument;
        handler->addRef();
        // The first call comes one full interval after registration, not at once.
        timers.push_back({handler, ms, now_ms() + static_cast<double>(ms)});
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->handler == handler) {
                it->handler->release();
                timers.erase(it);
                return kResultOk;
            }
        return kResultFalse;
    }
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    static double now_ms() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Runs the loop for `ms` milliseconds, or until `done` says so.
    void run(double ms, const std::function<bool()>& done = nullptr) {
        const double end = now_ms() + ms;
        while (now_ms() < end) {
            // Asked before anything is polled, so a condition that already holds returns without
            // calling a handler.
            if (done && done()) return;
            double next = end;
            // Sleeps no longer than to the nearest timer or the end of the run.
            for (const Timer& t : timers) next = std::min(next, t.due);
            std::vector<pollfd> fds;
            for (const Handler& h : handlers) fds.push_back({h.fd, POLLIN, 0});
            // Never negative, since poll would then wait without limit. Fractions are cut off:
            // 12.7 ms waits 12, and the loop turns with short waits until the timer is due.
            const int wait = std::max(0, static_cast<int>(next - now_ms()));
            if (poll(fds.data(), fds.size(), wait) > 0) {
                // Collected first because onFDIsSet may register or unregister handlers and so
                // change the list. Until then fds and handlers share the same indices.
                std::vector<Handler> ready;
                for (std::size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
                    if (fds[i].revents & POLLIN) ready.push_back(handlers[i]);
                // An earlier callback may have unregistered a later handler and dropped its
                // reference, so each one is looked up again before it is called.
                for (const Handler& h : ready)
                    if (still_registered(h.handler)) h.handler->onFDIsSet(h.fd);
            }
            const double t = now_ms();
            // Copied out for the same reason as the descriptors: onTimer may change timers.
            std::vector<Linux::ITimerHandler*> due;
            for (Timer& timer : timers)
                if (timer.due <= t) {
                    // Counts from now, not from the missed time, so a late loop does not fire a
                    // burst. A 16 ms timer due at 100 and noticed at 150 fires once and is next
                    // due at 166.
                    timer.due = t + static_cast<double>(timer.ms);
                    due.push_back(timer.handler);
                }
            for (Linux::ITimerHandler* h : due)
                if (still_timer(h)) h->onTimer();
        }
    }

    struct Handler {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval ms;
        // In the milliseconds of now_ms(), not a duration.
        double due;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;

private:
    bool still_registered(Linux::IEventHandler* h) const {
        for (const Handler& x : handlers)
            if (x.handler == h) return true;
        return false;
    }
    bool still_timer(Linux::ITimerHandler* h) const {
        for (const Timer& x : timers)
            if (x.handler == h) return true;
        return false;
    }
};

class Frame final : public IPlugFrame {
public:
    // Refused requests are counted too. When granted, onSize runs before this call returns, so the
    // plug-in is re-entered from inside its own request.
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        ++requests;
        if (!grant) return kResultFalse;
        return view->onSize(r);
    }
    // Returned pointers carry no new reference, as the counts are fixed and the test owns both
    // objects.
    tresult queryInterface(const TUID iid, void** obj) override {
        if (IPlugFrame::iid.equals(iid) || FUnknown::iid.equals(iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (Linux::IRunLoop::iid.equals(iid)) {
            *obj = static_cast<Linux::IRunLoop*>(&loop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    bool grant = true;
    int requests = 0;
    RunLoop loop;
};

// The host's side of the display: its own connection and a top-level parent window.
struct Display {
    // On a failed connection parent stays 0 and ok() is false. The destructor still disconnects,
    // which xcb requires for a failed connection too.
    explicit Display(int parent_width = 600, int parent_height = 800) {
        c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c)) return;
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        parent = xcb_generate_id(c);
        // The values must follow the order of the mask bits, background before events. Key presses
        // are selected so that a test can see keys that went to the host.
        const uint32_t values[] = {0x00303030, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, static_cast<uint16_t>(parent_width),
                          static_cast<uint16_t>(parent_height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, parent);
        // The id is made on the client side, so the round trip ensures the window exists before
        // the editor's connection refers to it.
        sync();
    }
    ~Display() {
        if (c) xcb_disconnect(c);
    }
    bool ok() const { return c && !xcb_connection_has_error(c) && parent; }
    // The server handles a connection's requests in order, so once this reply arrives everything
    // sent before it has been processed.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    std::vector<xcb_window_t> children(xcb_window_t w) {
        std::vector<xcb_window_t> out;
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t) return out;
        const xcb_window_t* kids = xcb_query_tree_children(t);
        // Copied because kids points into the reply, which is freed next.
        out.assign(kids, kids + xcb_query_tree_children_length(t));
        std::free(t);
        return out;
    }
    // Mapped override-redirect windows on the root (open pop-up menus).
    std::vector<xcb_window_t> popups() {
        std::vector<xcb_window_t> out;
        for (xcb_window_t w : children(screen->root)) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            // A window may vanish after the tree was read; its missing reply just leaves it out.
            if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) out.push_back(w);
            std::free(a);
        }
        return out;
    }
    // The position is relative to the window's own parent. On false the outputs are left as they
    // were.
    bool geometry(xcb_window_t w, int& x, int& y, int& width, int& height) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g) return false;
        x = g->x;
        y = g->y;
        width = g->width;
        height = g->height;
        std::free(g);
        return true;
    }
    bool viewable(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return v;
    }
    xcb_window_t focus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t f = r ? r->focus : 0;
        std::free(r);
        return f;
    }

    // XTEST input at root coordinates.
    void move(int x, int y) {
        // The detail of 0 makes the position absolute rather than a relative step.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        sync();
    }
    // Acts wherever the pointer is, so move() comes first.
    void button(int b, bool down) {
        xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(b), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }
    void key(uint8_t keycode) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t parent = 0;
};

// Keycodes of the evdev keymap Xvfb starts with.
constexpr uint8_t keycode_a = 38;
constexpr uint8_t keycode_escape = 9;
constexpr uint8_t keycode_left = 113;

}  // namespace x11_test
