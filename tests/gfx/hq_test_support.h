// Helpers for the anti-aliased drawing and cache tests: calling a built-in with literal arguments and
// reading framebuffer pixels.
#pragma once

#include <initializer_list>
#include <vector>

#include "runtime/gfx/gfx_context.h"
#include "runtime/program.h"
#include "tests/gfx/gfx_fixture.h"

namespace hqtest {

using Builtin = double (*)(jsfx::Program&, int, double* const*);

// Calls `fn` with the given argument values (each in its own variable, as generated code passes them).
inline double call(Builtin fn, jsfx::Program& p, std::initializer_list<double> values) {
    std::vector<double> storage(values);
    std::vector<double*> args;
    for (double& v : storage) args.push_back(&v);
    return fn(p, static_cast<int>(args.size()), args.data());
}

// A fixture with a w x h framebuffer in a high-quality frame, white at alpha 1, cleared to black.
class HqFixture : public GfxFixture {
protected:
    void frame(int w = 40, int h = 30, bool hq = true) {
        p.gfx_hq = hq ? 1.0 : 0.0;
        g.begin_frame(p, w, h, 1.0);
    }
    uint32_t px(int x, int y) { return g.framebuffer_bits()[y * g.framebuffer_row_span() + x]; }
    uint32_t red(int x, int y) { return (px(x, y) >> 16) & 0xFFu; }
};

}  // namespace hqtest
