#include "runtime/builtins_math.h"

#include <bit>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>

namespace jsfx::builtins {

namespace {

constexpr uint32_t rand_seed = 0x4141f00d;
constexpr double rand_scale = 2.3283064370807974e-10;  // 1 / 4294967295

std::mt19937& generator() {
    thread_local std::mt19937 state(rand_seed);
    return state;
}

// x as a float, values beyond the float range as infinities (a plain cast of those is undefined).
float to_float(double x) {
    if (x != x) return std::numeric_limits<float>::quiet_NaN();
    if (x > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (x < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

}  // namespace

double pow(Program&, double* x, double* y) { return std::pow(*x, *y); }

double invsqrt(Program&, double* x) {
    const float f = to_float(*x);
    // In 64 bits, then wrapped: a negative input would overflow the 32-bit subtraction.
    const int64_t i = int64_t{0x5f3759df} - (std::bit_cast<int32_t>(f) >> 1);
    const double y = std::bit_cast<float>(static_cast<uint32_t>(i & 0xffffffff));
    return y * (1.5 - 0.5 * *x * y * y);
}

double rand(Program&, double* x) {
    const double f = std::floor(*x);
    const double range = f > 1.0 ? f : 1.0;  // NaN too gives 1
    return static_cast<double>(generator()()) * rand_scale * range;
}

double* time(Program&, double* result) {
    *result = static_cast<double>(std::time(nullptr));
    return result;
}

double* time_precise(Program& p, double* result) {
    *result = p.clock ? p.clock() : steady_clock_seconds();
    return result;
}

}  // namespace jsfx::builtins
