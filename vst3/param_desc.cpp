#include "vst3/param_desc.h"

#include <cmath>
#include <cstring>

namespace jsfx::vst3 {

namespace {
double nearest(double x) { return std::round(x); }  // halves away from zero

double limit(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
}  // namespace

std::vector<ParamDesc> build_param_descs(const ProgramDescriptor& descriptor) {
    std::vector<ParamDesc> descs;
    if (!descriptor.sliders || descriptor.slider_count <= 0) return descs;
    descs.reserve(static_cast<std::size_t>(descriptor.slider_count));
    for (int32_t i = 0; i < descriptor.slider_count; ++i) {
        const SliderDescriptor& row = descriptor.sliders[i];
        ParamDesc d;
        d.slider = &row;
        const double lo = row.minimum, hi = row.maximum, inc = row.increment;
        d.log = row.shape && std::strncmp(row.shape, "log", 3) == 0 && lo > 0 && lo < hi;
        if (row.option_names) {
            const char* start = row.option_names;
            for (const char* c = start;; ++c) {
                if (*c == '\t' || *c == 0) {
                    d.options.emplace_back(start, static_cast<std::size_t>(c - start));
                    if (*c == 0) break;
                    start = c + 1;
                }
            }
        }
        if (inc >= 1 && hi - lo > 0) {
            const double r = (hi - lo) / inc;
            const double k = nearest(r);
            if (std::fabs(r - k) < 1e-6 && r <= 100000) d.steps = static_cast<int32_t>(k);
        }
        descs.push_back(std::move(d));
    }
    return descs;
}

const ParamDesc* find_param_desc(const std::vector<ParamDesc>& descs, int64_t number) {
    for (const ParamDesc& d : descs)
        if (d.slider && d.slider->number == number) return &d;
    return nullptr;
}

double to_normalized(const ParamDesc& desc, double plain) {
    const double lo = desc.slider->minimum, hi = desc.slider->maximum;
    if (!(lo < hi)) return 0.0;
    const double v = desc.log ? std::log(std::fmax(plain, lo) / lo) / std::log(hi / lo) : (plain - lo) / (hi - lo);
    if (std::isnan(v)) return 0.0;
    return limit(v, 0.0, 1.0);
}

double to_plain(const ParamDesc& desc, double normalized) {
    const double lo = desc.slider->minimum, hi = desc.slider->maximum, inc = desc.slider->increment;
    if (!(lo < hi)) return lo;
    const double v = std::isnan(normalized) ? 0.0 : limit(normalized, 0.0, 1.0);
    if (desc.steps > 0) return lo + (hi - lo) * nearest(v * desc.steps) / desc.steps;
    double x = desc.log ? lo * std::pow(hi / lo, v) : lo + (hi - lo) * v;
    if (inc > 0) {
        const double k = nearest(1.0 / inc);
        if (k >= 1 && std::fabs(inc * k - 1.0) < 1e-9)
            x = nearest(x * k) / k;
        else
            x = nearest(x / inc) * inc;
        if (x == 0.0) x = 0.0;  // no negative zero
    }
    return limit(x, lo, hi);
}

}  // namespace jsfx::vst3
