// Slider <-> host-parameter mapping. Numbers are formatted and parsed with std::to_chars /
// std::from_chars so the host's locale (a decimal comma) never changes a text.
#include "vst3/param_desc.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace jsfx::vst3 {
namespace {

// Nearest whole number, halves away from zero (stays a double: no integer cast).
double nearest(double x) { return std::round(x); }

double limit(double x, double lo, double hi) {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

bool begins_with_log(const char* shape) { return shape && std::strncmp(shape, "log", 3) == 0; }

std::vector<std::string> split_options(const char* text) {
    std::vector<std::string> options;
    if (!text) return options;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '\t' || *p == '\0') {
            options.emplace_back(start, static_cast<std::size_t>(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return options;
}

int32_t step_count(double minimum, double maximum, double increment) {
    if (!(increment >= 1.0) || !(maximum - minimum > 0.0)) return 0;
    const double r = (maximum - minimum) / increment;
    const double k = nearest(r);
    if (std::fabs(r - k) < 1e-6 && r <= 100000.0) return static_cast<int32_t>(k);  // k <= 100000 here
    return 0;
}

int decimals_for(double increment) {
    if (increment > 0.0 && increment < 1.0) return static_cast<int>(std::fmin(4.0, std::ceil(-1e-9 - std::log10(increment))));
    if (increment >= 1.0) return 0;
    return 2;  // no increment (and NaN)
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// For a number text that does not fit a double: whether it is too large (else too small). Compares the
// position of the first non-zero digit plus the exponent; out-of-range texts are far from the border.
bool is_too_large(const char* first, const char* last, bool hex) {
    long order = 0;
    bool seen_point = false, seen_nonzero = false;
    const char* p = first;
    for (; p < last && (is_digit(*p, hex) || *p == '.'); ++p) {
        if (*p == '.') {
            seen_point = true;
        } else if (!seen_nonzero && *p == '0') {
            if (seen_point) --order;
        } else {
            if (!seen_nonzero && !seen_point) order = 1;
            else if (!seen_point) ++order;
            seen_nonzero = true;
        }
    }
    long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '+' || *p == '-')) ++p;
        for (; p < last && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return (hex ? 4 * order + exponent : order + exponent) > 0;
}

// Reads a number the way strtod does in the C locale: blanks, an optional sign, then a decimal or
// hexadecimal ("0x") number, "inf"/"infinity" or "nan"; too large gives infinity, too small 0. False
// when no number starts the text.
bool read_number(std::string_view text, double& out) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars takes a '-' of its own; after our sign a second one is no number.
    if (i >= text.size() || text[i] == '+' || text[i] == '-') return false;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();

    double value = 0.0;
    bool hex = false;
    std::from_chars_result result{first, std::errc::invalid_argument};
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') && first[2] != '+' &&
        first[2] != '-') {
        result = std::from_chars(first + 2, last, value, std::chars_format::hex);
        hex = result.ptr != first + 2;
        if (!hex) result.ptr = first;
    }
    if (!hex) result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr == first) return false;
    if (result.ec == std::errc::result_out_of_range)
        value = is_too_large(hex ? first + 2 : first, result.ptr, hex) ? HUGE_VAL : 0.0;
    out = negative ? -value : value;
    return true;
}

}  // namespace

ParamDesc make_param_desc(const SliderDescriptor& row) {
    ParamDesc desc;
    desc.slider = &row;
    desc.log = begins_with_log(row.shape) && row.minimum > 0.0 && row.minimum < row.maximum;
    desc.steps = step_count(row.minimum, row.maximum, row.increment);
    desc.options = split_options(row.option_names);
    return desc;
}

std::vector<ParamDesc> build_param_descs(const ProgramDescriptor& descriptor) {
    std::vector<ParamDesc> descs;
    if (!descriptor.sliders || descriptor.slider_count <= 0) return descs;
    descs.reserve(static_cast<std::size_t>(descriptor.slider_count));
    for (int32_t i = 0; i < descriptor.slider_count; ++i) descs.push_back(make_param_desc(descriptor.sliders[i]));
    return descs;
}

const ParamDesc* find_param_desc(const std::vector<ParamDesc>& descs, int32_t slider_number) {
    for (const ParamDesc& d : descs)
        if (d.slider && d.slider->number == slider_number) return &d;
    return nullptr;
}

double plain_tolerance(const ParamDesc& desc) {
    return std::fmax(desc.slider->maximum - desc.slider->minimum, 1.0) * 1e-9;
}

double to_normalized(const ParamDesc& desc, double plain) {
    const SliderDescriptor& s = *desc.slider;
    if (s.minimum >= s.maximum) return 0.0;
    const double v = desc.log ? std::log(std::fmax(plain, s.minimum) / s.minimum) / std::log(s.maximum / s.minimum)
                              : (plain - s.minimum) / (s.maximum - s.minimum);
    if (std::isnan(v)) return 0.0;
    return limit(v, 0.0, 1.0);
}

double to_plain(const ParamDesc& desc, double normalized) {
    const SliderDescriptor& s = *desc.slider;
    const double lo = s.minimum, hi = s.maximum;
    if (lo >= hi) return lo;
    const double v = std::isnan(normalized) ? 0.0 : limit(normalized, 0.0, 1.0);
    if (desc.steps > 0) return lo + (hi - lo) * nearest(v * desc.steps) / desc.steps;

    double x = desc.log ? lo * std::pow(hi / lo, v) : lo + (hi - lo) * v;
    const double inc = s.increment;
    if (inc > 0.0) {
        const double k = nearest(1.0 / inc);
        if (k >= 1.0 && std::fabs(inc * k - 1.0) < 1e-9)
            x = nearest(x * k) / k;  // the increment is 1/k: divide, so 0.01 steps print exactly
        else
            x = nearest(x / inc) * inc;
        if (x == 0.0) x = 0.0;  // no negative zero
    }
    if (std::isnan(x)) return lo;
    return limit(x, lo, hi);
}

std::string value_to_text(const ParamDesc& desc, double plain) {
    const SliderDescriptor& s = *desc.slider;
    if (!desc.options.empty()) {
        const double i = nearest(plain - s.minimum);
        if (i >= 0.0 && i < static_cast<double>(desc.options.size())) return desc.options[static_cast<std::size_t>(i)];
    }
    // Fixed notation of the largest double with 4 decimals needs 315 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, plain, std::chars_format::fixed,
                                      decimals_for(s.increment));
    if (result.ec != std::errc()) return std::string();
    std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
    if (length > 63) length = 63;
    return std::string(buffer, length);
}

bool text_to_value(const ParamDesc& desc, std::string_view text, double& plain) {
    const SliderDescriptor& s = *desc.slider;
    for (std::size_t i = 0; i < desc.options.size(); ++i) {
        if (equal_ignoring_case(desc.options[i], text)) {
            plain = s.minimum + static_cast<double>(i);
            return true;
        }
    }
    double value = 0.0;
    if (!read_number(text, value) || std::isnan(value)) return false;
    plain = s.minimum < s.maximum ? limit(value, s.minimum, s.maximum) : s.minimum;
    return true;
}

const char* bypass_text(double normalized) { return normalized >= 0.5 ? "On" : "Off"; }

}  // namespace jsfx::vst3
