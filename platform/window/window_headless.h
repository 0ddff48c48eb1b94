// A window without a display, for tests of the view and the editor: it keeps what it was given (size,
// presented rows, focus, cursor, menus) and lets the test play the user's part through its listener.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "platform/window/window.h"

namespace jsfx::platform {

class HeadlessWindow final : public Window {
public:
    explicit HeadlessWindow(WindowListener& listener, int width = 0, int height = 0)
        : listener(listener), width(width), height(height) {}

    void set_size(int w, int h) override {
        width = w;
        height = h;
    }
    bool present(const uint32_t* pixels, int w, int h, int span, int first_row, int rows) override {
        if (!pixels || w < 1 || h < 1 || first_row < 0 || rows < 1 || first_row + rows > h) return false;
        if (w != shown_width || h != shown_height) {
            shown.assign(static_cast<std::size_t>(w) * h, 0);
            shown_width = w;
            shown_height = h;
        }
        for (int y = first_row; y < first_row + rows; ++y)
            std::memcpy(&shown[static_cast<std::size_t>(y) * w], pixels + static_cast<std::ptrdiff_t>(y) * span,
                        static_cast<std::size_t>(w) * 4);
        rows_presented += rows;
        ++presents;
        return true;
    }
    unsigned modifiers() override { return held_modifiers; }
    bool set_keyboard_focus(bool take) override {
        if (take == focused) return false;
        focused = take;
        ++focus_changes;
        return true;
    }
    void set_cursor(Cursor c) override { cursor = c; }
    int popup_menu(const std::vector<MenuItem>& items, int x, int y, MenuPainter& painter) override {
        menu_items = items;
        menu_x = x;
        menu_y = y;
        ++menus;
        painter.layout(items);
        return choose ? choose(items) : 0;
    }
    void cancel_popup() override { ++popup_cancels; }
    int event_fd() const override { return -1; }
    void dispatch_events() override {}
    bool alive() const override { return !lost; }

    WindowListener& listener;
    int width, height;
    std::vector<uint32_t> shown;  // the picture as presented so far
    int shown_width = 0, shown_height = 0;
    long rows_presented = 0;
    int presents = 0;
    unsigned held_modifiers = 0;
    bool focused = false;
    int focus_changes = 0;
    Cursor cursor = Cursor::arrow;
    std::vector<MenuItem> menu_items;
    int menu_x = 0, menu_y = 0, menus = 0, popup_cancels = 0;
    std::function<int(const std::vector<MenuItem>&)> choose;  // the user's pick in a menu
    bool lost = false;
};

}  // namespace jsfx::platform
