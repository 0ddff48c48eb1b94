// The conventions every generated line relies on: memory slots, truth, loops, integer operators and the
// store filter. Each table pairs an input with its exact result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/slots.h"
#include "test_program.h"

namespace {

using namespace jsfx::script;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(MemorySlots, IndexRuleAtTheEdges) {
    jsfx::test_support::CountingProgram p(8388608);
    for (uint32_t i = 0; i < 8; ++i) p.memory[i] = 100 + i;
    p.memory[8388607] = 7.0;

    struct Case {
        double index;
        double* expected;
    } cases[] = {
        {-3.0, &p.memory[0]},          {nan, &p.memory[0]},           {-inf, &p.memory[0]},
        {0.0, &p.memory[0]},           {0.5, &p.memory[0]},           {2.99998, &p.memory[2]},
        {2.99999, &p.memory[3]},       {3.0, &p.memory[3]},           {8388607.9999, &p.memory[8388607]},
        {8388607.99999, &p.dummy},     {8388608.0, &p.dummy},         {4294967294.0, &p.dummy},
        {4294967295.0, &p.dummy},      {1e300, &p.dummy},             {inf, &p.dummy},
    };
    for (const Case& c : cases) EXPECT_EQ(&mem(p, c.index), c.expected) << "index " << c.index;
}

// All out-of-range indexes share a single slot, so a value written through one is read back
// through another, while real memory is unchanged.
TEST(MemorySlots, OutOfRangeWritesMeetInTheSpareSlot) {
    jsfx::test_support::CountingProgram p(16);
    mem(p, 16) = 5.5;
    EXPECT_EQ(mem(p, 1e12), 5.5);
    EXPECT_EQ(mem(p, inf), 5.5);
    EXPECT_EQ(p.memory[15], 0.0);
}

// The built-ins add 0.0001, ten times as much as plain access, so the same index 2.9999 lands on
// slot 3 for one and on slot 2 for the other.
TEST(MemorySlots, BuiltinIndexRuleAddsMore) {
    jsfx::test_support::CountingProgram p(16);
    EXPECT_EQ(&mem_builtin(p, 2.9999), &p.memory[3]);
    EXPECT_EQ(&mem(p, 2.9999), &p.memory[2]);
}

// A request for 0 slots, or for too many, gets the default of 8388608 and is not clamped to the
// nearest limit. 33554432 is still accepted.
TEST(MemorySlots, SlotCountRule) {
    struct Case {
        uint32_t asked, got;
    } cases[] = {{0, 8388608}, {40000000, 8388608}, {1, 1}, {33554432, 33554432}, {1000, 1000}};
    for (const Case& c : cases) {
        jsfx::test_support::CountingProgram p(c.asked);
        EXPECT_EQ(p.memory_slots, c.got) << c.asked;
        // Reading the last slot shows that the memory really extends that far and starts out as
        // zero.
        EXPECT_EQ(p.memory[c.got - 1], 0.0);
    }
}

// A value is true when its magnitude is at least 0.00001, and two values are equal when they
// differ by less than that. If the difference is NaN, as with inf and inf, both eq and ne are
// false, so ne must not be written as the negation of eq.
TEST(Truth, MagnitudeAndEquality) {
    struct Case {
        double v;
        bool true_;
    } truths[] = {{0.00001, true}, {0.000009, false}, {-0.00001, true}, {0.0, false},
                  {nan, false},    {inf, true},       {-inf, true},     {1e-300, false}};
    for (const Case& c : truths) EXPECT_EQ(truth(c.v), c.true_) << c.v;

    struct Pair {
        double a, b;
        bool equal, unequal;
    } pairs[] = {
        {1.0, 1.000009, true, false}, {1.0, 1.00001, false, true}, {0.0, -0.0, true, false},
        {nan, nan, false, false},     {nan, 1.0, false, false},   {inf, inf, false, false},
        {-5.0, 5.0, false, true},
    };
    for (const Pair& c : pairs) {
        EXPECT_EQ(eq(c.a, c.b), c.equal) << c.a << " == " << c.b;
        EXPECT_EQ(ne(c.a, c.b), c.unequal) << c.a << " != " << c.b;
    }
}

// The count is truncated and then capped at 1048576, so 1048575.9 gives 1048575 passes. Negative
// counts and NaN give none.
TEST(Loops, CountedPasses) {
    struct Case {
        double count;
        int32_t passes;
    } cases[] = {{0.9, 0},         {2.7, 2},         {0.0, 0},        {-4.0, 0},         {nan, 0},
                 {5000000, 1048576}, {1048576, 1048576}, {1048575.9, 1048575}, {2147483647.0, 1048576},
                 {1e300, 1048576}, {inf, 1048576},  {-inf, 0}};
    for (const Case& c : cases) EXPECT_EQ(loop_count(c.count), c.passes) << c.count;
}

// Operands lose their sign and fraction and are held to the unsigned 64-bit range, with NaN as 0.
// So -7 % 3 is 7 % 3 = 1, and infinity becomes 2^64 - 1, which is odd and leaves 1 modulo 2.
TEST(IntegerOperators, MagnitudesAndSaturation) {
    struct Case {
        // The literal 18446744073709551615.0 rounds to 2^64 as a double, just as the integer
        // result does when converted, so exact comparison works.
        double a, b, mod, and_, or_;
    } cases[] = {
        {7, 3, 1, 3, 7},
        {-7, 3, 1, 3, 7},  // magnitudes
        {7.9, 3.9, 1, 3, 7},
        {5, 0, 0, 0, 5},  // % by zero gives 0
        {5, 0.5, 0, 0, 5},
        {5, nan, 0, 0, 5},
        {nan, 5, 0, 0, 5},
        {1e30, 1e30, 0, 18446744073709551615.0, 18446744073709551615.0},
        {inf, 2, 1, 2, 18446744073709551615.0},
        {18446744073709551616.0, 1, 0, 1, 18446744073709551615.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imod(c.a, c.b), c.mod) << c.a << " % " << c.b;
        EXPECT_EQ(iand(c.a, c.b), c.and_) << c.a << " & " << c.b;
        EXPECT_EQ(ior(c.a, c.b), c.or_) << c.a << " | " << c.b;
    }
}

// Infinities, NaN and subnormals become 0. The limit lies slightly above the subnormals: 2^-1022,
// the smallest normal double, is dropped too, and 2^-1021 is kept.
TEST(StoreFilter, KeepsNormalMagnitudesOnly) {
    struct Case {
        double in, out;
    } cases[] = {
        {1.0, 1.0},
        {-2.5, -2.5},
        {1e-310, 0.0},
        {0x1p-1021, 0x1p-1021},
        {-0x1p-1021, -0x1p-1021},
        {0x1p-1022, 0.0},
        {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
        {inf, 0.0},
        {-inf, 0.0},
        {nan, 0.0},
        {0.0, 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(store(c.in), c.out) << c.in;
    EXPECT_EQ(store(1e-160 * 1e-150), 0.0);  // a product that underflows
}

}  // namespace
