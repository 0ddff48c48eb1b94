// Pop-up menus on X11: each level is an override-redirect window on the root, painted by the caller's
// MenuPainter; the pointer and keyboard are grabbed and a local event loop runs until an item is
// chosen, the menu is dismissed, cancelled, or the editor's window disappears.
#include <poll.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/window/xcb_window.h"

namespace jsfx::platform::xcb {

namespace {

// A pointer that has moved less than this since the menu opened has not chosen anything yet (the
// release of the click that opened the menu lands there).
constexpr int still_pointer = 4;

// One open panel of the menu. `items` is borrowed: it points at the caller's vector or at the
// `submenu` of an item in it, so that tree has to stay put until the level is closed. Each level
// after the first belongs to the row highlighted in the level before it.
struct Level {
    const std::vector<MenuItem>* items = nullptr;
    MenuPanel panel;
    xcb_window_t window = 0;
    int x = 0, y = 0;
    // Index into `items`, or -1 while no row is lit; code that indexes with it has to test for -1
    // first.
    int highlighted = -1;
    // Width times height words with no gap between rows, which is why `paint` passes the width as
    // the span.
    std::vector<uint32_t> pixels;
};

bool selectable(const MenuItem& m) { return !m.separator && !m.disabled; }

// Holds the stack of open levels, deepest last, together with the grabs. Its lifetime is the
// menu's: `open` and then `grab` must succeed before `run`, and the destructor undoes both from
// whatever point was reached.
class MenuLoop {
public:
    MenuLoop(Connection& k, MenuPainter& painter) : k_(k), painter_(painter) {}
    // Releasing a grab that was never obtained does nothing in X, so this also serves the case
    // where `open` failed. The flush is needed because the requests would otherwise sit in the
    // output buffer with the menu still on screen.
    ~MenuLoop() {
        while (!levels_.empty()) close_level();
        xcb_ungrab_pointer(k_.c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(k_.c, XCB_CURRENT_TIME);
        xcb_flush(k_.c);
    }

    // Adds a level at a root position. On failure it returns false with the stack unchanged and no
    // window left behind.
    bool open(const std::vector<MenuItem>& items, int root_x, int root_y) {
        Level level;
        level.items = &items;
        level.panel = painter_.layout(items);
        const int w = std::max(level.panel.width, 1), h = std::max(level.panel.height, 1);
        const int sw = k_.screen->width_in_pixels, sh = k_.screen->height_in_pixels;
        // Shifts the panel back onto the screen: at root_x 1900 with a 200 pixel panel on a 1920
        // screen, x becomes 1720. A panel wider than the screen would give a negative value, so
        // the outer max pins it to 0 and its left edge stays visible.
        level.x = std::max(0, std::min(root_x, sw - w));
        level.y = std::max(0, std::min(root_y, sh - h));
        // Allocated before any server resource exists, so running out of memory here needs no
        // cleanup.
        try {
            level.pixels.assign(static_cast<std::size_t>(w) * h, 0);
        } catch (...) {
            return false;
        }
        level.window = xcb_generate_id(k_.c);
        // The values must follow the order of the mask bits, lowest first: background pixel,
        // override-redirect, event mask.
        const uint32_t values[] = {0, 1,
                                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS};
        if (k_.failed(xcb_create_window_checked(
                k_.c, k_.screen->root_depth, level.window, k_.screen->root, static_cast<int16_t>(level.x),
                static_cast<int16_t>(level.y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, k_.screen->root_visual,
                XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values)))
            return false;
        const xcb_atom_t kind = k_.atoms.net_wm_window_type_popup_menu;
        xcb_change_property(k_.c, XCB_PROP_MODE_REPLACE, level.window, k_.atoms.net_wm_window_type, XCB_ATOM_ATOM, 32, 1,
                            &kind);
        xcb_map_window(k_.c, level.window);
        // Until the level is on the stack nobody else would destroy its window, so a failed push
        // has to do it here.
        try {
            levels_.push_back(std::move(level));
        } catch (...) {
            xcb_destroy_window(k_.c, level.window);
            return false;
        }
        // Paints the stored copy, because `level` has been moved from and no longer owns its
        // pixels.
        paint(levels_.back());
        return true;
    }

    // Needs an open level, since the first level's window is the grab window. With owner events on
    // (the argument 1), events over this client's other windows are reported relative to those
    // windows, which is why the handlers work with root coordinates.
    bool grab() {
        const xcb_window_t w = levels_.front().window;
        const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
        // Another client may hold a grab for a moment (the host at a click): try a few times.
        for (int attempt = 0; attempt < 20; ++attempt) {
            xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
                k_.c,
                xcb_grab_pointer(k_.c, 1, w, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                 XCB_CURRENT_TIME),
                nullptr);
            const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(r);
            if (ok) break;
            // With no descriptors this is a plain 10 ms sleep, so 20 refused attempts cost about
            // 200 ms.
            poll(nullptr, 0, 10);
        }
        std::free(xcb_grab_keyboard_reply(
            k_.c, xcb_grab_keyboard(k_.c, 1, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
        return true;
    }

    // Runs until a choice; `stop` is checked between events (cancel, lost window).
    int run(const bool& cancelled, const bool& alive, xcb_window_t owner, int start_x, int start_y) {
        start_x_ = start_x;
        start_y_ = start_y;
        const int fd = xcb_get_file_descriptor(k_.c);
        for (;;) {
            // Both flags are references to the window's own members, so a change made while the
            // loop runs is seen on the next turn. The connection test is needed because a broken
            // connection makes the poll below return null, just as an empty queue does.
            if (cancelled || !alive || xcb_connection_has_error(k_.c)) return 0;
            xcb_flush(k_.c);
            xcb_generic_event_t* ev = xcb_poll_for_event(k_.c);
            if (!ev) {
                pollfd p{fd, POLLIN, 0};
                // The timeout bounds how long a cancel can go unnoticed when no events arrive:
                // about 50 ms.
                poll(&p, 1, 50);
                continue;
            }
            const int answer = handle(ev, owner);
            std::free(ev);
            if (answer >= 0) return answer;
        }
    }

    // The loop takes the destroy event off the queue itself, so `XcbWindow::handle` will not see
    // it; `popup_menu` reads this flag and does the window's bookkeeping instead.
    bool owner_destroyed = false;

private:
    // Renders the whole panel, then sends it in bands of rows that fit one request.
    void paint(Level& level) {
        const int w = std::max(level.panel.width, 1), h = std::max(level.panel.height, 1);
        painter_.paint(*level.items, level.panel, level.highlighted, level.pixels.data(), w);
        const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
        // Keeps 64 bytes free for the request header. With a maximum of 262144 the limit is
        // 262080; a panel 200 wide has 800 byte rows, so a band is 327 rows and a 400 row panel
        // goes out as 327 and 73. The lower bound of 1 on the band keeps the loop below advancing.
        const std::size_t limit = k_.max_request_bytes > 64 ? k_.max_request_bytes - 64 : row_bytes;
        const int band = std::max(1, static_cast<int>(limit / row_bytes));
        xcb_gcontext_t gc = xcb_generate_id(k_.c);
        xcb_create_gc(k_.c, gc, level.window, 0, nullptr);
        for (int y = 0; y < h; y += band) {
            const int n = std::min(band, h - y);
            xcb_put_image(k_.c, XCB_IMAGE_FORMAT_Z_PIXMAP, level.window, gc, static_cast<uint16_t>(w),
                          static_cast<uint16_t>(n), 0, static_cast<int16_t>(y), 0, k_.screen->root_depth,
                          static_cast<uint32_t>(row_bytes * n),
                          reinterpret_cast<const uint8_t*>(level.pixels.data() + static_cast<std::size_t>(y) * w));
        }
        xcb_free_gc(k_.c, gc);
    }

    void close_level() {
        xcb_destroy_window(k_.c, levels_.back().window);
        levels_.pop_back();
    }

    // The level and row under a root position; false when outside every level.
    bool hit(int rx, int ry, std::size_t& level, int& row) const {
        // Searches from the deepest level up, because a submenu lies over the edge of its parent
        // and must win there.
        for (std::size_t i = levels_.size(); i-- > 0;) {
            const Level& l = levels_[i];
            if (rx < l.x || ry < l.y || rx >= l.x + l.panel.width || ry >= l.y + l.panel.height) continue;
            level = i;
            row = -1;
            // `row_top` has one entry more than there are rows, the last being the bottom edge.
            // With tops 4, 24, 44 a pointer at 30 is in row 1; one at 2 is in the border and
            // leaves the row at -1, though the level still counts as hit.
            for (std::size_t r = 0; r + 1 < l.panel.row_top.size(); ++r)
                if (ry - l.y >= l.panel.row_top[r] && ry - l.y < l.panel.row_top[r + 1]) row = static_cast<int>(r);
            return true;
        }
        return false;
    }

    // Deeper levels hang off the row that was lit before, so they close first, even when the row
    // stays the same.
    void highlight(std::size_t level, int row) {
        while (levels_.size() > level + 1) close_level();
        Level& l = levels_[level];
        if (l.highlighted != row) {
            l.highlighted = row;
            paint(l);
        }
    }

    // Does nothing unless the lit row has a submenu and this level is the deepest, so it can be
    // called after any highlight.
    void open_submenu(std::size_t level) {
        Level& l = levels_[level];
        if (l.highlighted < 0) return;
        const MenuItem& m = (*l.items)[static_cast<std::size_t>(l.highlighted)];
        if (!m.is_submenu || levels_.size() > level + 1) return;
        // The position is worked out before `open`, which may grow the stack and leave `l`
        // dangling. `m` stays valid because it lives in the caller's item tree. The 2 pixel
        // overlap lets the pointer cross over without leaving the menu.
        const int x = l.x + l.panel.width - 2, y = l.y + l.panel.row_top[static_cast<std::size_t>(l.highlighted)];
        open(m.submenu, x, y);
    }

    // The id chosen, 0 for a dismissal, -1 to go on.
    int activate(std::size_t level, int row) {
        if (row < 0) return -1;
        const MenuItem& m = (*levels_[level].items)[static_cast<std::size_t>(row)];
        if (m.is_submenu) {
            highlight(level, row);
            open_submenu(level);
            return -1;
        }
        // Separators and disabled rows keep the menu open. An item needs a positive id: 0 reads as
        // a dismissal and a negative one as "go on".
        return selectable(m) ? m.id : -1;
    }

    void step(int direction) {
        Level& l = levels_.back();
        const int n = static_cast<int>(l.items->size());
        int row = l.highlighted;
        for (int i = 0; i < n; ++i) {
            // Wraps at both ends: with 5 rows, going up from row 0 gives (0 - 1 + 5) % 5 = 4. With
            // nothing lit, down starts at the first row and up at the last. At most n rows are
            // tried, so a menu without a usable row ends the loop unchanged.
            row = row < 0 ? (direction > 0 ? 0 : n - 1) : (row + direction + n) % n;
            const MenuItem& m = (*l.items)[static_cast<std::size_t>(row)];
            if (!m.separator && !m.disabled) {
                highlight(levels_.size() - 1, row);
                return;
            }
        }
    }

    int handle(xcb_generic_event_t* ev, xcb_window_t owner) {
        // The top bit marks events sent by another client; clearing it treats them like the
        // server's own. An error has type 0 and falls through to the default case.
        const uint8_t type = ev->response_type & 0x7f;
        switch (type) {
            case XCB_MOTION_NOTIFY: {
                auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
                note_motion(e->root_x, e->root_y);
                std::size_t level;
                int row;
                if (hit(e->root_x, e->root_y, level, row)) {
                    highlight(level, row);
                    open_submenu(level);
                }
                return -1;
            }
            case XCB_BUTTON_PRESS: {
                auto* e = reinterpret_cast<xcb_button_press_event_t*>(ev);
                std::size_t level;
                int row;
                if (!hit(e->root_x, e->root_y, level, row)) return 0;  // a click elsewhere dismisses
                return -1;
            }
            case XCB_BUTTON_RELEASE: {
                auto* e = reinterpret_cast<xcb_button_press_event_t*>(ev);
                note_motion(e->root_x, e->root_y);
                // Without enough movement this is still the release of the opening click. Once
                // set, `moved_` stays set, so returning to the start point can choose a row.
                if (!moved_) return -1;
                std::size_t level;
                int row;
                if (!hit(e->root_x, e->root_y, level, row)) return -1;
                return activate(level, row);
            }
            case XCB_KEY_PRESS: {
                auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
                xkb_keysym_t sym = 0;
                if (k_.key_state) {
                    // The low 8 bits of the core state are the modifiers and bits 13 and 14 the
                    // keyboard group: 0x2001 means Shift in group 1.
                    xkb_state_update_mask(k_.key_state, e->state & 0xff, 0, 0, 0, 0, (e->state >> 13) & 3);
                    sym = xkb_state_key_get_one_sym(k_.key_state, e->detail);
                }
                switch (sym) {
                    case XKB_KEY_Escape: return 0;
                    case XKB_KEY_Up:
                    case XKB_KEY_KP_Up: step(-1); return -1;
                    case XKB_KEY_Down:
                    case XKB_KEY_KP_Down: step(1); return -1;
                    case XKB_KEY_Right:
                    case XKB_KEY_KP_Right:
                        open_submenu(levels_.size() - 1);
                        // Covers two cases: a submenu that has just opened gets its first usable
                        // row lit, and so does a level that had no row lit, where the call above
                        // did nothing.
                        if (levels_.back().highlighted < 0) step(1);
                        return -1;
                    case XKB_KEY_Left:
                    case XKB_KEY_KP_Left:
                        if (levels_.size() > 1) close_level();
                        return -1;
                    case XKB_KEY_Return:
                    case XKB_KEY_KP_Enter:
                    case XKB_KEY_space: return activate(levels_.size() - 1, levels_.back().highlighted);
                    default: return -1;
                }
            }
            case XCB_EXPOSE: {
                auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
                for (Level& l : levels_)
                    if (l.window == e->window && e->count == 0) paint(l);
                return -1;
            }
            case XCB_DESTROY_NOTIFY: {
                auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
                if (e->window != owner) return -1;
                owner_destroyed = true;  // the host destroyed the parent under the open menu
                return 0;
            }
            default:
                // Everything else waits for the editor's own loop (input meant for the editor is
                // grabbed by the menu anyway).
                return -1;
        }
    }

    void note_motion(int rx, int ry) {
        // Exactly 4 pixels still counts as at rest: from (100, 100), a move to (104, 97) changes
        // nothing and one to (105, 100) sets the flag.
        if (std::abs(rx - start_x_) > still_pointer || std::abs(ry - start_y_) > still_pointer) moved_ = true;
    }

    Connection& k_;
    MenuPainter& painter_;
    std::vector<Level> levels_;
    int start_x_ = 0, start_y_ = 0;
    bool moved_ = false;
};

}  // namespace

// Blocks until the menu ends and returns the chosen id, or 0 for everything else, including a menu
// that could not be opened. `x` and `y` are relative to this window. `in_popup_` refuses a second
// menu while one is running.
int XcbWindow::popup_menu(const std::vector<MenuItem>& items, int x, int y, MenuPainter& painter) {
    if (!alive_ || in_popup_ || items.empty() || !k_.screen) return 0;
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        k_.c, xcb_translate_coordinates(k_.c, window_, k_.screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y)),
        nullptr);
    if (!t) return 0;
    const int rx = t->dst_x, ry = t->dst_y;
    std::free(t);
    in_popup_ = true;
    popup_cancelled_ = false;
    int answer = 0;
    bool owner_destroyed = false;
    {
        // The inner scope ends the loop object early, so the menu windows and grabs are gone
        // before the listener can hear of a lost window below.
        MenuLoop loop(k_, painter);
        if (loop.open(items, rx, ry) && loop.grab()) {
            // Movement is measured from where the pointer really is, which may be far from the
            // menu's corner; the corner is the fallback when the server does not answer.
            xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(k_.c, xcb_query_pointer(k_.c, k_.screen->root), nullptr);
            const int px = p ? p->root_x : rx, py = p ? p->root_y : ry;
            std::free(p);
            answer = loop.run(popup_cancelled_, alive_, window_, px, py);
            owner_destroyed = loop.owner_destroyed;
        }
    }
    in_popup_ = false;
    popup_cancelled_ = false;
    if (owner_destroyed) {
        // Cleared before the listener is told, so that a later `destroy_native` does not try to
        // destroy a window that no longer exists.
        created_ = false;
        window_gone();
    }
    return answer;
}

}  // namespace jsfx::platform::xcb
