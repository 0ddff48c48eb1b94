/*
 * Places a child window inside a host's X window, sends it pixels and turns its X events into
 * listener calls. A window takes a share of the common connection when it is made and returns it
 * in its destructor, and `create` enters it in the connection's list. `handle` answers false for
 * events that belong to another window. Two flags steer teardown: `created_` means there is a
 * server window left to destroy, `alive_` that the window may still be used. File drops run as a
 * chain of client messages that ends in `handle_selection`.
 */
#include "platform/window/xcb_window.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace jsfx::platform {

// X ids have 32 bits, so a larger parent value cannot name a window and is refused along with 0.
// Null is returned for every failure.
std::unique_ptr<Window> create_x11_window(uint64_t parent, int width, int height, const std::string& name,
                                          WindowListener& listener) {
    if (parent == 0 || parent > 0xffffffffu || width < 1 || height < 1) return nullptr;
    xcb::Connection* k = xcb::acquire();
    if (!k) return nullptr;
    // From here on the window's destructor gives the connection back; only a failed allocation has
    // to release it by hand.
    auto* w = new (std::nothrow) xcb::XcbWindow(*k, listener);
    if (!w) {
        xcb::release(k);
        return nullptr;
    }
    std::unique_ptr<Window> window(w);
    // On failure the unique pointer destroys the half-made window, and the destructor undoes
    // whatever `create` had reached.
    if (!w->create(static_cast<xcb_window_t>(parent), width, height, name)) return nullptr;
    return window;
}

}  // namespace jsfx::platform

namespace jsfx::platform::xcb {

namespace {
// Flag bit in the XEMBED info property that asks the embedder to keep the window mapped.
constexpr uint32_t xembed_mapped = 1;
// The protocol version announced to drag sources in the XdndAware property.
constexpr uint32_t xdnd_version = 5;
}  // namespace

// Returns false on failure without cleaning up what was already made; the members always describe
// what exists, so the destructor can finish the job.
bool XcbWindow::create(xcb_window_t parent, int width, int height, const std::string& name) {
    xcb_connection_t* c = k_.c;
    // Serves two purposes: it proves that the parent exists and yields its depth, which the new
    // window inherits and `present` has to match.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr);
    if (!geometry) return false;  // no such parent
    depth_ = geometry->depth;
    std::free(geometry);
    parent_ = parent;
    // X carries positions as signed 16-bit numbers, so a width of 40000 becomes 32767.
    width_ = std::min(width, 32767);
    height_ = std::min(height, 32767);
    window_ = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS |
                            XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // In mask bit order: background pixel first, then the event mask.
    const uint32_t values[] = {0, events};
    if (k_.failed(xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window_, parent, 0, 0,
                                            static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0,
                                            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values))) {
        window_ = 0;
        return false;
    }
    // Set before the list insertion, so that if that throws, the destructor still destroys the
    // window.
    created_ = alive_ = true;
    try {
        k_.windows.push_back(this);
    } catch (...) {
        return false;
    }
    gc_ = xcb_generate_id(c);
    // Checked, so that an id the server refused is never drawn with or freed. Setup carries on,
    // and the last line reports the failure.
    if (k_.failed(xcb_create_gc_checked(c, gc_, window_, 0, nullptr))) gc_ = 0;
    // Two words: the protocol version, 0, and the flags.
    const uint32_t info[2] = {0, xembed_mapped};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, k_.atoms.xembed_info, k_.atoms.xembed_info, 32, 2, info);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, k_.atoms.xdnd_aware, XCB_ATOM_ATOM, 32, 1, &xdnd_version);
    // WM_CLASS: instance and class name, each ending in a zero byte.
    const std::string wm_class = name + '\0' + name + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wm_class.size()), wm_class.data());
    // Comes after the window exists, because the properties set there carry its id.
    set_drop_proxies();
    xcb_map_window(c, window_);
    xcb_flush(c);
    return gc_ != 0;
}

// The order matters: the native window goes while the connection is still held, the list entry
// next so that no event reaches a dead object, and the connection last, since releasing it may
// close it. Erasing is harmless when `create` failed before the insertion.
XcbWindow::~XcbWindow() {
    destroy_native();
    auto& list = k_.windows;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    release(&k_);
}

