// Pixel probes for frames drawn by the frame driver: colour words of the interface's fixed colours and
// small-box searches, so a probe does not hang on which pixel a fractional edge rounds to.
#pragma once

#include <cstdint>

#include "tests/interface/frame_driver.h"

namespace tolvanek_test {

// The colour word 0xAARRGGBB of components 0..1 at full alpha, as the drawing built-ins truncate them.
constexpr uint32_t opaque(double r, double g, double b) {
    return 0xFF000000u | static_cast<uint32_t>(r * 255) << 16 | static_cast<uint32_t>(g * 255) << 8 |
           static_cast<uint32_t>(b * 255);
}

constexpr uint32_t led_lit = opaque(1, 0.72, 0.28);
constexpr uint32_t lamp_lit = opaque(0.45, 1, 0.55);
constexpr uint32_t margin_brown = opaque(0.07, 0.06, 0.05);

inline int red(uint32_t c) { return static_cast<int>(c >> 16 & 255); }
inline int green(uint32_t c) { return static_cast<int>(c >> 8 & 255); }
inline int blue(uint32_t c) { return static_cast<int>(c & 255); }

// Whether any pixel within `r` pixels of (x, y) of `d` (anything with pixel(x, y)) has exactly `colour`.
template <typename Frame>
bool colour_near(Frame& d, double x, double y, uint32_t colour, int r = 1) {
    for (int py = static_cast<int>(y) - r; py <= static_cast<int>(y) + r; ++py)
        for (int px = static_cast<int>(x) - r; px <= static_cast<int>(x) + r; ++px)
            if (d.pixel(px, py) == colour) return true;
    return false;
}

// The number of pixels in the box [x0, x1) x [y0, y1) for which `test` holds.
template <typename Test>
int count_pixels(FrameDriver& d, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(d.pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace tolvanek_test
