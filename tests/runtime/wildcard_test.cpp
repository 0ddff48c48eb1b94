// match / matchi: the wildcard table, greedy and lazy forms, and handles that name nothing.
#include <gtest/gtest.h>

#include "runtime/strings.h"
#include "runtime/wildcard.h"
#include "builtin_test_program.h"

namespace {

using testing_support::call;
using testing_support::TestProgram;

// Each row runs wildcard_match directly and wants the pattern to cover the whole text, so "abc"
// fails on "abcd". In these rows a star takes zero or more characters, a plus at least one, and a
// question mark exactly one unless it follows a star or plus, where it makes that wildcard lazy.
TEST(Wildcard, Table) {
    struct Case {
        const char* pattern;
        const char* text;
        bool want;
    } cases[] = {
        {"", "", true},         {"", "a", false},         {"a*c", "abbbc", true},   {"a+c", "ac", false},
        {"a+c", "abc", true},   {"a?c", "abc", true},     {"a?c", "ac", false},     {"*", "", true},
        {"+", "", false},       {"+", "x", true},         {"*?", "abc", true},      {"+?", "", false},
        {"a*", "a", true},      {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false}, {"*.png", "x.png", true},
        {"*.png", "png", false}, {"a*?c", "abcbc", true}, {"a+?c", "ac", false},    {"a+?c", "abc", true},
        {"a*?b?", "aXbYbZ", true}, {"*a", "aaaa", true},  {"**", "x", true},        {"%d", "%d", true},
        {"%d", "5", false},     {"abc", "abcd", false},   {"abcd", "abc", false},   {"?", "", false},
        {"*b", "abcb", true},   {"+b", "b", false},       {"a+", "a", false},       {"a*?", "a", true},
        {"*a*b*a*", "xxaxxbxxaxx", true}, {"*a*b*a*", "xxbxxaxxbxx", false},
    };
    // A lazy star must still grow when the rest fails: for "a*?b?" on "aXbYbZ" it first tries "X",
    // but "bY" then leaves "bZ" over, so it grows to "XbY" and "bZ" ends the match.
    for (const Case& c : cases) EXPECT_EQ(jsfx::wildcard_match(c.pattern, c.text, false), c.want)
        << '"' << c.pattern << "\" vs \"" << c.text << '"';
}

TEST(Wildcard, CaseAndBuiltins) {
    TestProgram p;
    p.set(1, "ABC");
    p.set(2, "abc");
    p.set(3, "A*");
    // The first handle is the pattern and the second the text.
    EXPECT_EQ(call(p, jsfx::builtins::match, {1, 2}), 0);
    EXPECT_EQ(call(p, jsfx::builtins::matchi, {1, 2}), 1);
    EXPECT_EQ(call(p, jsfx::builtins::matchi, {3, 2}), 1);
    EXPECT_EQ(call(p, jsfx::builtins::matchi, {3, 2, 99}), 1);  // further arguments are ignored
    EXPECT_EQ(call(p, jsfx::builtins::match, {3, -4}), 0);      // a text that names nothing
    EXPECT_EQ(call(p, jsfx::builtins::match, {3}), 0);
    EXPECT_TRUE(jsfx::wildcard_match("[A]*", "[a]Z", true));
    EXPECT_FALSE(jsfx::wildcard_match("\xc9", "\xe9", true));  // only ASCII letters fold
}

TEST(Wildcard, ManyStarsStayFast) {
    // Backtracking over several wildcards must not grow exponentially.
    const std::string text(5000, 'a');
    // The text holds no b, so a matcher that retried every split would place eight a's among 5,000
    // in every way before it could answer false.
    EXPECT_FALSE(jsfx::wildcard_match("*a*a*a*a*a*a*a*a*b", text, false));
}

}  // namespace
