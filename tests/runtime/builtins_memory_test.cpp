// memset and memcpy: index rule, clipping at both ends of memory, overlap, extreme arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builtins_test_program.h"
#include "runtime/builtins_memory.h"

namespace {

using builtins_test::TestProgram;
using jsfx::builtins::memcpy;
using jsfx::builtins::memset;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class MemoryBuiltins : public ::testing::Test {
protected:
    static constexpr uint32_t slots = 4096;
    TestProgram p{slots};

    void number_slots() {
        for (uint32_t i = 0; i < slots; ++i) p.memory[i] = i;
    }
    void do_memset(double dest, double value, double length) {
        double d = dest, v = value, n = length;
        EXPECT_EQ(memset(p, &d, &v, &n), &d);
    }
    void do_memcpy(double dest, double src, double length) {
        double d = dest, s = src, n = length;
        EXPECT_EQ(memcpy(p, &d, &s, &n), &d);
    }
    // The slots in [first, last) that hold `value`, counted.
    int count_of(double value, uint32_t first = 0, uint32_t last = slots) const {
        int c = 0;
        for (uint32_t i = first; i < last; ++i) c += p.memory[i] == value;
        return c;
    }
};

TEST_F(MemoryBuiltins, MemsetClipsAndTakesIndicesPlusOneTenThousandth) {
    struct Case {
        double dest, length;
        uint32_t first, last;  // slots expected to be set
    };
    const Case cases[] = {
        {-10, 15, 0, 6},              // -10 counts as -9: 15 - 9 = 6 slots from 0
        {slots - 8, 100, slots - 8, slots},  // cut at the end
        {2.99995, 1, 3, 4},           // 2.99995 + 0.0001 truncates to 3
        {2.9998, 1, 2, 3},
        {10, 0.9999, 10, 11},          // 0.9999 + 0.0001 is 1
        {10, 0.9998, 0, 0},            // a length of 0
        {slots, 5, 0, 0},              // at the end: nothing
        {-5, 3, 0, 0},                 // wholly before the start
        {nan_value, 2, 0, 2},          // NaN start is slot 0
        {5, nan_value, 0, 0},          // NaN length is 0
        {-inf, inf, 0, 0},             // saturated start swallows the length
        {100, inf, 100, slots},        // saturated length runs to the end
        {1e300, 5, 0, 0},
    };
    for (const Case& c : cases) {
        p.clear_memory();
        do_memset(c.dest, 7, c.length);
        EXPECT_EQ(count_of(7), static_cast<int>(c.last - c.first)) << c.dest << " " << c.length;
        EXPECT_EQ(count_of(7, c.first, c.last), static_cast<int>(c.last - c.first)) << c.dest << " " << c.length;
    }
    EXPECT_EQ(p.dummy, 0.0);
}

TEST_F(MemoryBuiltins, MemsetStoresExtremeValuesUnfiltered) {
    do_memset(0, -0.0, 1);
    EXPECT_TRUE(std::signbit(p.memory[0]));
    do_memset(1, inf, 1);
    EXPECT_EQ(p.memory[1], inf);
    do_memset(2, nan_value, 1);
    EXPECT_TRUE(std::isnan(p.memory[2]));
}

TEST_F(MemoryBuiltins, MemcpyMovesOverlappingRangesWithTheOldValues) {
    number_slots();
    do_memcpy(10, 5, 10);
    for (int i = 10; i < 20; ++i) EXPECT_EQ(p.memory[i], i - 5) << i;
    EXPECT_EQ(p.memory[9], 9);
    EXPECT_EQ(p.memory[20], 20);

    number_slots();
    do_memcpy(5, 10, 10);  // downwards
    for (int i = 5; i < 15; ++i) EXPECT_EQ(p.memory[i], i + 5) << i;
    EXPECT_EQ(p.memory[15], 15);
}

TEST_F(MemoryBuiltins, MemcpyClipping) {
    struct Case {
        double dest, src, length;
        int32_t to, from, moved;  // expected destination start, source start, count
    };
    const Case cases[] = {
        {-3, 100, 5, 0, 102, 3},           // -3 counts as -2: two skipped on both sides
        {100, -3, 5, 102, 0, 3},
        {-10, -4, 20, 0, 6, 11},           // the larger overhang (9) is skipped on both
        {7, 7, 50, 0, 0, 0},               // equal starts: nothing
        {slots - 4, 0, 10, slots - 4, 0, 4},  // cut by the destination's end
        {0, slots - 3, 10, 0, slots - 3, 3},  // cut by the source's end
        {0, slots, 10, 0, 0, 0},           // source wholly past the end
        {0, 100, -5, 0, 0, 0},
        {nan_value, 100, 3, 0, 100, 3},
        {0, 1e300, 3, 0, 0, 0},
        {-inf, 0, inf, 0, 0, 0},           // saturated: the skip eats the whole length
    };
    for (const Case& c : cases) {
        number_slots();
        do_memcpy(c.dest, c.src, c.length);
        int changed = 0;
        for (uint32_t i = 0; i < slots; ++i) changed += p.memory[i] != i;
        EXPECT_EQ(changed, c.to == c.from ? 0 : c.moved) << c.dest << " " << c.src << " " << c.length;
        for (int i = 0; i < c.moved; ++i)
            EXPECT_EQ(p.memory[c.to + i], c.from + i) << c.dest << " " << c.src << " " << c.length << " at " << i;
    }
    EXPECT_EQ(p.dummy, 0.0);
}

TEST(MemoryBuiltinsFullSize, ReachTheLastSlotOfDefaultMemory) {
    TestProgram p(jsfx::Program::default_memory_slots);
    double dest = 8388600, value = 1, length = 100;
    memset(p, &dest, &value, &length);
    int set = 0;
    for (uint32_t i = 8388590; i < p.memory_slots; ++i) set += p.memory[i] == 1.0;
    EXPECT_EQ(set, 8);
    double src = 8388600, to = 0;
    memcpy(p, &to, &src, &length);
    EXPECT_EQ(p.memory[7], 1.0);
    EXPECT_EQ(p.memory[8], 0.0);
}

}  // namespace

namespace {

TEST(MemoryBuiltinsSmall, MemtopAndIdentityReturnTheirVariable) {
    builtins_test::TestProgram p(1000);
    double result = 0;
    EXPECT_EQ(jsfx::builtins::__memtop(p, &result), &result);
    EXPECT_EQ(result, 1000.0);
    double v = 3.5;
    EXPECT_EQ(jsfx::builtins::identity(p, &v), &v);
    EXPECT_EQ(v, 3.5);
}

}  // namespace
