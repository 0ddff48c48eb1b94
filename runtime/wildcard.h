// Whole-string wildcard matching for the match and matchi built-ins.
//
// Pattern language: '?' matches any one byte, '*' any run of bytes (possibly empty), '+' a run of at
// least one byte; a '?' right after '*' or '+' makes that wildcard lazy (it tries the shortest run
// first) and matches nothing itself. Every other byte, '%' included, matches itself.
#pragma once

#include <string_view>

namespace jsfx {

// True when the whole of `text` matches the whole of `pattern`; with `ignore_case`, ASCII letters
// compare without case. Runs in O(pattern * text) time without allocating.
bool wildcard_match(std::string_view pattern, std::string_view text, bool ignore_case);

}  // namespace jsfx
