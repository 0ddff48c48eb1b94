// slider/spl addressing and slider reporting into the masks and the group-edit byte.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "builtins_test_program.h"
#include "runtime/builtins_slider.h"

namespace {

using builtins_test::TestProgram;
namespace b = jsfx::builtins;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Reads each mask word and clears it in one atomic step, so every check starts from empty masks
// and sees only the bits set since the last one.
std::array<uint64_t, 4> take(std::array<std::atomic<uint64_t>, 4>& mask) {
    std::array<uint64_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = mask[i].exchange(0);
    return out;
}

TEST(SliderBuiltins, SliderAndSplAddresses) {
    TestProgram p(1024);
    struct Case {
        double n;
        int slider;  // 0: the spare slot
    };
    // Slider numbers start at 1 and get 0.0001 added before truncation, so 0.9999 is slider 1. NaN
    // counts as 0, which is no slider and gives the spare slot.
    for (const Case c : {Case{18, 18}, Case{1, 1}, Case{256, 256}, Case{0.9999, 1}, Case{0, 0}, Case{257, 0},
                         Case{-1, 0}, Case{nan_value, 0}, Case{1e30, 0}}) {
        double n = c.n;
        EXPECT_EQ(b::slider(p, &n), c.slider ? &p.slider_var(c.slider) : &p.dummy) << c.n;
    }
    struct Channel {
        double n;
        int channel;  // -1: the spare slot
    };
    // Channels start at 0, so the same rule has other results: -1 + 0.0001 truncates to channel 0,
    // as does NaN, while -1.5 truncates to -1 and gives the spare slot.
    for (const Channel c : {Channel{-0.5, 0}, Channel{nan_value, 0}, Channel{63, 63}, Channel{62.9999, 63},
                            Channel{64, -1}, Channel{-1, 0}, Channel{-1.5, -1}}) {
        double n = c.n;
        EXPECT_EQ(b::spl(p, &n), c.channel >= 0 ? &p.spl[c.channel] : &p.dummy) << c.n;
    }
    // Slider 3 lives at index 2, and writing through the returned pointer changes the variable
    // itself.
    double n = 3;
    *b::slider(p, &n) = 0.25;
    EXPECT_EQ(p.slider[2], 0.25);
}

TEST(SliderBuiltins, AutomateMarksSliderVariablesByAddressAndValuesAsMasks) {
    TestProgram p(1024);
    struct Case {
        double* arg;
        std::array<uint64_t, 4> bits;
    };
    double five = 5, huge = 1e30, negative = -6.9999, fraction = 0.9999, nan_arg = nan_value;
    p.slider[2] = 1000;  // a slider variable is marked by address, whatever it holds
    p.slider[69] = 0;
    // Each mask word covers 64 sliders: index 69 is word 1, bit 5, and index 255 is word 3, bit
    // 63. A plain value is itself the mask for the first word, so 5 marks indices 0 and 2.
    // Oversized values saturate to all 64 bits.
    const Case cases[] = {
        {&p.slider[2], {4, 0, 0, 0}},
        {&p.slider[69], {0, 1u << 5, 0, 0}},
        {&p.slider[255], {0, 0, 0, uint64_t{1} << 63}},
        {&five, {5, 0, 0, 0}},
        {&negative, {7, 0, 0, 0}},  // magnitude 6.9999 + 0.0001
        {&fraction, {1, 0, 0, 0}},
        {&huge, {UINT64_MAX, 0, 0, 0}},
        {&nan_arg, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        double end_flag = 1;
        double* args[] = {c.arg, &end_flag};
        EXPECT_EQ(b::slider_automate(p, 2, args), 0.0);
        // Automation sets the same bits in both masks. Taking them here also clears them for the
        // next case.
        EXPECT_EQ(take(p.automate_mask), c.bits) << *c.arg;
        EXPECT_EQ(take(p.changed_mask), c.bits) << *c.arg;
    }
    // With no arguments the pointer is null, so the count has to be checked before the list is
    // read.
    EXPECT_EQ(b::slider_automate(p, 0, nullptr), 0.0);
    EXPECT_EQ(take(p.automate_mask), (std::array<uint64_t, 4>{}));
    EXPECT_EQ(p.group_edit_request.load(), 0);
}

TEST(SliderBuiltins, SliderchangeMarksOnlyTheChangedMaskOrAsksForAGroupEdit) {
    TestProgram p(1024);
    double minus_one = -1, minus_one_and_a_half = -1.5, three = 3;
    b::sliderchange(p, &minus_one);
    // Reading with exchange resets the request, so each later check needs a new one.
    EXPECT_EQ(p.group_edit_request.exchange(0), 1);
    EXPECT_EQ(take(p.changed_mask), (std::array<uint64_t, 4>{}));

    b::sliderchange(p, &minus_one_and_a_half);  // truncates to -1
    EXPECT_EQ(p.group_edit_request.exchange(0), 1);

    p.slider[4] = -1;  // the -1 test comes first, even for a slider variable
    b::sliderchange(p, &p.slider[4]);
    EXPECT_EQ(p.group_edit_request.exchange(0), 1);
    EXPECT_EQ(take(p.changed_mask), (std::array<uint64_t, 4>{}));

    p.slider[4] = 0.5;
    b::sliderchange(p, &p.slider[4]);
    b::sliderchange(p, &three);
    // The two calls add up in one word: index 4 gives bit 16 and the value 3 gives bits 1 and 2,
    // together 19.
    EXPECT_EQ(take(p.changed_mask), (std::array<uint64_t, 4>{16 | 3, 0, 0, 0}));
    EXPECT_EQ(take(p.automate_mask), (std::array<uint64_t, 4>{}));
    EXPECT_EQ(p.group_edit_request.load(), 0);
}

}  // namespace