// Can run more than once: each part checks or resets its own state, so a second call finds nothing
// to do.
void XcbWindow::destroy_native() {
    free_segment();
    // The host's windows may outlive ours (only the socket died): they must not name a dead proxy.
    if (!xcb_connection_has_error(k_.c)) clear_drop_proxies();
    // When the window went away by itself only the segment and the proxies needed cleaning.
    if (!created_) return;
    created_ = false;
    xcb_connection_t* c = k_.c;
    // Must happen while `alive_` is still true, because `set_keyboard_focus` refuses to act
    // afterwards.
    if (focus_taken_) set_keyboard_focus(false);
    if (gc_) xcb_free_gc(c, gc_);
    gc_ = 0;
    if (alive_) {
        // The parent may have died a moment ago: a BadWindow here is expected and harmless.
        xcb_generic_error_t* e = xcb_request_check(c, xcb_destroy_window_checked(c, window_));
        std::free(e);
    }
    alive_ = false;
    xcb_flush(c);
}

// Tells the listener at most once. `alive_` drops first, so calls the listener makes back into the
// window return early, and the cancel flag ends a menu loop that is still running.
void XcbWindow::window_gone() {
    if (!alive_) return;
    alive_ = false;
    popup_cancelled_ = true;
    listener_.on_window_lost();
}

void XcbWindow::connection_lost() {
    // The server removes a client's windows when its connection ends, so there is nothing left to
    // destroy.
    created_ = false;
    window_gone();
}

// The stored size is the one asked for, and `present` clips to it; the ConfigureNotify that
// follows is not read back.
void XcbWindow::set_size(int width, int height) {
    if (!alive_ || width < 1 || height < 1) return;
    width_ = std::min(width, 32767);
    height_ = std::min(height, 32767);
    const uint32_t size[2] = {static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
    xcb_configure_window(k_.c, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(k_.c);
}

// `pixels` points at row 0 of the whole frame, not at `first_row`, and `span` is the distance
// between rows in pixels, not bytes. The rows must lie inside the frame.
bool XcbWindow::present(const uint32_t* pixels, int width, int height, int span, int first_row, int rows) {
    if (!alive_ || !gc_ || !pixels || width < 1 || height < 1 || first_row < 0 || rows < 1 || first_row + rows > height)
        return false;
    if (depth_ != 24 && depth_ != 32) return false;  // the pixel words fit only 24/32-bit visuals
    const bool ok = k_.shm ? present_shm(pixels, width, height, span, first_row, rows)
                           : present_plain(pixels, width, height, span, first_row, rows);
    xcb_flush(k_.c);
    return ok;
}

// Reuses the segment while it is large enough and never shrinks it: after an 800 x 600 frame
// (1920000 bytes), a 640 x 480 one (1228800) needs no new segment. On failure the members are back
// to "no segment".
bool XcbWindow::ensure_segment(std::size_t bytes) {
    if (shm_addr_ && shm_size_ >= bytes) return true;
    free_segment();
    shm_id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm_id_ < 0) return false;
    shm_addr_ = shmat(shm_id_, nullptr, 0);
    // shmat reports failure as -1, not null. It is turned into null because the rest of the class
    // takes a non-null address to mean a usable segment.
    if (shm_addr_ == reinterpret_cast<void*>(-1)) {
        shm_addr_ = nullptr;
        shmctl(shm_id_, IPC_RMID, nullptr);
        shm_id_ = -1;
        return false;
    }
    // The checked attach waits for the server's answer, so the server holds the segment before it
    // is marked for removal below.
    shm_seg_ = xcb_generate_id(k_.c);
    const bool attached =
        !k_.failed(xcb_shm_attach_checked(k_.c, shm_seg_, static_cast<uint32_t>(shm_id_), 0));
    // Marked for removal at once: the segment goes away with us even if the host crashes.
    shmctl(shm_id_, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(shm_addr_);
        shm_addr_ = nullptr;
        shm_id_ = -1;
        shm_seg_ = 0;
        return false;
    }
    shm_size_ = bytes;
    return true;
}

// The detach is queued behind any image request already sent, and the server handles them in
// order, so an image in flight is still read from its own mapping after ours is gone.
void XcbWindow::free_segment() {
    if (!shm_addr_) return;
    if (shm_seg_ && !xcb_connection_has_error(k_.c)) xcb_shm_detach(k_.c, shm_seg_);
    xcb_flush(k_.c);
    shmdt(shm_addr_);
    shm_addr_ = nullptr;
    shm_size_ = 0;
    shm_id_ = -1;
    shm_seg_ = 0;
    shm_pending_ = false;
}

bool XcbWindow::present_shm(const uint32_t* pixels, int width, int height, int span, int first_row, int rows) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The segment has room for the full frame, so each row keeps its own place whatever part is
    // sent. Falling back clears a flag on the shared connection, which moves every window to plain
    // images.
    if (!ensure_segment(bytes)) {
        k_.shm = false;  // not usable here (remote display, separate IPC namespace): plain images from now on
        return present_plain(pixels, width, height, span, first_row, rows);
    }
    if (shm_pending_) {
        // The server reads the segment when it handles the request: one round trip makes sure it has.
        std::free(xcb_get_input_focus_reply(k_.c, xcb_get_input_focus(k_.c), nullptr));
        shm_pending_ = false;
    }
    auto* dst = static_cast<uint32_t*>(shm_addr_);
    // Rows are packed at `width` in the segment even when the source has a wider span.
    for (int y = first_row; y < first_row + rows; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * width, pixels + static_cast<std::ptrdiff_t>(y) * span,
                    static_cast<std::size_t>(width) * 4);
    // Clips to the window: rows 100 to 149 in a window 120 high leave a height of 20. Nothing
    // visible is left when the result is below 1, and that counts as success.
    const int w = std::min(width, width_), h = std::min(first_row + rows, height_) - first_row;
    if (w < 1 || h < 1) return true;
    // The source rectangle starts at `first_row` within the full image and lands on the same row
    // of the window. No completion event is requested, hence the round trip before the segment is
    // next written.
    xcb_shm_put_image(k_.c, window_, gc_, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      static_cast<uint16_t>(first_row), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                      static_cast<int16_t>(first_row), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shm_seg_, 0);
    shm_pending_ = true;
    // Only the request itself crosses the socket; the pixels stay in shared memory.
    k_.count(40);
    return true;
}

