// The process's one X connection, shared by every editor window (servers allow few clients, and a
// host may show many plug-in windows). Opened by the first window, closed with the last.
//
// Invariants:
// - Used on the UI thread only; `acquire`/`release` are guarded so that hosts opening editors from
//   different threads still count right.
// - Errors never reach a process-wide handler: requests that can fail are checked or their errors
//   arrive as events that the windows drop.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace jsfx::platform::xcb {

class XcbWindow;

struct Atoms {
    xcb_atom_t xembed_info, xembed, wm_state, net_wm_window_type, net_wm_window_type_popup_menu;
    xcb_atom_t xdnd_aware, xdnd_proxy, xdnd_enter, xdnd_position, xdnd_status, xdnd_leave, xdnd_drop,
        xdnd_finished, xdnd_selection, xdnd_type_list, xdnd_action_copy, uri_list, drop_property;
};

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    Atoms atoms{};
    bool shm = false;               // MIT-SHM offered and a first attach worked
    uint32_t max_request_bytes = 0;
    uint8_t xkb_first_event = 0;
    int32_t keyboard_device = -1;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* key_state = nullptr;
    xcb_font_t cursor_font = 0;
    xcb_cursor_t cursors[5] = {};
    std::vector<XcbWindow*> windows;
    int users = 0;
    WindowTraffic traffic;

    // The interned atom (0 when the server did not answer).
    xcb_atom_t atom(const char* name);
    // Re-reads the keymap (after the keyboard or its mapping changed).
    void load_keymap();
    // The glyph cursor for a shape, made on first use (0 when it cannot be made).
    xcb_cursor_t cursor(Cursor shape);
    // Hands every waiting event to its window; marks all windows lost when the connection broke.
    void dispatch();
    void route(xcb_generic_event_t* ev);
    // True when the request's error (if any) arrived; frees the error.
    bool failed(xcb_void_cookie_t cookie);
    void count(uint64_t bytes) {
        traffic.bytes += bytes;
        ++traffic.images;
    }
};

// The shared connection, opened on first use; null when no display can be reached.
Connection* acquire();
void release(Connection* connection);

// The key a keysym names, and the modifier bits of an X state mask.
NamedKey named_key(uint32_t keysym);
unsigned modifier_bits(uint16_t state);

}  // namespace jsfx::platform::xcb
