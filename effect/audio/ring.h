// Ring-buffer positions of the engine.
//
// Positions are whole numbers held as doubles; a ring of power-of-two size wraps them with size - 1.
// A read position is often the write position minus a delay, which goes negative near the start of the
// ring: that difference must wrap as two's complement (-1 is the last slot), not by magnitude as the
// script's `&` operator would.
#pragma once

#include <cmath>
#include <cstdint>

namespace tolvanek {

// pos AND mask with pos taken as a signed whole number (two's complement for negative positions).
// mask is size - 1 of a power-of-two ring. Non-finite or huge positions give slot 0.
inline double ring_wrap(double pos, double mask) {
    constexpr double limit = 9007199254740992.0;  // 2^53: every whole double below it is exact
    if (!(std::fabs(pos) < limit) || !(mask >= 0.0 && mask < limit)) return 0.0;
    const int64_t p = static_cast<int64_t>(pos);
    const int64_t m = static_cast<int64_t>(mask);
    return static_cast<double>(p & m);
}

// value moved toward target by at most step, without overshoot.
inline double move_toward(double value, double target, double step) {
    if (value < target) return value + step < target ? value + step : target;
    if (value > target) return value - step > target ? value - step : target;
    return value;
}

}  // namespace tolvanek
