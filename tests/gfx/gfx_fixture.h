// A minimal program with a drawing context for the graphics tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/gfx/gfx_context.h"
#include "runtime/program.h"
#include "tests/gfx/test_program.h"

class GfxFixture : public ::testing::Test {
protected:
    GfxFixture() { p.gfx = &g; }
    TestProgram p;
    jsfx::GfxContext g;
};

// Calls a built-in of the (program, count, arguments) form with literal arguments.
template <class F>
double call(F f, jsfx::Program& p, std::vector<double> args) {
    std::vector<double*> ptrs;
    for (double& v : args) ptrs.push_back(&v);
    return f(p, static_cast<int>(ptrs.size()), ptrs.data());
}

// The pixel at (x, y) of a bitmap (0 outside).
inline jsfx::raster::Pixel pixel_at(jsfx::raster::Bitmap& b, int x, int y) {
    if (x < 0 || y < 0 || x >= b.width() || y >= b.height()) return 0;
    return b.bits()[y * b.row_span() + x];
}
