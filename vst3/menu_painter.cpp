/*
 * Measures and draws one menu panel at a time. The layout pass turns the items into row positions
 * and a panel size, and the paint pass relies on those positions, so both must be given the same
 * item list. They share the font set up by the constructor, and each checks that it has a face
 * before using it.
 */
#include "vst3/menu_painter.h"

#include <algorithm>

#include "runtime/gfx/raster/raster.h"

namespace jsfx::vst3 {

namespace {
constexpr raster::Pixel background = 0xFFF2F2F2;
constexpr raster::Pixel frame = 0xFF8C8C8C;
constexpr raster::Pixel text = 0xFF141414;
constexpr raster::Pixel disabled_text = 0xFF9A9A9A;
constexpr raster::Pixel highlight = 0xFF3A6FD0;
constexpr raster::Pixel highlight_text = 0xFFFFFFFF;
constexpr raster::Pixel rule = 0xFFC8C8C8;
constexpr int check_column = 22;
constexpr int arrow_column = 22;
constexpr int text_pad = 6;

// Decides only whether a row may be lit; disabled rows are still drawn, in their own ink.
bool selectable(const platform::MenuItem& item) { return !item.separator && !item.disabled; }
}  // namespace

MenuPainter::MenuPainter(std::shared_ptr<platform::FontLibrary> library) {
    if (!library) library = platform::FontLibrary::create();
    if (!library) return;
    platform::FontRequest request;
    request.height = font_height;
    if (auto face = platform::FontFace::open(library, request)) font_.set_face(std::move(face), 0, false);
}

platform::MenuPanel MenuPainter::layout(const std::vector<platform::MenuItem>& items) {
    platform::MenuPanel panel;
    // The narrowest label width; with no wider label, or no font, the panel is 2 + 22 + 60 + 6 +
    // 22 = 112 wide.
    int widest = 60;
    int y = border + 3;
    for (const platform::MenuItem& item : items) {
        panel.row_top.push_back(y);
        y += item.separator ? separator_height : row_height;
        if (!item.separator && font_.has_face())
            widest = std::max(widest, font_.measure(item.label.data(), static_cast<int>(item.label.size())));
    }
    // One extra entry holds the bottom of the last row, so row i spans row_top[i] to row_top[i +
    // 1]. A normal row and then a separator give 4, 28, 37.
    panel.row_top.push_back(y);
    // Both side columns are reserved even when no item is checked or opens a submenu, so labels
    // line up in every menu. The cap keeps a very long label from making a huge panel.
    panel.width = std::min(2 * border + check_column + widest + text_pad + arrow_column, 2000);
    panel.height = y + 3 + border;
    return panel;
}

void MenuPainter::paint(const std::vector<platform::MenuItem>& items, const platform::MenuPanel& panel, int highlighted,
                        uint32_t* pixels, int span) {
    const raster::Surface s{pixels, panel.width, panel.height, span};
    if (s.empty()) return;
    raster::clear(s, background);
    raster::draw_rect(s, 0, 0, panel.width, panel.height, frame, 1.0f, 0);
    // The second test keeps row_top[i + 1] in range if the panel was laid out for fewer items.
    for (std::size_t i = 0; i < items.size() && i + 1 < panel.row_top.size(); ++i) {
        const platform::MenuItem& item = items[i];
        const int top = panel.row_top[i], bottom = panel.row_top[i + 1];
        if (item.separator) {
            raster::fill_rect(s, border + 4, (top + bottom) / 2, panel.width - 2 * border - 8, 1, rule, 1.0f, 0);
            continue;
        }
        // A highlighted index that points at a disabled item, or one such as -1 that matches no
        // row, lights nothing.
        const bool lit = static_cast<int>(i) == highlighted && selectable(item);
        if (lit) raster::fill_rect(s, border, top, panel.width - 2 * border, bottom - top, highlight, 1.0f, 0);
        // The lit colour comes first, and the check mark, arrow and label all share the chosen ink
        // so they stay readable on the row's background.
        const raster::Pixel ink = lit ? highlight_text : item.disabled ? disabled_text : text;
        const int mid = (top + bottom) / 2;
        if (item.checked) {
            // Two strokes form the tick: down 4 pixels to the corner, then up to 5 above the
            // middle. It ends 16 pixels past the border, inside the 22-pixel check column.
            raster::line(s, border + 6, mid, border + 9, mid + 4, ink, 1.0f, 0, true);
            raster::line(s, border + 9, mid + 4, border + 16, mid - 5, ink, 1.0f, 0, true);
        }
        if (item.is_submenu) {
            const int x = panel.width - border - 14;
            raster::fill_triangle(s, x, mid - 4, x, mid + 4, x + 5, mid, ink, 1.0f, 0);
        }
        // Without a face only the label is left out; the highlight, tick and arrow above do not
        // need one.
        if (font_.has_face()) {
            font_.set_text_color(ink);
            // Uses the same column widths as the layout, which leaves the label its measured width
            // plus text_pad unless the panel width was capped.
            TextRect box{border + check_column, top, panel.width - border - arrow_column, bottom};
            font_.draw_text(s, item.label.data(), static_cast<int>(item.label.size()), box,
                            text_flag::vcenter | text_flag::single_line);
        }
    }
}

}  // namespace jsfx::vst3
