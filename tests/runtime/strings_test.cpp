// String handles and the string built-ins: each case pairs an input with its exact result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/strings.h"
#include "builtin_test_program.h"

namespace {

using jsfx::Program;
using testing_support::call;
using testing_support::TestProgram;
namespace b = jsfx::builtins;

const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Handles are rounded by adding 0.5 and cutting the fraction, so 0.5 is slot 1, and -0.7 becomes
// -0.2 and then slot 0. Slots end at 1023, and literals start at 10000, named strings at 90000 and
// extra strings at 190000. NaN counts as 0, and values beyond the int range name nothing.
TEST(StringHandles, ResolveByTheRoundingRule) {
    TestProgram p;
    p.set(0, "slot0");
    p.set(1, "slot1");
    p.set(1023, "last");
    p.set(90001, "named1");
    p.set(190000, "extra0");
    struct Case {
        double handle;
        const char* read;
    } cases[] = {
        {0.4, "slot0"},      {0.5, "slot1"},      {-0.7, "slot0"},     {-2, "<none>"},
        {1023.4, "last"},    {1023.6, "<none>"},  {9999, "<none>"},    {10000, "hello"},
        {10001.2, "a\0b"},   {10002, "<none>"},   {90001, "named1"},   {90002, "<none>"},
        {190000, "extra0"},  {190002, "<none>"},  {nan_value, "slot0"}, {3e9, "<none>"},
        {-3e9, "<none>"},
    };
    for (const Case& c : cases) {
        // A const char* would end at the zero byte inside this literal, so the expected text is
        // built with its length.
        const std::string want = c.handle == 10001.2 ? std::string("a\0b", 3) : std::string(c.read);
        EXPECT_EQ(p.text(c.handle), want) << c.handle;
    }
    // Literals can be read but not written, 1024 is one past the last slot, and named strings are
    // writable.
    EXPECT_EQ(p.write_string(10000), nullptr);
    EXPECT_EQ(p.write_string(1024), nullptr);
    EXPECT_NE(p.write_string(90000), nullptr);
}

TEST(StringHandles, UnsetSlotReadsEmptyAndLiteralsStayReadOnly) {
    TestProgram p;
    EXPECT_EQ(p.text(5), "");
    double five = 5, three = 3;
    // The built-in returns the address of its destination argument, so calls can be nested.
    // Lengthening a string pads it with spaces.
    EXPECT_EQ(b::str_setlen(p, &five, &three), &five);
    EXPECT_EQ(p.text(5), "   ");

    double literal = 10001, src = 5;
    // The write to a literal is dropped, yet the destination is still returned, so the result does
    // not tell whether anything was stored.
    EXPECT_EQ(b::strcpy(p, &literal, &src), &literal);
    EXPECT_EQ(p.text(10001), std::string("a\0b", 3));
    EXPECT_EQ(b::strlen(p, &literal), 3);  // bytes after a zero byte are part of the string
    double none = -2;
    EXPECT_EQ(b::strlen(p, &none), 0);
}

// A limit that is zero, negative or NaN means no limit. For strncat the limit applies to the
// appended part and not to the total, so 2 turns "xy" into "xyab".
TEST(StringBuiltins, CopyAndAppendEdges) {
    TestProgram p;
    struct Case {
        const char* dest;
        const char* src;
        double maxlen;
        bool copy;  // strncpy, else strncat
        const char* want;
    } cases[] = {
        {"xy", "abcdef", 3, true, "abc"},      {"xy", "abcdef", 0, true, "abcdef"},
        {"xy", "abcdef", -1, true, "abcdef"},  {"xy", "abcdef", nan_value, true, "abcdef"},
        {"xy", "abcdef", 10, true, "abcdef"},  {"xy", "abcdef", 2, false, "xyab"},
        {"xy", "abcdef", 0, false, "xyabcdef"}, {"xy", "abcdef", -5, false, "xyabcdef"},
    };
    for (const Case& c : cases) {
        p.set(1, c.dest);
        p.set(2, c.src);
        double d = 1, s = 2, m = c.maxlen;
        c.copy ? b::strncpy(p, &d, &s, &m) : b::strncat(p, &d, &s, &m);
        EXPECT_EQ(p.text(1), c.want) << c.dest << " " << c.src << " " << c.maxlen << " " << c.copy;
    }
    // A source that names nothing leaves the destination.
    p.set(1, "keep");
    double d = 1, none = 5000;
    b::strcpy(p, &d, &none);
    b::strcat(p, &d, &none);
    EXPECT_EQ(p.text(1), "keep");
}

// The source must not be altered while it is still being read: appending "abc" to itself has to
// give "abcabc" and not run on over the bytes just added.
TEST(StringBuiltins, SourceAndDestinationMayBeTheSameString) {
    TestProgram p;
    double a = 7;
    p.set(a, "abc");
    b::strcat(p, &a, &a);
    EXPECT_EQ(p.text(a), "abcabc");

    double limit = 4;
    b::strncpy(p, &a, &a, &limit);
    EXPECT_EQ(p.text(a), "abca");
    double zero = 0;
    // With the same string on both sides a limit of 0 empties it, whereas between two different
    // strings it copies everything.
    b::strncpy(p, &a, &a, &zero);
    EXPECT_EQ(p.text(a), "");
    p.set(a, "abc");
    b::strcpy(p, &a, &a);
    EXPECT_EQ(p.text(a), "abc");

    p.set(a, "abcdef");
    // From offset 1 five characters remain, and -2 leaves off the last two: "bcd".
    EXPECT_EQ(call(p, b::strcpy_substr, {a, a, 1, -2}), a);
    EXPECT_EQ(p.text(a), "bcd");
}

// The length is tested before an append and not after it, so a string of exactly 16384 still grows
// to 16386 and only the next append is refused. str_setlen instead clamps its result to 0 through
// 16384.
TEST(StringBuiltins, AppendsStopPastTheLengthLimit) {
    TestProgram p;
    double a = 3, c = 4;
    p.set(a, std::string(16384, 'x'));
    p.set(c, "yz");
    b::strcat(p, &a, &c);
    EXPECT_EQ(b::strlen(p, &a), 16386);  // not yet longer than the limit: it appends
    b::strcat(p, &a, &c);
    EXPECT_EQ(b::strlen(p, &a), 16386);  // longer: nothing more
    // Index 16386 equals the length, where str_setchar would normally append, but the string is
    // already over the limit.
    EXPECT_EQ(call(p, b::str_setchar, {a, 16386, 65}), a);
    EXPECT_EQ(b::strlen(p, &a), 16386);

    double big = 1e12;
    b::str_setlen(p, &c, &big);
    EXPECT_EQ(b::strlen(p, &c), 16384);
    double negative = -5;
    b::str_setlen(p, &c, &negative);
    EXPECT_EQ(b::strlen(p, &c), 0);
}

TEST(StringBuiltins, GetAndSetChar) {
    TestProgram p;
    p.set(1, "abc");
    // Negative indexes count from the end, so -1 is 'c' and -3 is 'a'. The position just past
    // either end gives 0, and NaN is index 0.
    struct Get {
        double index;
        double want;
    } gets[] = {{-1, 99}, {0, 97}, {2, 99}, {3, 0}, {-3, 97}, {-4, 0}, {nan_value, 97}, {1e20, 0}};
    for (const Get& g : gets) EXPECT_EQ(call(p, b::str_getchar, {1, g.index}), g.want) << g.index;
    EXPECT_EQ(call(p, b::str_getchar, {1, 0, 0}), 0);  // a third argument
    EXPECT_EQ(call(p, b::str_getchar, {5000, 0}), 0);
    p.set(2, std::string("\xe9", 1));
    EXPECT_EQ(call(p, b::str_getchar, {2, 0}), 233);  // bytes are unsigned

    // Setting at an index equal to the length appends, and one further does nothing. Only the low
    // byte is stored: 321 is 256 + 65 and gives 'A', while -1 and 1e10 both give 0xff.
    struct Set {
        double index;
        double value;
        const char* want;
    } sets[] = {
        {3, 321, "abcA"},       {-1, 'z', "abz"},  {0, nan_value, ""},
        {1, 1e10, "a\xff" "c"}, {4, 'q', "abc"},    {-4, 'q', "abc"},
        {1, -1, "a\xff" "c"},
    };
    for (const Set& s : sets) {
        p.set(1, "abc");
        EXPECT_EQ(call(p, b::str_setchar, {1, s.index, s.value}), 1);
        // The case at index 0 stores a zero byte first, which a C string cannot express, so its
        // expected text is built here.
        const std::string want = s.index == 0 ? std::string("\0bc", 3) : std::string(s.want);
        EXPECT_EQ(p.text(1), want) << s.index << " " << s.value;
    }
    p.set(1, "abc");
    call(p, b::str_setchar, {1, 0, 'x', 0});  // a fourth argument is ignored
    EXPECT_EQ(p.text(1), "xbc");
    call(p, b::str_setchar, {1, 0});          // too few
    call(p, b::str_setchar, {1, 0, 'y', 0, 0});  // too many
    EXPECT_EQ(p.text(1), "xbc");
}

// A negative offset counts from the end and stops at the start, so -10 copies all of "abcdef". A
// negative length leaves characters off the end: offset 1 and -2 give "bcd". A length of 0 or NaN
// gives an empty result here, unlike strncpy, where it means no limit.
TEST(StringBuiltins, Substrings) {
    TestProgram p;
    struct Case {
        double offset;
        double maxlen;  // NaN: no fourth argument
        bool has_maxlen;
        const char* want;
    } cases[] = {
        {-2, 0, false, "ef"},      {1, -2, true, "bcd"},    {9, 0, false, ""},     {0, 2, true, "ab"},
        {-10, 0, false, "abcdef"}, {2, 0, true, ""},        {1, nan_value, true, ""}, {4, 10, true, "ef"},
        {1, -10, true, ""},        {nan_value, 0, false, "abcdef"},
    };
    for (const Case& c : cases) {
        // Both strings are set again for each case, so that "old" shows whether an empty result
        // was really stored.
        p.set(2, "abcdef");
        p.set(1, "old");
        if (c.has_maxlen) {
            call(p, b::strcpy_substr, {1, 2, c.offset, c.maxlen});
        } else {
            call(p, b::strcpy_substr, {1, 2, c.offset});
        }
        EXPECT_EQ(p.text(1), c.want) << c.offset << " " << c.maxlen;
    }
    EXPECT_EQ(call(p, b::strcpy_substr, {1, 2}), 0);
    double d = 1, s = 2, off = 3;
    EXPECT_EQ(b::strcpy_from(p, &d, &s, &off), &d);
    EXPECT_EQ(p.text(1), "def");
}

// In the last pair 'a' is greater than 'A', but ignoring case the second characters decide, and
// '[' is less than '{'. Those two differ only in the bit that separates upper from lower case, so
// folding must be limited to letters.
TEST(StringBuiltins, Compare) {
    TestProgram p;
    struct Case {
        const char* a;
        const char* b;
        int sign;
        int sign_ignoring_case;
    } cases[] = {
        {"abc", "abc", 0, 0}, {"abc", "abd", -1, -1}, {"b", "a", 1, 1},
        {"ABC", "abc", -1, 0}, {"", "a", -1, -1},     {"a[", "A{", 1, -1},
    };
    // Only the sign is compared, because the size of the result is not part of the rule.
    auto sign = [](double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        p.set(1, c.a);
        p.set(2, c.b);
        double x = 1, y = 2;
        EXPECT_EQ(sign(b::strcmp(p, &x, &y)), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(sign(b::stricmp(p, &x, &y)), c.sign_ignoring_case) << c.a << " " << c.b;
    }
    double none = -5, empty = 9;
    EXPECT_EQ(b::strcmp(p, &none, &empty), 0);
}

// A handle is first tried as a file id. If no row has that id, its text is looked up by the part
// after the last slash or backslash, with case significant. The directory in a row's own name is
// ignored too, so "Plate.png" finds "images/Plate.png".
TEST(EmbeddedFiles, ByIdThenByBaseName) {
    TestProgram p;
    const jsfx::EmbeddedFile rows[] = {{2, "images/Plate.png", nullptr, 0}, {7, "Parts.png", nullptr, 0}};
    p.embedded_files = rows;
    p.embedded_file_count = 2;
    p.set(2, "Parts.png");
    // Slot 2 holds the name of the other row, so this result can only come from the id.
    EXPECT_EQ(p.find_embedded_file(2), &rows[0]);  // the id wins over string slot 2
    p.set(3, "C:\\art\\Plate.png");
    EXPECT_EQ(p.find_embedded_file(3), &rows[0]);
    p.set(3, "/any/where/Parts.png");
    EXPECT_EQ(p.find_embedded_file(3), &rows[1]);
    p.set(3, "parts.png");
    EXPECT_EQ(p.find_embedded_file(3), nullptr);
    p.set(3, "");
    EXPECT_EQ(p.find_embedded_file(3), nullptr);
    EXPECT_EQ(p.find_embedded_file(7), &rows[1]);
    EXPECT_EQ(p.find_embedded_file(-5), nullptr);
}

}  // namespace
