// The editor's window on the desktop: one child window inside the host's parent, showing a 32-bit
// pixel buffer and reporting pointer, wheel, keys and dropped files to a listener; pop-up menus as
// windows of their own. Backends: X11 (window_xcb.cpp) and headless (window_headless.h) for tests.
//
// Invariants:
// - Every call, and every listener call, happens on the thread that created the window (the host's
//   UI thread); there is no thread of our own.
// - A listener call never destroys the window it comes from; the owner defers that until it returns.
// - Pixels are the drawing layer's words (blue bits 0-7, green 8-15, red 16-23; alpha ignored).
// - No call throws or aborts; a failed platform call degrades (nothing shown, no focus) and reports false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jsfx::platform {

// Modifier bits of input events and of `Window::modifiers`.
namespace modifier {
constexpr unsigned shift = 1;
constexpr unsigned control = 2;
constexpr unsigned alt = 4;
constexpr unsigned super = 8;
}  // namespace modifier

enum class PointerButton { left, middle, right, other };

enum class Cursor { arrow, resize_horizontal, resize_vertical, resize_all, hand };

// The named keys; every other key arrives as its character.
enum class NamedKey {
    none, back, tab, enter, escape, space, end, home, left, up, right, down, page_up, page_down, insert, delete_key,
    return_key
};

struct KeyEvent {
    bool down = true;
    NamedKey key = NamedKey::none;
    uint32_t character = 0;  // Unicode code point the key types (0: none)
    unsigned modifiers = 0;
    uint8_t physical_key = 0;  // the key pressed (X keycode), the same for its release; 0: unknown
};

// One row of a pop-up menu: an entry (id >= 1), a separator or a submenu.
struct MenuItem {
    std::string label;
    int id = 0;
    bool disabled = false;
    bool checked = false;
    bool separator = false;
    bool is_submenu = false;
    std::vector<MenuItem> submenu;
};

// Where a menu's rows lie in its panel, in pixels.
struct MenuPanel {
    int width = 0;
    int height = 0;
    std::vector<int> row_top;  // one per item, plus the panel's inner bottom
};

// Draws menu panels; provided by the drawing layer above the platform (raster and fonts).
class MenuPainter {
public:
    virtual MenuPanel layout(const std::vector<MenuItem>& items) = 0;
    // Paints the panel into `pixels` (panel.width x panel.height, `span` pixels a row); `highlighted`
    // is the row under the pointer or the keyboard, -1 for none.
    virtual void paint(const std::vector<MenuItem>& items, const MenuPanel& panel, int highlighted, uint32_t* pixels,
                       int span) = 0;

protected:
    ~MenuPainter() = default;
};

class WindowListener {
public:
    // Positions are in window pixels from the top-left corner.
    virtual void on_pointer_move(double x, double y) = 0;
    virtual void on_button(PointerButton button, bool down, double x, double y) = 0;
    // Notches turned, positive away from the user.
    virtual void on_wheel(double notches, double x, double y) = 0;
    virtual void on_pointer_leave() = 0;
    // True when the key was used.
    virtual bool on_key(const KeyEvent& key) = 0;
    // Local files dropped at (x, y).
    virtual void on_drop(const std::vector<std::string>& paths, double x, double y) = 0;
    // The window's picture was lost (exposed, resized): present it whole again.
    virtual void on_expose() = 0;
    // The window is gone (its parent was destroyed or embedding ended).
    virtual void on_window_lost() = 0;

protected:
    ~WindowListener() = default;
};

class Window {
public:
    virtual ~Window() = default;

    // Gives the window its new size in pixels.
    virtual void set_size(int width, int height) = 0;
    // Shows rows first_row .. first_row + rows - 1 of a width x height picture (`span` pixels a row).
    virtual bool present(const uint32_t* pixels, int width, int height, int span, int first_row, int rows) = 0;
    // The modifier keys held now (0 when unknown).
    virtual unsigned modifiers() = 0;
    // Takes the keyboard (take) or gives it back to the host's window; false when nothing changed.
    virtual bool set_keyboard_focus(bool take) = 0;
    virtual void set_cursor(Cursor cursor) = 0;
    // Shows a pop-up menu at (x, y) window pixels and waits until it closes; the chosen item's id, or 0.
    virtual int popup_menu(const std::vector<MenuItem>& items, int x, int y, MenuPainter& painter) = 0;
    // Closes an open pop-up menu (it answers 0); safe from inside a listener call.
    virtual void cancel_popup() = 0;
    // The connection's file descriptor to watch for readability (-1: none).
    virtual int event_fd() const = 0;
    // Handles every event that has arrived, without waiting.
    virtual void dispatch_events() = 0;
    // False once the platform window is gone.
    virtual bool alive() const = 0;
};

// Bytes and requests sent to the display, for the benchmark.
struct WindowTraffic {
    uint64_t bytes = 0;
    uint64_t images = 0;
};

// An X11 child window of the window `parent` (an XID), sized width x height and named `name` (its
// WM_CLASS), or null when there is no display, the parent does not exist or the window cannot be made.
// All windows of the process share one display connection.
std::unique_ptr<Window> create_x11_window(uint64_t parent, int width, int height, const std::string& name,
                                          WindowListener& listener);

// Traffic of the process's X connection since it was opened.
WindowTraffic x11_traffic();

// The paths of the local file URIs in a text/uri-list: comments and other schemes are skipped, "%xx"
// is decoded and a path ends at a decoded zero byte.
std::vector<std::string> file_paths_from_uri_list(const std::string& text);

}  // namespace jsfx::platform
