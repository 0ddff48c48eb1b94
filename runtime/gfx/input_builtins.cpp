// The input built-ins: gfx_getchar, gfx_showmenu, gfx_getdropfile, gfx_setcursor.
#include <string>

#include "runtime/gfx/convert.h"
#include "runtime/int_conversions.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"

namespace jsfx::builtins {

double gfx_getchar(Program& p, int n, double* const* a) {
    if (!p.gfx) return 0.0;
    return p.gfx->get_char(arg(n, a, 0));
}

double gfx_showmenu(Program& p, int n, double* const* a) {
    GfxContext* g = p.gfx;
    if (!g || n < 1 || !g->menu_callback) return 0.0;
    // A string that cannot be read and an empty one both answer 0, the same as no choice, without
    // calling the callback.
    const std::string* menu = p.read_string(arg(n, a, 0));
    if (!menu || menu->empty()) return 0.0;
    try {
        return g->menu_callback(menu->c_str(), args::to_int32(p.gfx_x), args::to_int32(p.gfx_y));
    } catch (...) {
        return 0.0;  // a menu that failed to show chose nothing
    }
}

double gfx_getdropfile(Program& p, int n, double* const* a) {
    GfxContext* g = p.gfx;
    if (!g || n < 1) return 0.0;
    const int32_t index = args::to_int32(arg(n, a, 0));
    // Any negative index is passed on as -1 with no output string, and the script gets 0.
    if (index < 0) {
        g->dropped_file(-1, nullptr);
        return 0.0;
    }
    // The string is looked up for writing only when a second argument names it; otherwise the call
    // just reports whether that file exists.
    std::string* out = n >= 2 ? p.write_string(arg(n, a, 1)) : nullptr;
    return g->dropped_file(index, out) ? 1.0 : 0.0;
}

// Only stores the number, so it works without a graphics context; with no argument the earlier
// cursor stays.
double gfx_setcursor(Program& p, int n, double* const* a) {
    if (n >= 1) p.cursor_id = args::to_int32(arg(n, a, 0));
    return 0.0;
}

}  // namespace jsfx::builtins
