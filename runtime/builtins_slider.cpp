#include "runtime/builtins_slider.h"

#include <cmath>
#include <functional>

#include "runtime/builtin_args.h"

namespace jsfx::builtins {

namespace {

// The 1-based slider number whose variable lies at `v`, or 0.
int slider_at(const Program& p, const double* v) {
    const double* first = &p.slider[0];
    const double* end = first + Program::slider_count;
    if (std::less<const double*>()(v, first) || !std::less<const double*>()(v, end)) return 0;
    return static_cast<int>(v - first) + 1;
}

// |v| + 0.0001 truncated to an unsigned 64-bit mask (NaN is 0, 2^64 and above saturate).
uint64_t mask_value(double v) {
    const double a = std::fabs(v) + builtin_index_epsilon;
    if (!(a >= 1.0)) return 0;
    if (a >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(a);
}

// The mask word and bits that argument `v` reports.
struct Marks {
    std::size_t word;
    uint64_t bits;
};

Marks marks_of(const Program& p, const double* v) {
    if (const int n = slider_at(p, v)) {
        const int bit = n - 1;
        return {static_cast<std::size_t>(bit / 64), uint64_t{1} << (bit % 64)};
    }
    return {0, mask_value(*v)};
}

}  // namespace

double* slider(Program& p, double* n) {
    const int32_t i = builtin_index(*n);
    return i >= 1 && i <= Program::slider_count ? &p.slider[i - 1] : &p.dummy;
}

double* spl(Program& p, double* n) {
    const int32_t i = builtin_index(*n);
    return i >= 0 && i < Program::sample_channels ? &p.spl[i] : &p.dummy;
}

double slider_automate(Program& p, int count, double** args) {
    if (count < 1 || !args || !args[0]) return 0.0;
    const Marks m = marks_of(p, args[0]);
    if (m.bits) {
        p.automate_mask[m.word].fetch_or(m.bits, std::memory_order_seq_cst);
        p.changed_mask[m.word].fetch_or(m.bits, std::memory_order_seq_cst);
    }
    return 0.0;
}

double sliderchange(Program& p, double* v) {
    const double t = std::trunc(*v);  // NaN stays NaN and is not -1
    if (t == -1.0) {
        p.group_edit_request.exchange(1, std::memory_order_seq_cst);
        return 0.0;
    }
    const Marks m = marks_of(p, v);
    if (m.bits) p.changed_mask[m.word].fetch_or(m.bits, std::memory_order_seq_cst);
    return 0.0;
}

}  // namespace jsfx::builtins
