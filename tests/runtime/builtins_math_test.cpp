// pow, invsqrt, rand and the time built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <functional>
#include <thread>
#include <vector>

#include "builtins_test_program.h"
#include "runtime/builtins_math.h"

namespace {

using builtins_test::TestProgram;
namespace b = jsfx::builtins;

TEST(MathBuiltins, InvsqrtIsTheBitTrickWithOneNewtonStep) {
    TestProgram p(16);
    struct Case {
        double x, expected;
    };
    double one = 1.0;
    // The result is only an approximation, so even 1.0 does not give exactly 1. The exact
    // comparison pins the constant and the single refinement step, as a second step would move the
    // value closer to 1.
    EXPECT_EQ(b::invsqrt(p, &one), 0.9983071495847821);
    for (double x : {0.25, 2.0, 100.0, 12345.678}) {
        double v = x;
        // The tolerance is relative: for x = 100 the result must lie within 0.0002 of 0.1.
        EXPECT_NEAR(b::invsqrt(p, &v), 1.0 / std::sqrt(x), 2e-3 / std::sqrt(x)) << x;
    }
    // Values beyond the float range and negative ones are computed without fault.
    for (double x : {1e300, -1e300, -4.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        double v = x;
        (void)b::invsqrt(p, &v);
    }
}

TEST(MathBuiltins, PowIsTheStandardOne) {
    TestProgram p(16);
    double x = 2, y = 0.5;
    EXPECT_EQ(b::pow(p, &x, &y), std::pow(2.0, 0.5));
    // The exponent 1/3 is not an integer once stored as a double, so a negative base gives NaN and
    // not the real cube root, -2.
    x = -8;
    y = 1.0 / 3;
    EXPECT_TRUE(std::isnan(b::pow(p, &x, &y)));
}

TEST(MathBuiltins, FirstRandOfAFreshThreadIsTheSeededSequence) {
    // Each thread draws the generator's standard sequence from seed 0x4141f00d.
    double first[3] = {};
    // The generator state belongs to the thread, and other tests may already have drawn on the
    // main one. A new thread starts from the seed, and the join makes the array ready to read.
    std::thread([&] {
        TestProgram p(16);
        double one = 1;
        for (double& v : first) v = b::rand(p, &one);
    }).join();
    EXPECT_EQ(first[0], 0.22772551216830628);
    EXPECT_EQ(first[1], 0.3407441909286995);
    EXPECT_EQ(first[2], 0.8936517685404168);
}

TEST(MathBuiltins, ConcurrentCallersEachDrawTheWholeSequence) {
    // Threads never share a generator state, so none of them sees a torn or skipped sequence.
    constexpr int draws = 2000;
    // This vector does not hide the namespace alias of the same name: lookup of a name before ::
    // ignores variables, so b::rand still resolves inside the lambda.
    std::vector<double> a(draws), b(draws);
    auto draw = [](std::vector<double>& out) {
        TestProgram p(16);
        double range = 1000;
        for (double& v : out) v = b::rand(p, &range);
    };
    std::thread first(draw, std::ref(a)), second(draw, std::ref(b));
    first.join();
    second.join();
    EXPECT_EQ(a, b);
    // The range scales the same first draw, so 0.2277 becomes about 227.7.
    EXPECT_EQ(a[0], 1000 * 0.22772551216830628);
}

TEST(MathBuiltins, RandRanges) {
    TestProgram p(16);
    struct Case {
        double x, top;
    };
    // A range is truncated, so 6.9 acts as 6, and one below 1 or NaN acts as 1.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{6.9, 6}, Case{-5, 1}, Case{std::nan(""), 1}}) {
        double x = c.x;
        double high = 0;
        for (int i = 0; i < 2000; ++i) {
            const double r = b::rand(p, &x);
            ASSERT_GE(r, 0.0) << c.x;
            ASSERT_LE(r, c.top) << c.x;
            high = std::max(high, r);
        }
        // The upper bound alone would also pass for a constant 0. For a top of 6, some draw out of
        // 2000 must exceed 5.4.
        EXPECT_GT(high, 0.9 * c.top) << c.x;
    }
}

TEST(MathBuiltins, TimePreciseReadsTheProgramsClock) {
    TestProgram p(16);
    double t = 0;
    p.clock = [] { return 12.5; };
    EXPECT_EQ(b::time_precise(p, &t), &t);
    EXPECT_EQ(t, 12.5);
    p.clock = nullptr;  // no clock: the monotonic one answers instead of throwing
    b::time_precise(p, &t);
    EXPECT_GT(t, 0.0);

    // Taken before the call, so the built-in cannot report an earlier second. The five seconds of
    // slack below allow for a slow machine.
    const double before = static_cast<double>(std::time(nullptr));
    EXPECT_EQ(b::time(p, &t), &t);
    EXPECT_GE(t, before);
    EXPECT_LE(t, before + 5);
}

}  // namespace
