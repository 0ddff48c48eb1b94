/*
 * Turns a "SLIDER=VALUE" text into a slider number and a value checked against that slider's
 * range, using the rows of a program descriptor. The name is resolved to a row first, because both
 * the option names and the range come from that row. Names, labels and options are compared in one
 * normalized form, while numbers are parsed from text that is only trimmed. Sample positions have
 * their own integer parser.
 */
#include "hosting/render_settings.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tolvanek {

namespace {

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Lower case, '_' and '-' as blanks, blanks at both ends dropped.
std::string normalized(const std::string& s) {
    std::string out;
    // The unsigned char matters: std::tolower is undefined for negative values other than EOF.
    for (unsigned char c : s) out += (c == '_' || c == '-') ? ' ' : static_cast<char>(std::tolower(c));
    return trimmed(out);
}

// "Low cut (Hz)" -> "low cut".
std::string label_name(const char* label) {
    std::string s = label ? label : "";
    // Only a closing parenthesis at the very end marks units, and only the last group goes: "Gain
    // (L) (dB)" gives "gain (l)".
    if (!s.empty() && s.back() == ')') {
        const size_t open = s.rfind('(');
        if (open != std::string::npos) s.erase(open);
    }
    return normalized(s);
}

// A decimal number. A number too large for a double comes back infinite, so that the range check
// names it; one too small comes back as the nearest double (0 or subnormal). The words "inf" and
// "nan" are no numbers.
std::optional<double> parse_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    // Must precede the finiteness test: "1e999" sets ERANGE and passes as infinity, whereas "inf"
    // leaves errno at 0 and is refused below.
    if (errno == ERANGE) return v;  // overflow gives +-HUGE_VAL, underflow the nearest value
    if (errno != 0 || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Zero-based position of `text` in the row's tab-separated option names; with "Fast\tStudio",
// "studio" gives 1.
std::optional<double> option_index(const jsfx::SliderDescriptor& row, const std::string& text) {
    if (!row.option_names) return std::nullopt;
    const std::string wanted = normalized(text);
    const std::string options = row.option_names;
    size_t start = 0;
    for (int index = 0;; ++index) {
        const size_t tab = options.find('\t', start);
        // For the last option `tab` is npos, and substr clamps the huge length to the end of the
        // string.
        if (normalized(options.substr(start, tab - start)) == wanted) return index;
        if (tab == std::string::npos) return std::nullopt;
        start = tab + 1;
    }
}

std::string shortest(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

std::optional<int64_t> parse_sample_number(const std::string& text) {
    // strtoll would accept an empty text as 0.
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < 0) return std::nullopt;
    return static_cast<int64_t>(n);
}

const jsfx::SliderDescriptor* find_slider(const jsfx::ProgramDescriptor& d, const std::string& name) {
    const std::optional<double> number = parse_number(trimmed(name));
    const std::string wanted = normalized(name);
    for (int i = 0; i < d.slider_count; ++i) {
        const jsfx::SliderDescriptor& row = d.sliders[i];
        // A name that parses as a number is matched by slider number only, never by label.
        if (number ? *number == row.number : label_name(row.label) == wanted) return &row;
    }
    return nullptr;
}

std::optional<SliderSetting> parse_slider_setting(const jsfx::ProgramDescriptor& d, const std::string& text,
                                                  std::string& error) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        error = "expected SLIDER=VALUE, got \"" + text + "\"";
        return std::nullopt;
    }
    const std::string name = text.substr(0, equals);
    const std::string value_text = text.substr(equals + 1);
    const jsfx::SliderDescriptor* row = find_slider(d, name);
    if (!row) {
        error = "no slider named \"" + name + "\"";
        return std::nullopt;
    }
    // Trimmed rather than normalized, which would turn "-3" into "3". Numbers win over option
    // names.
    std::optional<double> value = parse_number(trimmed(value_text));
    if (!value) value = option_index(*row, value_text);
    if (!value) {
        error = "\"" + value_text + "\" is neither a number nor an option of \"" + row->label + "\"";
        return std::nullopt;
    }
    // Option indices are checked too. NaN would pass both comparisons, but parse_number never
    // returns it.
    if (*value < row->minimum || *value > row->maximum) {
        error = "\"" + value_text + "\" is outside the range of \"" + row->label + "\" (" +
                shortest(row->minimum) + " to " + shortest(row->maximum) + ")";
        return std::nullopt;
    }
    return SliderSetting{row->number, *value};
}

}  // namespace tolvanek
