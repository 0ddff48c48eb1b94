/*
 * Keeps one X connection for the whole process, opened by the first acquire and closed by the last
 * release. Opening it interns the atoms, tests for shared memory and loads the keymap. dispatch
 * then drains the event queue and route either reloads the keymap or offers the event to the
 * windows in turn. Traffic totals outlive a connection, because release folds them into a static
 * before deleting it.
 */
#include "platform/window/xcb_connection.h"

#include <xcb/shm.h>
// The XKB protocol header names a field `explicit`, a C++ keyword.
#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/window/xcb_window.h"

namespace jsfx::platform::xcb {

namespace {

// Guards the shared pointer, its user count and the closed totals; event dispatch does not take
// it.
std::mutex connection_mutex;
Connection* shared_connection = nullptr;
WindowTraffic closed_traffic;  // traffic of connections already closed

// A missing reply, as on a broken connection, counts as an absent extension.
bool has_extension(xcb_connection_t* c, const char* name) {
    xcb_query_extension_reply_t* r =
        xcb_query_extension_reply(c, xcb_query_extension(c, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const bool present = r && r->present;
    std::free(r);
    return present;
}

// Sets up XKB as far as the server allows. An early return does not fail the connection; it only
// leaves it without a loaded keymap.
void setup_keyboard(Connection& k) {
    uint16_t major = 0, minor = 0;
    uint8_t base_event = 0, base_error = 0;
    if (!xkb_x11_setup_xkb_extension(k.c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &base_event, &base_error))
        return;
    // XKB events all arrive under this one code, which route compares with the event type.
    k.xkb_first_event = base_event;
    k.keyboard_device = xkb_x11_get_core_keyboard_device_id(k.c);
    k.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!k.xkb || k.keyboard_device < 0) return;
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t map_parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                               XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                               XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Both event types are selected whole (the second `events` is the select-all mask), so no
    // detail list is needed. Selecting before the first load means a layout change in between
    // still arrives as an event and triggers a reload.
    xcb_xkb_select_events(k.c, static_cast<xcb_xkb_device_spec_t>(k.keyboard_device), events, 0, events, map_parts,
                          map_parts, nullptr);
    k.load_keymap();
}

Connection* open_connection() {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    // xcb_connect reports failure through an error state on the object, which must still be
    // disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    auto* k = new (std::nothrow) Connection;
    if (!k) {
        xcb_disconnect(c);
        return nullptr;
    }
    k->c = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the default screen that xcb_connect reported; if the list ends before it, `screen`
    // is null.
    for (int i = 0; it.rem && i < screen_number; ++i) xcb_screen_next(&it);
    k->screen = it.rem ? it.data : nullptr;
    // The server counts request length in 4-byte units: 65535 units give 262140 bytes.
    k->max_request_bytes = xcb_get_maximum_request_length(c) * 4;
    Atoms& a = k->atoms;
    a.xembed_info = k->atom("_XEMBED_INFO");
    a.xembed = k->atom("_XEMBED");
    a.wm_state = k->atom("WM_STATE");
    a.net_wm_window_type = k->atom("_NET_WM_WINDOW_TYPE");
    a.net_wm_window_type_popup_menu = k->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    a.xdnd_aware = k->atom("XdndAware");
    a.xdnd_proxy = k->atom("XdndProxy");
    a.xdnd_enter = k->atom("XdndEnter");
    a.xdnd_position = k->atom("XdndPosition");
    a.xdnd_status = k->atom("XdndStatus");
    a.xdnd_leave = k->atom("XdndLeave");
    a.xdnd_drop = k->atom("XdndDrop");
    a.xdnd_finished = k->atom("XdndFinished");
    a.xdnd_selection = k->atom("XdndSelection");
    a.xdnd_type_list = k->atom("XdndTypeList");
    a.xdnd_action_copy = k->atom("XdndActionCopy");
    a.uri_list = k->atom("text/uri-list");
    a.drop_property = k->atom("TOLVANEK_DROP");
    // The variable's presence alone turns shared memory off, whatever its value.
    k->shm = has_extension(c, "MIT-SHM") && std::getenv("TOLVANEK_NO_SHM") == nullptr;
    setup_keyboard(*k);
    return k;
}

}  // namespace

// Waits for the server's answer. The 0 passed as only-if-exists makes the server create an unknown
// name, so a result of 0 means the request failed.
xcb_atom_t Connection::atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// Builds the new map and state completely before dropping the old pair, so a failed reload leaves
// the previous keymap working. The state is read from the device and so starts with its current
// modifiers.
void Connection::load_keymap() {
    if (!xkb || keyboard_device < 0) return;
    xkb_keymap* map = xkb_x11_keymap_new_from_device(xkb, c, keyboard_device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!map) return;
    xkb_state* state = xkb_x11_state_new_from_device(map, c, keyboard_device);
    if (!state) {
        xkb_keymap_unref(map);
        return;
    }
    if (key_state) xkb_state_unref(key_state);
    if (keymap) xkb_keymap_unref(keymap);
    keymap = map;
    key_state = state;
}

// Creates each shape on first use and caches it by its enum value. Returns 0 for an unknown shape
// or a refused request; a failure is not cached, so the next call tries again.
xcb_cursor_t Connection::cursor(Cursor shape) {
    const int i = static_cast<int>(shape);
    // The limit must match the size of `glyphs`, whose order follows the Cursor enum.
    if (i < 0 || i >= 5) return 0;
    if (cursors[i]) return cursors[i];
    if (!cursor_font) {
        cursor_font = xcb_generate_id(c);
        if (failed(xcb_open_font_checked(c, cursor_font, 6, "cursor"))) {
            cursor_font = 0;
            return 0;
        }
    }
    // Glyphs of the standard cursor font: left_ptr, sb_h_double_arrow, sb_v_double_arrow, fleur, hand2.
    static const uint16_t glyphs[5] = {68, 108, 116, 52, 60};
    const xcb_cursor_t made = xcb_generate_id(c);
    // In the cursor font each shape's mask is the next glyph, so the arrow uses 68 with mask 69.
    // The colours are black on white.
    if (failed(xcb_create_glyph_cursor_checked(c, made, cursor_font, cursor_font, glyphs[i], glyphs[i] + 1, 0, 0, 0,
                                               0xffff, 0xffff, 0xffff)))
        return 0;
    cursors[i] = made;
    return made;
}

// Waits for the server to process the request, so it costs a round trip; the cookie must come from
// a _checked call.
bool Connection::failed(xcb_void_cookie_t cookie) {
    xcb_generic_error_t* e = xcb_request_check(c, cookie);
    if (!e) return false;
    std::free(e);
    return true;
}

void Connection::dispatch() {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        route(ev);
        std::free(ev);
    }
    // The poll returns null for an empty queue and for a broken connection alike, so only this
    // test tells them apart. The loop below runs over a copy because connection_lost may change
    // `windows`.
    if (xcb_connection_has_error(c))
        for (XcbWindow* w : std::vector<XcbWindow*>(windows)) w->connection_lost();
}

void Connection::route(xcb_generic_event_t* ev) {
    // The top bit marks events sent by another client, as drag-and-drop messages are; masking it
    // lets them match the ordinary types.
    const uint8_t type = ev->response_type & 0x7f;
    if (type == 0) return;  // an error of an unchecked request: nothing to do
    if (xkb_first_event && type == xkb_first_event) {
        // The XKB event kind is in the second byte.
        const uint8_t xkb_type = reinterpret_cast<const uint8_t*>(ev)[1];
        if (xkb_type == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkb_type == XCB_XKB_MAP_NOTIFY) load_keymap();
        return;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        load_keymap();
        return;
    }
    // The first window that returns true takes the event. A copy is walked so that a handler
    // changing `windows` does not invalidate the loop.
    for (XcbWindow* w : std::vector<XcbWindow*>(windows))
        if (w->handle(ev)) return;
}

// Each non-null result needs one release. A failed opening leaves the pointer null, so the next
// acquire tries again.
Connection* acquire() {
    std::lock_guard<std::mutex> lock(connection_mutex);
    if (!shared_connection) shared_connection = open_connection();
    if (shared_connection) ++shared_connection->users;
    return shared_connection;
}

void release(Connection* k) {
    std::lock_guard<std::mutex> lock(connection_mutex);
    // The tests run in this order so that a null or unknown pointer never lowers the count.
    if (!k || k != shared_connection || --k->users > 0) return;
    // Added before the delete, so x11_traffic does not fall back when the last window closes.
    closed_traffic.bytes += k->traffic.bytes;
    closed_traffic.images += k->traffic.images;
    if (k->key_state) xkb_state_unref(k->key_state);
    if (k->keymap) xkb_keymap_unref(k->keymap);
    if (k->xkb) xkb_context_unref(k->xkb);
    xcb_disconnect(k->c);
    delete k;
    shared_connection = nullptr;
}

// Keypad navigation keys share the names of the main ones, but keypad Enter stays distinct from
// Return. A keysym with no case here, such as a letter, gives none.
NamedKey named_key(uint32_t sym) {
    switch (sym) {
        case XKB_KEY_BackSpace: return NamedKey::back;
        case XKB_KEY_Tab:
        // Shift+Tab usually arrives as this keysym.
        case XKB_KEY_ISO_Left_Tab: return NamedKey::tab;
        case XKB_KEY_Return: return NamedKey::return_key;
        case XKB_KEY_KP_Enter: return NamedKey::enter;
        case XKB_KEY_Escape: return NamedKey::escape;
        case XKB_KEY_space: return NamedKey::space;
        case XKB_KEY_End:
        case XKB_KEY_KP_End: return NamedKey::end;
        case XKB_KEY_Home:
        case XKB_KEY_KP_Home: return NamedKey::home;
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left: return NamedKey::left;
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up: return NamedKey::up;
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right: return NamedKey::right;
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down: return NamedKey::down;
        case XKB_KEY_Prior:
        case XKB_KEY_KP_Prior: return NamedKey::page_up;
        case XKB_KEY_Next:
        case XKB_KEY_KP_Next: return NamedKey::page_down;
        case XKB_KEY_Insert:
        case XKB_KEY_KP_Insert: return NamedKey::insert;
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete: return NamedKey::delete_key;
        default: return NamedKey::none;
    }
}

// Mod1 is taken as Alt and Mod4 as Super, the usual X layout; lock bits are dropped. A state of
// 0x05 (Shift 1, Control 4) gives 1 | 2 = 3.
unsigned modifier_bits(uint16_t state) {
    unsigned bits = 0;
    if (state & XCB_MOD_MASK_SHIFT) bits |= modifier::shift;
    if (state & XCB_MOD_MASK_CONTROL) bits |= modifier::control;
    if (state & XCB_MOD_MASK_1) bits |= modifier::alt;
    if (state & XCB_MOD_MASK_4) bits |= modifier::super;
    return bits;
}

}  // namespace jsfx::platform::xcb

namespace jsfx::platform {

WindowTraffic x11_traffic() {
    std::lock_guard<std::mutex> lock(xcb::connection_mutex);
    // Closed totals plus the live connection's: 1000 bytes closed and 200 live report 1200.
    WindowTraffic t = xcb::closed_traffic;
    if (xcb::shared_connection) {
        t.bytes += xcb::shared_connection->traffic.bytes;
        t.images += xcb::shared_connection->traffic.images;
    }
    return t;
}

}  // namespace jsfx::platform