// Sends the rows through the socket in bands small enough for one request each.
bool XcbWindow::present_plain(const uint32_t* pixels, int width, int height, int span, int first_row, int rows) {
    (void)height;
    const int w = std::min(width, width_);
    const int last = std::min(first_row + rows, height_);
    if (w < 1 || last <= first_row) return true;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    const std::size_t limit = k_.max_request_bytes > 64 ? k_.max_request_bytes - 64 : 0;
    // With a limit of 262080 bytes and a width of 1000, a row takes 4000 bytes and a band 65 rows,
    // so 200 rows go out as 65, 65, 65 and 5.
    const int band_rows = std::max(1, static_cast<int>(std::min<std::size_t>(limit / row_bytes, 4096)));
    // A single row cannot be split, so a window too wide for one request fails here, as does an
    // unknown request size, which leaves the limit at 0.
    if (row_bytes > limit) return false;
    for (int y = first_row; y < last; y += band_rows) {
        const int n = std::min(band_rows, last - y);
        const uint8_t* data;
        // Rows that already touch each other go out straight from the caller's buffer. Otherwise,
        // also when the window clips the width, they are packed into `band_`, which is a member so
        // that its memory is kept between frames.
        if (span == w) {
            data = reinterpret_cast<const uint8_t*>(pixels + static_cast<std::ptrdiff_t>(y) * span);
        } else {
            try {
                band_.resize(static_cast<std::size_t>(w) * n);
            } catch (...) {
                return false;
            }
            for (int r = 0; r < n; ++r)
                std::memcpy(&band_[static_cast<std::size_t>(r) * w], pixels + static_cast<std::ptrdiff_t>(y + r) * span,
                            row_bytes);
            data = reinterpret_cast<const uint8_t*>(band_.data());
        }
        const uint32_t length = static_cast<uint32_t>(row_bytes * n);
        xcb_put_image(k_.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(w), static_cast<uint16_t>(n),
                      0, static_cast<int16_t>(y), 0, depth_, length, data);
        k_.count(24 + length);
    }
    return true;
}

