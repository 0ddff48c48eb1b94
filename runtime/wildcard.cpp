// Greedy and lazy wildcards choose only the order in which runs are tried; whether the whole text
// matches does not depend on it. So the matcher is the classic backtracking glob with a single resume
// point: a '+' is a '?' followed by a '*', and the lazy marker after a wildcard is skipped.
#include "runtime/wildcard.h"

#include <cstddef>

#include "runtime/strings.h"

namespace jsfx {

namespace {

unsigned char fold(unsigned char c, bool ignore_case) { return (ignore_case && c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text, bool ignore_case) {
    std::size_t pi = 0;  // next pattern byte
    std::size_t ti = 0;  // next text byte
    std::size_t star_p = std::string_view::npos;  // pattern position after the last '*' / '+'
    std::size_t star_t = 0;                        // text position that run would resume from

    for (;;) {
        if (pi < pattern.size() && (pattern[pi] == '*' || pattern[pi] == '+')) {
            const bool at_least_one = pattern[pi] == '+';
            ++pi;
            if (pi < pattern.size() && pattern[pi] == '?') ++pi;  // lazy marker
            if (at_least_one) {
                // An earlier wildcard taking more text would leave even less for this one.
                if (ti >= text.size()) return false;
                ++ti;
            }
            star_p = pi;
            star_t = ti;
            continue;
        }
        if (pi == pattern.size() && ti == text.size()) return true;
        if (pi < pattern.size() && ti < text.size() &&
            (pattern[pi] == '?' ||
             fold(static_cast<unsigned char>(pattern[pi]), ignore_case) ==
                 fold(static_cast<unsigned char>(text[ti]), ignore_case))) {
            ++pi;
            ++ti;
            continue;
        }
        if (star_p == std::string_view::npos || star_t >= text.size()) return false;
        // Let the last wildcard take one more byte and try the rest of the pattern again.
        ++star_t;
        pi = star_p;
        ti = star_t;
    }
}

namespace builtins {

namespace {
double match_with(Program& p, int count, double* const* args, bool ignore_case) {
    if (count < 2) return 0.0;
    const std::string* pattern = p.read_string(*args[0]);
    const std::string* text = p.read_string(*args[1]);
    if (!pattern || !text) return 0.0;
    return wildcard_match(*pattern, *text, ignore_case) ? 1.0 : 0.0;
}
}  // namespace

double match(Program& p, int count, double* const* args) { return match_with(p, count, args, false); }
double matchi(Program& p, int count, double* const* args) { return match_with(p, count, args, true); }

}  // namespace builtins
}  // namespace jsfx
