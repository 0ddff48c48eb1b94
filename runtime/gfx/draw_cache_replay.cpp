// Replaying recorded calls: each call kind runs its built-in again with the recorded arguments and the
// recorded drawing state.
#include <vector>

#include "runtime/gfx/draw_cache_ops.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/hq_draw.h"
#include "runtime/program.h"

namespace jsfx {

namespace {

using Builtin = double (*)(Program&, int, double* const*);

// The built-in that records each kind and takes (count, arguments); null for the kinds replayed apart.
constexpr Builtin replayed_builtins[] = {
    builtins::gfx_rect,     builtins::gfx_line,     builtins::gfx_lineto,    builtins::gfx_circle,
    builtins::gfx_arc,      builtins::gfx_triangle, builtins::gfx_roundrect, builtins::gfx_gradrect,
    nullptr,                nullptr,                nullptr,                 nullptr,
    builtins::gfx_hq_line,  builtins::gfx_hq_arc,   builtins::gfx_hq_rrect,  builtins::gfx_hq_disc,
};

}  // namespace

void replay_call(GfxContext& g, Program& p, const RecordedCall& call) {
    // The arguments are copied, so that a built-in writing through one cannot change the record.
    std::vector<double> values;
    std::vector<double*> args;
    try {
        values = call.arguments;
        args.reserve(values.size());
        for (double& v : values) args.push_back(&v);
    } catch (const std::exception&) {
        return;
    }
    const int n = static_cast<int>(args.size());
    double* const* a = args.data();
    call.restore_state(p, g);
    switch (call.kind) {
        case cache_kind::drawstr:
            g.draw_text(p, call.text, n > 0 ? a + 1 : a, n > 0 ? n - 1 : 0, 0);
            break;
        case cache_kind::drawnumber:
            if (n >= 2) builtins::gfx_drawnumber(p, a[0], a[1]);
            break;
        case cache_kind::blit:
            if (n > 2 && !(g.cache.recording && g.record_call(p, cache_kind::blit, n, a, nullptr))) g.blit(p, n, a);
            break;
        case cache_kind::setimgdim:
            if (n > 2) g.set_image_size(values[0], values[1], values[2]);
            break;
        case cache_kind::hq_area:
            hq_area(g, p, call.extra_values.data(), call.extra_values.size(), n >= 4 ? values[3] : 0.0,
                    n >= 5 ? values[4] : 0.0);
            break;
        case cache_kind::pixel_read: g.flush_hq_batch(); break;
        default:
            if (call.kind >= 0 && call.kind < static_cast<int32_t>(std::size(replayed_builtins)) &&
                replayed_builtins[call.kind])
                replayed_builtins[call.kind](p, n, a);
            break;
    }
}

}  // namespace jsfx
