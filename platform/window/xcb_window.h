// The X11 editor window: a child of the host's parent window (XEmbed client that maps itself), its
// picture uploaded by MIT-SHM where the server offers it and by row bands of PutImage otherwise, input
// translated with xkbcommon, file drops by XDND, and pop-up menus as override-redirect windows with a
// pointer grab and a local event loop (xcb_menu.cpp).
//
// Invariants:
// - The window never outlives its connection reference; `destroy_native` is idempotent and tolerates
//   a window the server already destroyed (its parent died first).
// - A pop-up menu's windows and grabs are gone when popup_menu returns, whatever ended it.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "platform/window/xcb_connection.h"

namespace jsfx::platform::xcb {

class XcbWindow final : public Window {
public:
    XcbWindow(Connection& k, WindowListener& listener) : k_(k), listener_(listener) {}
    ~XcbWindow() override;
    // Creates the native window; false when the parent does not exist or the server refuses.
    bool create(xcb_window_t parent, int width, int height, const std::string& name);

    void set_size(int width, int height) override;
    bool present(const uint32_t* pixels, int width, int height, int span, int first_row, int rows) override;
    unsigned modifiers() override { return modifier_bits(last_state_); }
    bool set_keyboard_focus(bool take) override;
    void set_cursor(Cursor cursor) override;
    int popup_menu(const std::vector<MenuItem>& items, int x, int y, MenuPainter& painter) override;
    void cancel_popup() override { popup_cancelled_ = true; }
    int event_fd() const override { return xcb_get_file_descriptor(k_.c); }
    void dispatch_events() override { k_.dispatch(); }
    bool alive() const override { return alive_; }

    // Handles the event when it concerns this window; true then.
    bool handle(xcb_generic_event_t* ev);
    void connection_lost();
    xcb_window_t id() const { return window_; }

private:
    void destroy_native();
    void window_gone();
    bool present_shm(const uint32_t* pixels, int width, int height, int span, int first_row, int rows);
    bool present_plain(const uint32_t* pixels, int width, int height, int span, int first_row, int rows);
    bool ensure_segment(std::size_t bytes);
    void free_segment();
    void handle_key(const xcb_key_press_event_t* ev, bool down);
    void handle_client_message(const xcb_client_message_event_t* ev);
    void handle_selection(const xcb_selection_notify_event_t* ev);
    void send_xdnd(xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4);
    void set_drop_proxies();
    void clear_drop_proxies();

    Connection& k_;
    WindowListener& listener_;
    xcb_window_t window_ = 0;
    xcb_window_t parent_ = 0;
    xcb_gcontext_t gc_ = 0;
    uint8_t depth_ = 24;
    int width_ = 0, height_ = 0;
    bool alive_ = false;
    bool created_ = false;
    uint16_t last_state_ = 0;
    Cursor cursor_ = Cursor::arrow;
    // Keyboard focus taken from this window, given back to it afterwards.
    xcb_window_t focus_before_ = 0;
    bool focus_taken_ = false;
    // MIT-SHM segment.
    int shm_id_ = -1;
    void* shm_addr_ = nullptr;
    std::size_t shm_size_ = 0;
    uint32_t shm_seg_ = 0;
    bool shm_pending_ = false;  // the server may still read the segment
    std::vector<uint32_t> band_;  // rows packed for PutImage when the span is wider
    // XDND state.
    std::vector<xcb_window_t> proxied_;
    xcb_window_t drag_source_ = 0;
    xcb_window_t drag_target_ = 0;  // the window the source talks to (a proxied ancestor, or this one)
    bool drag_accept_ = false;
    double drag_x_ = 0, drag_y_ = 0;
    // Pop-up menus.
    bool in_popup_ = false;
    bool popup_cancelled_ = false;
};

}  // namespace jsfx::platform::xcb