// Taking the focus remembers who had it; giving it back restores that. The result tells whether
// this call changed something, so false is also the answer when there was nothing to do.
bool XcbWindow::set_keyboard_focus(bool take) {
    if (!alive_) return false;
    xcb_connection_t* c = k_.c;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t now = r ? r->focus : 0;
    std::free(r);
    if (take) {
        // Returning before the save keeps `focus_before_` from being overwritten with this very
        // window.
        if (now == window_) return false;
        focus_before_ = now;
        focus_taken_ = true;
        return !k_.failed(xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME));
    }
    // Someone else has taken the focus in the meantime, and it must not be pulled away from them.
    if (now != window_) {
        focus_taken_ = false;
        return false;
    }
    focus_taken_ = false;
    // Back to the window that had it; when that one is gone, to the host's parent window.
    const xcb_window_t back = focus_before_ > XCB_INPUT_FOCUS_POINTER_ROOT ? focus_before_ : parent_;
    // The request fails when the window is gone or not viewable; the focus is then set to follow
    // the pointer. The second `failed` is called just to collect and free an error.
    if (k_.failed(xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, back, XCB_CURRENT_TIME)))
        k_.failed(xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                                              XCB_CURRENT_TIME));
    return true;
}

void XcbWindow::set_cursor(Cursor cursor) {
    // Skips the request when the shape is unchanged, so this is cheap to call on each pointer
    // move.
    if (!alive_ || cursor == cursor_) return;
    cursor_ = cursor;
    // A value of 0 stands for no cursor, and X then shows the parent's.
    const uint32_t value = k_.cursor(cursor);
    xcb_change_window_attributes(k_.c, window_, XCB_CW_CURSOR, &value);
    xcb_flush(k_.c);
}

// Without a keyboard state the listener still gets the key code and modifiers, with the named key
// and character left at their defaults.
void XcbWindow::handle_key(const xcb_key_press_event_t* ev, bool down) {
    KeyEvent key;
    key.down = down;
    key.modifiers = modifier_bits(ev->state);
    key.physical_key = ev->detail;
    if (k_.key_state) {
        // Mirror the state each event carries (forwarded events carry the host's).
        xkb_state_update_mask(k_.key_state, ev->state & 0xff, 0, 0, 0, 0, (ev->state >> 13) & 3);
        // Looked up after the state update, so that Shift with the A key yields "A" and not "a".
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(k_.key_state, ev->detail);
        key.key = named_key(sym);
        key.character = xkb_state_key_get_utf32(k_.key_state, ev->detail);
    }
    listener_.on_key(key);
}

// True means the event was meant for this window, even if nothing was done with it. The event
// stays the caller's to free.
bool XcbWindow::handle(xcb_generic_event_t* ev) {
    // Clears the mark of events sent by another client, so that keys forwarded by a host are
    // handled like real ones.
    const uint8_t type = ev->response_type & 0x7f;
    switch (type) {
        case XCB_EXPOSE: {
            auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
            if (e->window != window_) return false;
            if (e->count == 0) listener_.on_expose();
            return true;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            auto* e = reinterpret_cast<xcb_button_press_event_t*>(ev);
            if (e->event != window_) return false;
            last_state_ = e->state;
            const bool down = type == XCB_BUTTON_PRESS;
            // X reports the wheel as buttons: 4 is up, 5 is down, and each notch gives a press and
            // a release. Counting the press alone makes one step per notch.
            if (e->detail == 4 || e->detail == 5) {
                if (down) listener_.on_wheel(e->detail == 4 ? 1.0 : -1.0, e->event_x, e->event_y);
                return true;
            }
            if (e->detail == 6 || e->detail == 7) return true;  // horizontal wheel: not used
            const PointerButton b = e->detail == 1   ? PointerButton::left
                                    : e->detail == 2 ? PointerButton::middle
                                    : e->detail == 3 ? PointerButton::right
                                                     : PointerButton::other;
            listener_.on_button(b, down, e->event_x, e->event_y);
            return true;
        }
        case XCB_MOTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
            if (e->event != window_) return false;
            last_state_ = e->state;
            listener_.on_pointer_move(e->event_x, e->event_y);
            return true;
        }
        case XCB_LEAVE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_leave_notify_event_t*>(ev);
            if (e->event != window_) return false;
            // With this detail the pointer has moved into a child window and is still inside this
            // one.
            if (e->detail != XCB_NOTIFY_DETAIL_INFERIOR) listener_.on_pointer_leave();
            return true;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
            if (e->event != window_) return false;
            last_state_ = e->state;
            handle_key(e, type == XCB_KEY_PRESS);
            return true;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
            if (e->window != window_) return false;
            created_ = false;  // nothing left to destroy
            window_gone();
            return true;
        }
        case XCB_REPARENT_NOTIFY: {
            auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
            if (e->window != window_) return false;
            // Back at the root: the embedder went away and its save-set handed us over.
            if (k_.screen && e->parent == k_.screen->root) {
                xcb_unmap_window(k_.c, window_);
                destroy_native();
                window_gone();
            }
            return true;
        }
        case XCB_CLIENT_MESSAGE: {
            auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
            // A source that follows a proxy sends the message here but leaves the ancestor's id in
            // the window field, so the ancestors marked by `set_drop_proxies` have to be accepted
            // too.
            if (e->window != window_ && e->window != drag_target_ &&
                std::find(proxied_.begin(), proxied_.end(), e->window) == proxied_.end())
                return false;
            handle_client_message(e);
            return true;
        }
        case XCB_SELECTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            if (e->requestor != window_) return false;
            handle_selection(e);
            return true;
        }
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // The three events share the layout of their first fields, so one cast is enough to
            // read the window.
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
            return e->window == window_;
        }
        default: return false;
    }
}

