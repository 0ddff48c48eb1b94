/*
 * Maps a script number to a string in one of the program's pools, or to an embedded file. Reading
 * and writing share the handle conversion and the pool look-up, but only writing may create
 * storage, and the file search falls back on reading a name. The pointers returned refer into the
 * program's own storage.
 */
#include "runtime/gfx/gfx_strings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace jsfx::gfxstr {

namespace {

const std::string& empty_string() {
    static const std::string empty;
    return empty;
}

// The handle number of x, or false when x names no string at all.
bool handle_of(double x, int64_t& h) {
    const double v = x + 0.5;
    if (std::isnan(v)) {
        h = 0;
        return true;
    }
    // The range is checked before the cast because converting an infinite or too large double to
    // an integer is undefined.
    if (v >= 2147483647.0 || v <= -2147483648.0) return false;
    h = static_cast<int64_t>(v);
    return true;
}

std::string* in_pool(std::vector<std::string>& pool, int64_t h, int64_t base) {
    // Both sides are 64-bit, so the subtraction cannot overflow for a handle within the int32
    // range.
    if (h < base || h - base >= static_cast<int64_t>(pool.size())) return nullptr;
    return &pool[static_cast<std::size_t>(h - base)];
}

std::string_view base_name(std::string_view path, bool backslash_too) {
    const std::size_t cut = backslash_too ? path.find_last_of("/\\") : path.find_last_of('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

const std::string* read(Program& p, double x) {
    int64_t h;
    if (!handle_of(x, h)) return nullptr;
    if (h >= 0 && h < Program::string_slot_count) {
        if (static_cast<std::size_t>(h) < p.string_slots.size()) return &p.string_slots[static_cast<std::size_t>(h)];
        // Reading does not create the slots; this shared empty string will not show a later write
        // to the same slot.
        return &empty_string();
    }
    if (const std::string* s = in_pool(p.string_literals, h, 10000)) return s;
    if (const std::string* s = in_pool(p.named_strings, h, 90000)) return s;
    return in_pool(p.extra_strings, h, 190000);
}

std::string* write(Program& p, double x) {
    int64_t h;
    if (!handle_of(x, h)) return nullptr;
    if (h >= 0 && h < Program::string_slot_count) {
        if (static_cast<std::size_t>(h) >= p.string_slots.size()) {
            try {
                // All slots are made at once, so later writes here do not move them.
                p.string_slots.resize(Program::string_slot_count);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        return &p.string_slots[static_cast<std::size_t>(h)];
    }
    if (std::string* s = in_pool(p.named_strings, h, 90000)) return s;
    return in_pool(p.extra_strings, h, 190000);
}

const EmbeddedFile* find_embedded_file(Program& p, double x) {
    if (!p.embedded_files) return nullptr;
    // Ids are compared with x itself, without the rounding of handles: 1.4 matches no id but still
    // names string slot 1.
    for (int i = 0; i < p.embedded_file_count; ++i)
        if (static_cast<double>(p.embedded_files[i].id) == x) return &p.embedded_files[i];
    const std::string* name = read(p, x);
    if (!name || name->empty()) return nullptr;
    const std::string_view wanted = base_name(*name, true);
    for (int i = 0; i < p.embedded_file_count; ++i) {
        const char* row = p.embedded_files[i].name;
        if (row && base_name(row, false) == wanted) return &p.embedded_files[i];
    }
    return nullptr;
}

}  // namespace jsfx::gfxstr
