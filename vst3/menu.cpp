/*
 * Parses a menu string into a tree of items in one pass. Every nesting level advances the same
 * cursor and draws from the same id counter, so a submenu picks up where its parent stopped and
 * the parent resumes after it.
 */
#include "vst3/menu.h"

#include <cstring>

namespace jsfx::vst3 {

namespace {

// Reads items from `cursor` into `out` until the string ends or an item marked "<" was handled.
void parse_level(const char*& cursor, int& next_id, std::vector<platform::MenuItem>& out) {
    while (*cursor) {
        const char* start = cursor;
        const char* end = std::strchr(start, '|');
        if (!end) end = start + std::strlen(start);
        // Steps over the "|" but stays on the terminating zero, so the loop ends there; a trailing
        // "|" adds no item.
        cursor = *end ? end + 1 : end;
        bool disabled = false, checked = false, opens = false, last = false;
        const char* label = start;
        for (; label < end; ++label) {
            if (*label == '#') disabled = true;
            else if (*label == '!') checked = true;
            else if (*label == '>') opens = true;
            else if (*label == '<') last = true;
            else break;
        }
        platform::MenuItem item;
        item.label.assign(label, end);
        if (opens) {
            item.is_submenu = true;
            // With ">Size|Small|<Large|Quit", this call consumes Small (1) and Large (2), and the
            // outer loop goes on with Quit (3).
            parse_level(cursor, next_id, item.submenu);
            out.push_back(std::move(item));
        } else if (!item.label.empty()) {
            item.id = next_id++;
            item.disabled = disabled;
            item.checked = checked;
            out.push_back(std::move(item));
        } else if (!last) {
            item.separator = true;
            out.push_back(std::move(item));
        }
        // Checked after the item is stored, because the marked item still belongs to this level.
        if (last) return;
    }
}

}  // namespace

std::vector<platform::MenuItem> parse_menu(const char* text) {
    std::vector<platform::MenuItem> items;
    if (!text) return items;
    int next_id = 1;
    try {
        parse_level(text, next_id, items);
    } catch (...) {
        items.clear();  // out of memory: no menu
    }
    return items;
}

}  // namespace jsfx::vst3