// ---- drag and drop (XDND) ----

void XcbWindow::set_drop_proxies() {
    // Sources talk to top-level windows only: every ancestor up to the top level names this window as
    // its proxy, unless it takes drops itself.
    xcb_connection_t* c = k_.c;
    const xcb_window_t self = window_;
    // The XDND protocol has a proxy window name itself as well, which lets a source tell a live
    // proxy from a stale entry.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, k_.atoms.xdnd_proxy, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_window_t w = parent_;
    // Each level costs several round trips, and the limit bounds the walk.
    for (int depth = 0; w && depth < 32; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) break;
        const xcb_window_t up = tree->parent, root = tree->root;
        std::free(tree);
        if (w == root) break;
        bool taken = false;
        for (xcb_atom_t a : {k_.atoms.xdnd_aware, k_.atoms.xdnd_proxy}) {
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
            // The type is none exactly when the property does not exist; the content does not
            // matter here.
            if (p && p->type != XCB_NONE) taken = true;
            std::free(p);
        }
        if (!taken) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, k_.atoms.xdnd_proxy, XCB_ATOM_WINDOW, 32, 1, &self);
            try {
                proxied_.push_back(w);
            } catch (...) {
                // An ancestor that cannot be remembered would never be cleaned up, so its mark is
                // taken back at once.
                xcb_delete_property(c, w, k_.atoms.xdnd_proxy);
            }
        }
        // `w` was the top-level window; the root itself is never marked.
        if (up == root) break;
        w = up;
    }
}

void XcbWindow::clear_drop_proxies() {
    xcb_connection_t* c = k_.c;
    for (xcb_window_t w : proxied_) {
        // Only our own entry goes; an ancestor that is gone already answers nothing.
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, k_.atoms.xdnd_proxy, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool ours = p && xcb_get_property_value_length(p) == 4 &&
                          *static_cast<const xcb_window_t*>(xcb_get_property_value(p)) == window_;
        std::free(p);
        // The checked request collects a possible error here, so that it does not turn up later
        // among the events.
        if (ours) std::free(xcb_request_check(c, xcb_delete_property_checked(c, w, k_.atoms.xdnd_proxy)));
    }
    proxied_.clear();
}

// Sends one message to the drag source. With an empty event mask X delivers it to the client that
// created the window `to`.
void XcbWindow::send_xdnd(xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3,
                          uint32_t d4) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = to;
    m.type = type;
    m.data.data32[0] = d0;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    m.data.data32[3] = d3;
    m.data.data32[4] = d4;
    xcb_send_event(k_.c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(k_.c);
}

