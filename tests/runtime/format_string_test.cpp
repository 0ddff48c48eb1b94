// sprintf and the formatting engine: conversions, failures that leave the destination, truncation near
// the output limit, and the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/strings.h"
#include "builtin_test_program.h"

namespace {

using testing_support::call;
using testing_support::TestProgram;
namespace b = jsfx::builtins;

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// sprintf into slot 1 with the format in slot 2; the text of slot 1 afterwards.
std::string format(TestProgram& p, const std::string& fmt, std::initializer_list<double> values) {
    p.set(1, "unchanged");
    p.set(2, fmt);
    std::vector<double> all = {1, 2};
    all.insert(all.end(), values);
    std::vector<double*> ptrs;
    for (double& v : all) ptrs.push_back(&v);
    EXPECT_EQ(b::sprintf(p, static_cast<int>(ptrs.size()), ptrs.data()), 1);
    return p.text(1);
}

TEST(FormatString, Conversions) {
    TestProgram p;
    p.set(5, "text");
    struct Case {
        const char* fmt;
        double value;
        std::string want;
    } cases[] = {
        {"%d%%", -3.7, "-3%"},
        {"%C", 1684234849, "dcba"},
        {"%C", 65, "A"},
        {"%C", 0x4100, "A "},
        {"%C", -5, " "},
        {"%C", 1e20, "\xff\xff\xff\xff"},
        {"%c", 0, std::string(1, '\0')},
        {"%c", 321, "A"},
        {"%5c", 66, "B"},
        {"%c", 1e12, "\xff"},
        {"%d", nan_value, "0"},
        {"%d", 1e12, "2147483647"},
        {"%i", -1e12, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%x", 255, "ff"},
        {"%X", -1, "FFFFFFFF"},
        {"%+5d", 42, "  +42"},
        {"%-5d|", 42, "42   |"},
        {"% d", 42, " 42"},
        {"%05d", -42, "-0042"},
        {"%.3d", 7, "007"},
        {"%.2f", 3.14159, "3.14"},
        {"%8.3f", -1.5, "  -1.500"},
        {"%e", 12345.678, "1.234568e+04"},
        {"%E", 0.5, "5.000000E-01"},
        {"%g", 0.0001, "0.0001"},
        {"%G", 1e-10, "1E-10"},
        {"%f", inf, "inf"},
        {"%.0f", 2.5, "2"},
        {"%s", 5, "text"},
        {"[%6s]", 5, "[  text]"},
        {"[%-6s]", 5, "[text  ]"},
        {"[%.2s]", 5, "[te]"},
        {"[%S]", 5, "[text]"},
        {"[%s]", -3, "[]"},
        {"%d and %d", 1, "1 and 0"},  // a missing value counts as 0
        {"100%% sure", 0, "100% sure"},
        {"%.100d", 1, std::string(63, '0')},
        {"%200d", 1, std::string(63, ' ')},
        {"%.70f", 1, "1." + std::string(61, '0')},
    };
    for (const Case& c : cases) EXPECT_EQ(format(p, c.fmt, {c.value}), c.want) << c.fmt;
}

TEST(FormatString, BadFormatsLeaveTheDestination) {
    TestProgram p;
    for (const char* fmt : {"%5.-2d", "%n", "abc%", "%-+d", "%5-d", "%1.2.3f", "%q", "%.5.f", "%ld", "%#x"})
        EXPECT_EQ(format(p, fmt, {1}), "unchanged") << fmt;
    const std::string conversion125 = "%" + std::string(125, '1') + "d";
    const std::string conversion126 = "%" + std::string(126, '1') + "d";
    EXPECT_EQ(format(p, conversion125, {1}), std::string(63, ' '));
    EXPECT_EQ(format(p, conversion126, {1}), "unchanged");
    EXPECT_EQ(call(p, b::sprintf, {1}), 0);  // too few arguments
}

TEST(FormatString, OutputStopsNearTheLimit) {
    TestProgram p;
    // Literal bytes: the walk ends once the output is longer than 16255 bytes.
    EXPECT_EQ(format(p, std::string(20000, 'a'), {}).size(), 16256u);
    // A conversion that starts at 16255 bytes still prints whole.
    EXPECT_EQ(format(p, std::string(16255, 'a') + "%d" + "tail", {123456}).size(), 16261u);
    EXPECT_EQ(format(p, std::string(16256, 'a') + "%d", {123456}).size(), 16256u);
    // Strings stop at 16382 bytes.
    p.set(5, std::string(20000, 's'));
    p.set(2, "%s");
    EXPECT_EQ(format(p, "%s", {5}).size(), 16382u);
    EXPECT_EQ(format(p, std::string(16000, 'a') + "%20000s", {5}).size(), 16382u);
    EXPECT_EQ(format(p, "%s%s", {5, 5}).size(), 16382u);
}

TEST(FormatString, FormatMayBeItsOwnDestination) {
    TestProgram p;
    p.set(1, "<%d>");
    double args[] = {1, 1, 42};
    double* ptrs[] = {&args[0], &args[1], &args[2]};
    b::sprintf(p, 3, ptrs);
    EXPECT_EQ(p.text(1), "<42>");
    p.set(1, "x%s");
    double again[] = {1, 1, 1};
    double* again_ptrs[] = {&again[0], &again[1], &again[2]};
    b::sprintf(p, 3, again_ptrs);  // the value reads the destination as it was before
    EXPECT_EQ(p.text(1), "xx%s");
}

// A locale with a decimal comma: an installed one, else the one the build compiled into its tree.
const char* decimal_comma_locale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) return name;
    setenv("LOCPATH", TOLVANEK_TEST_LOCALES, 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") ? "de_DE.UTF-8" : nullptr;
}

TEST(FormatString, NumbersUseTheCLocale) {
    if (!decimal_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma could be set";
    char host_text[32];
    std::snprintf(host_text, sizeof host_text, "%.2f", 1.5);
    TestProgram p;
    const std::string text = format(p, "%.2f %e", {1.5});
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(host_text, "1,50");  // the locale is really in force
    EXPECT_EQ(text, "1.50 0.000000e+00");
}

}  // namespace
