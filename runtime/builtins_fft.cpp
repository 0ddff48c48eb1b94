/*
 * Checks script-supplied ranges and runs the platform FFT kit in place on program memory. The
 * transform and permute built-ins funnel through one dispatcher into fft_dispatch, which turns the
 * doubles into slot numbers, picks the size and refuses ranges that do not fit. Convolution shares
 * the range check but calls the kit's multiply itself.
 */
#include "runtime/builtins_fft.h"

#include "platform/fft/fft.h"
#include "runtime/builtin_args.h"

namespace jsfx {

namespace {

// Whether [start, start + used) lies inside the memory and inside one block.
bool range_fits(int64_t start, int64_t used, uint32_t slot_count) {
    // The sum is taken in 64 bits, so a start near the 32-bit limit cannot wrap past the test. As
    // an example of the block rule, start 65000 with 1024 slots ends at 66023, in the next block,
    // and is refused.
    if (start < 0 || used <= 0 || start + used > slot_count) return false;
    return start / fft_block_slots == (start + used - 1) / fft_block_slots;
}

}  // namespace

void fft_prepare() { platform::fft::prepare(); }

bool fft_dispatch(double* memory, uint32_t slot_count, int mode, double start, double size) {
    platform::fft::prepare();
    if (mode < 0 || mode > 5 || !memory) return false;
    const int64_t s = builtin_index(start);
    const int64_t n = builtin_index(size);
    if (n < 2) return false;
    // Finds the largest power of two not above n, capped at the kit's maximum: 1000 gives 512.
    int64_t points = 2;
    while (points * 2 <= n && points < platform::fft::max_complex_size) points *= 2;
    const auto m = static_cast<FftMode>(mode);
    const bool permute = m == FftMode::permute || m == FftMode::inverse_permute;
    const bool real = m == FftMode::forward_real || m == FftMode::inverse_real;
    if (points < (permute ? 8 : 16)) return false;
    // A real transform of N points covers N slots, the other modes 2N. A complex size of 32768
    // therefore fills a whole block and must start on a block boundary.
    if (!range_fits(s, real ? points : 2 * points, slot_count)) return false;
    double* data = memory + s;
    const int count = static_cast<int>(points);
    switch (m) {
        case FftMode::forward_complex: platform::fft::complex_transform(data, count, false); break;
        case FftMode::inverse_complex: platform::fft::complex_transform(data, count, true); break;
        case FftMode::forward_real: platform::fft::real_transform(data, count, false); break;
        case FftMode::inverse_real: platform::fft::real_transform(data, count, true); break;
        case FftMode::permute:
        case FftMode::inverse_permute: break;  // the kit's working order is the natural order
    }
    return true;
}

namespace builtins {

namespace {

// The result of fft_dispatch is dropped: a script gets its start variable back whether or not the
// range was accepted.
double* dispatch(Program& p, FftMode mode, double* start, double* size) {
    fft_dispatch(p.memory, p.memory_slots, static_cast<int>(mode), *start, *size);
    return start;
}

}  // namespace

double* fft(Program& p, double* start, double* size) { return dispatch(p, FftMode::forward_complex, start, size); }
double* ifft(Program& p, double* start, double* size) { return dispatch(p, FftMode::inverse_complex, start, size); }
double* fft_real(Program& p, double* start, double* size) { return dispatch(p, FftMode::forward_real, start, size); }
double* ifft_real(Program& p, double* start, double* size) {
    return dispatch(p, FftMode::inverse_real, start, size);
}
double* fft_permute(Program& p, double* start, double* size) { return dispatch(p, FftMode::permute, start, size); }
double* fft_ipermute(Program& p, double* start, double* size) {
    return dispatch(p, FftMode::inverse_permute, start, size);
}

double* convolve_c(Program& p, double* dest, double* src, double* size) {
    const int64_t d = builtin_index(*dest);
    const int64_t s = builtin_index(*src);
    const int64_t n = builtin_index(*size);
    if (n <= 0 || n > platform::fft::max_complex_size) return dest;
    if (!range_fits(d, 2 * n, p.memory_slots) || !range_fits(s, 2 * n, p.memory_slots)) return dest;
    // The ranges were checked for the full n, before the low bit is cleared: size 7 needs 14 slots
    // in each range but multiplies 6 pairs.
    platform::fft::complex_multiply(p.memory + d, p.memory + s, static_cast<int>(n & ~int64_t{1}));
    return dest;
}

}  // namespace builtins
}  // namespace jsfx