// A drag arrives as one enter, a run of positions, and then a leave or a drop. Whether it is
// accepted is decided once, at the enter, and kept in `drag_accept_` for the later messages.
void XcbWindow::handle_client_message(const xcb_client_message_event_t* e) {
    const Atoms& a = k_.atoms;
    xcb_connection_t* c = k_.c;
    if (e->type == a.xdnd_enter) {
        drag_source_ = e->data.data32[0];
        // Replies must name the window the source believes it is talking to, which may be an
        // ancestor of this one.
        drag_target_ = e->window;
        drag_accept_ = false;
        // Bit 0 says that the source offers more than three types and lists them in a property on
        // its window; otherwise words 2 to 4 hold them.
        if (e->data.data32[1] & 1) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, drag_source_, a.xdnd_type_list, XCB_ATOM_ATOM, 0, 256), nullptr);
            if (p && p->format == 32) {
                const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
                const int n = xcb_get_property_value_length(p) / 4;
                for (int i = 0; i < n; ++i) drag_accept_ = drag_accept_ || types[i] == a.uri_list;
            }
            std::free(p);
        } else {
            for (int i = 2; i <= 4; ++i) drag_accept_ = drag_accept_ || e->data.data32[i] == a.uri_list;
        }
    } else if (e->type == a.xdnd_position) {
        // The root position is packed with x in the high half and y in the low: 0x012C00C8 is
        // (300, 200). The signed casts keep positions left of or above the origin negative.
        const int16_t rx = static_cast<int16_t>(e->data.data32[2] >> 16), ry = static_cast<int16_t>(e->data.data32[2]);
        if (k_.screen) {
            xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, k_.screen->root, window_, rx, ry), nullptr);
            if (t) {
                drag_x_ = t->dst_x;
                drag_y_ = t->dst_y;
            }
            std::free(t);
        }
        // The source waits for this answer to each position. The empty rectangle asks it to keep
        // sending them.
        send_xdnd(e->data.data32[0], a.xdnd_status, e->window, drag_accept_ ? 1u : 0u, 0, 0,
                  drag_accept_ ? a.xdnd_action_copy : 0u);
    } else if (e->type == a.xdnd_leave) {
        drag_source_ = 0;
        drag_accept_ = false;
    } else if (e->type == a.xdnd_drop) {
        drag_source_ = e->data.data32[0];
        drag_target_ = e->window;
        if (!drag_accept_) {
            // Even a refused drop has to be finished, or the source would go on waiting for it.
            send_xdnd(drag_source_, a.xdnd_finished, drag_target_, 0, 0, 0, 0);
            return;
        }
        // Asks the source to write the list into `drop_property`, using the drop's own timestamp.
        // The data comes later as a SelectionNotify, so `drag_source_` has to survive until then.
        xcb_convert_selection(c, window_, a.xdnd_selection, a.uri_list, a.drop_property, e->data.data32[2]);
        xcb_flush(c);
    }
}

// Last step of a drop: reads the paths, reports the outcome to the source and hands the paths to
// the listener.
void XcbWindow::handle_selection(const xcb_selection_notify_event_t* e) {
    const Atoms& a = k_.atoms;
    std::vector<std::string> paths;
    // No property means that the source could not convert the data; the list stays empty and the
    // drop is reported as refused.
    if (e->property != XCB_NONE) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            k_.c, xcb_get_property(k_.c, 1, window_, e->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        // Text comes in units of 8 bits. An incremental transfer announces itself with format 32
        // and is treated as having no paths.
        if (p && p->format == 8) {
            try {
                const std::string text(static_cast<const char*>(xcb_get_property_value(p)),
                                       static_cast<std::size_t>(xcb_get_property_value_length(p)));
                paths = file_paths_from_uri_list(text);
            } catch (...) {
                paths.clear();
            }
        }
        std::free(p);
    }
    const bool accepted = !paths.empty();
    // The source is answered before the listener runs, so slow work on the files does not keep it
    // waiting.
    if (drag_source_)
        send_xdnd(drag_source_, a.xdnd_finished, drag_target_ ? drag_target_ : window_, accepted ? 1u : 0u,
                  accepted ? a.xdnd_action_copy : 0u, 0, 0);
    drag_source_ = 0;
    drag_accept_ = false;
    // Called with an empty list too, at the place given by the last position message.
    listener_.on_drop(paths, drag_x_, drag_y_);
}

}  // namespace jsfx::platform::xcb
