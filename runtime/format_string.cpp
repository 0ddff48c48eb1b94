// The formatting engine behind sprintf and printf.
//
// Invariants:
// - The text is built in one fixed buffer: the walk stops once the output is longer than
//   `output_stop` bytes, a number adds at most 63 bytes and a string at most `string_stop` minus the
//   current length, so the buffer never overflows.
// - Numbers are printed in the C locale whatever locale the host process has set.
// - A bad conversion fails the whole call (-1) and leaves the output string untouched.
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/int_conversions.h"
#include "runtime/strings.h"

namespace jsfx {

namespace {

constexpr std::size_t buffer_size = 16384;
constexpr std::size_t output_stop = 16255;    // the walk ends once the output is longer than this
constexpr std::size_t string_stop = 16382;    // %s never brings the output past this
constexpr std::size_t max_conversion_length = 125;  // characters between '%' and the conversion letter
constexpr std::size_t max_number_text = 63;

// Widths and precisions beyond these print the same first 63 characters as the clamped values (a double
// has at most 1074 fraction digits, so longer precisions only add zeros); clamping keeps the standard
// library's work bounded.
constexpr long max_precision = 1100;
constexpr long max_width = 2000;

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c_locale) previous_ = uselocale(c_locale);
    }
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = nullptr;
};

struct Conversion {
    char flag = 0;          // ' ', '-', '+' or 0
    bool zero_pad = false;  // the width digits began with '0'
    long width = -1;        // -1: none
    long precision = -1;    // -1: none
    char letter = 0;
    bool bare = true;  // nothing between '%' and the letter
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits from `at`, saturating at `limit`.
long read_number(const std::string& s, std::size_t& at, long limit) {
    long v = 0;
    for (; at < s.size() && is_digit(s[at]); ++at) v = std::min(limit, v * 10 + (s[at] - '0'));
    return v;
}

// Parses the conversion whose '%' is at `percent`; false when it is malformed. `next` is set past the letter.
bool parse_conversion(const std::string& f, std::size_t percent, Conversion& c, std::size_t& next) {
    std::size_t at = percent + 1;
    if (at < f.size() && (f[at] == ' ' || f[at] == '-' || f[at] == '+')) c.flag = f[at++];
    if (at < f.size() && is_digit(f[at])) {
        c.zero_pad = f[at] == '0';
        c.width = read_number(f, at, max_width);
    }
    if (at < f.size() && f[at] == '.') {
        ++at;
        c.precision = read_number(f, at, max_precision);
    }
    if (at >= f.size() || at - percent - 1 > max_conversion_length) return false;
    c.letter = f[at];
    if (!std::strchr("diuxXcCsSeEfgG", c.letter) || c.letter == 0) return false;
    c.bare = at == percent + 1;
    next = at + 1;
    return true;
}

// "%<flag><0><width>.<precision><letter>" for the standard library.
std::string library_format(const Conversion& c) {
    std::string text = "%";
    if (c.flag) text += c.flag;
    if (c.zero_pad) text += '0';
    if (c.width >= 0) text += std::to_string(c.width);
    if (c.precision >= 0) text += "." + std::to_string(c.precision);
    text += c.letter;
    return text;
}

// Prints one number into out (at most 63 characters); returns the count.
template <typename T>
std::size_t print_number(const Conversion& c, T value, char* out) {
    char text[max_number_text + 1];
    const std::string conversion = library_format(c);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(text, sizeof text, conversion.c_str(), value);
#pragma GCC diagnostic pop
    if (n <= 0) return 0;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), max_number_text);
    std::memcpy(out, text, count);
    return count;
}

// %s with width and precision: bytes of text, cut to the precision, padded with blanks to the width.
std::size_t print_text(const Conversion& c, const std::string& text, char* out, std::size_t room) {
    if (c.bare) {
        const std::size_t n = std::min(text.size(), room);
        std::memcpy(out, text.data(), n);
        return n;
    }
    std::size_t body = text.size();
    if (c.precision >= 0) body = std::min(body, static_cast<std::size_t>(c.precision));
    const std::size_t width = c.width > 0 ? static_cast<std::size_t>(c.width) : 0;
    const std::size_t pad = width > body ? width - body : 0;
    std::size_t n = 0;
    auto put_pad = [&] {
        const std::size_t k = std::min(pad, room - n);
        std::memset(out + n, ' ', k);
        n += k;
    };
    if (c.flag != '-') put_pad();
    const std::size_t k = std::min(body, room - n);
    std::memcpy(out + n, text.data(), k);
    n += k;
    if (c.flag == '-') put_pad();
    return n;
}

// %C: the significant bytes of the value as an unsigned 32-bit code, most significant first.
std::size_t print_code(double v, char* out) {
    uint32_t code = 0;
    if (v >= 4294967295.0) {
        code = UINT32_MAX;
    } else if (v > 0.0) {
        code = static_cast<uint32_t>(v);
    }
    const int bytes = code > 16777215u ? 4 : code > 65535u ? 3 : code >= 256u ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
        const auto b = static_cast<char>((code >> (8 * (bytes - 1 - i))) & 0xffu);
        out[i] = b == 0 ? ' ' : b;
    }
    return static_cast<std::size_t>(bytes);
}

}  // namespace

int Program::format_string(const std::string& format, std::string& out, int value_count,
                           const double* const* values) const {
    char buffer[buffer_size];
    std::size_t length = 0;
    int next_value = 0;
    CLocaleScope c_locale;

    std::size_t at = 0;
    while (at < format.size() && length <= output_stop) {
        if (format[at] != '%') {
            buffer[length++] = format[at++];
            continue;
        }
        if (at + 1 < format.size() && format[at + 1] == '%') {
            buffer[length++] = '%';
            at += 2;
            continue;
        }
        Conversion c;
        if (!parse_conversion(format, at, c, at)) return -1;
        const double v = next_value < value_count && values[next_value] ? *values[next_value] : 0.0;
        ++next_value;
        char* dest = buffer + length;
        switch (c.letter) {
            case 'd':
            case 'i':
                length += print_number(c, static_cast<int>(args::to_int32(v)), dest);
                break;
            case 'u':
            case 'x':
            case 'X':
                length += print_number(c, static_cast<unsigned>(args::to_int32(v)), dest);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                length += print_number(c, v, dest);
                break;
            case 'c':
                *dest = static_cast<char>(static_cast<uint32_t>(args::to_int32(v)) & 0xffu);
                ++length;
                break;
            case 'C':
                length += print_code(v, dest);
                break;
            default: {  // s, S
                const std::string* text = read_string(v);
                length += print_text(c, text ? *text : empty_string(), dest, string_stop - length);
                break;
            }
        }
    }
    out.assign(buffer, length);
    return static_cast<int>(length);
}

namespace builtins {

double sprintf(Program& p, int count, double* const* args) {
    if (count < 2) return 0.0;
    const double dest = *args[0];
    const std::string* format = p.read_string(*args[1]);
    const std::string format_copy = format ? *format : std::string();
    std::string* to = p.write_string(dest);
    if (!to) return dest;
    std::string text;
    if (p.format_string(format_copy, text, count - 2, args + 2) >= 0) to->swap(text);
    return dest;
}

double printf(Program& p, int count, double* const* args) {
    if (count < 1) return 0.0;
    const std::string* format = p.read_string(*args[0]);
    std::string text;
    if (p.format_string(format ? *format : std::string(), text, count - 1, args + 1) >= 0) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    return 0.0;
}

}  // namespace builtins
}  // namespace jsfx
