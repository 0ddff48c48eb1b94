// Guards the slider <-> host-parameter mapping over TOLVANEK's 18 sliders and a few made-up rows:
// step counts, snapping, round trips, option names, number texts and hostile input (NaN, infinities,
// out-of-range values, junk text), which must clamp or be refused and never trap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effect/tolvanek_program.h"
#include "vst3/param_desc.h"

namespace {

using jsfx::SliderDescriptor;
using namespace jsfx::vst3;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Built on first use and then kept for the whole run, so references and addresses taken from it
// stay valid and can be compared.
const std::vector<ParamDesc>& tolvanek() {
    static const std::vector<ParamDesc> descs = build_param_descs(TOLVANEK_Program::descriptor);
    return descs;
}

// Slider numbers start at 1 and vector positions at 0. This lookup has no range check and relies
// on the sliders being numbered without gaps, which the first test confirms.
const ParamDesc& slider(int number) { return tolvanek()[static_cast<std::size_t>(number - 1)]; }

// Uses the minimum as the default value. A ParamDesc reaches its descriptor through its slider
// member, so the tests keep the row in a named variable while the description is in use.
SliderDescriptor row(double minimum, double maximum, double increment, const char* shape = "",
                     const char* options = nullptr) {
    return SliderDescriptor{1, minimum, minimum, maximum, increment, shape, options, "Test"};
}

struct SliderCase {
    int number;
    // Zero marks a continuous slider. Otherwise this is one less than the number of positions:
    // four options have 3 steps, and 20 to 500 by 1 has 480.
    int32_t steps;
    std::size_t option_count;
    // The default's place in the range from 0 to 1: for slider 11, option 4 of 0 to 11 sits at
    // 4/11.
    double default_normalized;
    const char* default_text;
};

// Every TOLVANEK slider: step count, options, where its default sits for the host, and its text.
constexpr SliderCase slider_cases[] = {
    {1, 0, 0, 0.5, "0.00"},       {2, 1, 2, 1.0, "Step"},      {3, 1, 2, 0.0, "Tune"},
    {4, 0, 0, 0.5, "0.0"},        {5, 3, 4, 0.0, "LD"},        {6, 1, 2, 1.0, "On"},
    {7, 480, 0, 0.0, "20"},       {8, 18500, 0, 1.0, "20000"}, {9, 0, 0, 1.0, "100.0"},
    {10, 1, 2, 0.0, "Off"},       {11, 11, 12, 4.0 / 11, "E"}, {12, 7, 8, 0.0, "Major"},
    {13, 24, 0, 2.0 / 3, "4"},    {14, 24, 0, 19.0 / 24, "7"}, {15, 24, 0, 0.5, "0"},
    {16, 0, 0, 0.6, "-6.0"},      {17, 1, 2, 1.0, "On"},       {18, 0, 0, 0.5, "50.0"},
};

TEST(ParamDesc, EveryTolvanekSliderHasItsStepsOptionsAndDefault) {
    ASSERT_EQ(tolvanek().size(), 18u);
    for (const SliderCase& c : slider_cases) {
        const ParamDesc& d = slider(c.number);
        SCOPED_TRACE(d.slider->label);
        EXPECT_EQ(d.slider->number, c.number);
        EXPECT_FALSE(d.log);
        EXPECT_EQ(d.steps, c.steps);
        EXPECT_EQ(d.options.size(), c.option_count);
        // Fractions such as 4/11 have no exact binary form, so the normalized value gets a
        // tolerance. The plain value on the next line must come back exactly, because snapping
        // removes the rounding error.
        EXPECT_NEAR(to_normalized(d, d.slider->default_value), c.default_normalized, 1e-12);
        EXPECT_EQ(to_plain(d, to_normalized(d, d.slider->default_value)), d.slider->default_value);
        EXPECT_EQ(value_to_text(d, d.slider->default_value), c.default_text);
    }
    // An option's index is its plain value, so index 1 is the name shown for 1.0.
    EXPECT_EQ(slider(11).options[1], "C#");
    EXPECT_EQ(slider(12).options[6], "Minor pentatonic");
}

TEST(ParamDesc, FindsDescriptionsBySliderNumber) {
    // Compares addresses: the search must return the element inside the list and not a copy.
    EXPECT_EQ(find_param_desc(tolvanek(), 7), &slider(7));
    EXPECT_EQ(find_param_desc(tolvanek(), 18), &slider(18));
    // The bypass parameter has no slider behind it, so it is absent here and callers must handle
    // it apart from the sliders.
    for (int missing : {0, -1, 19, 256, bypass_param_id, 1001}) EXPECT_EQ(find_param_desc(tolvanek(), missing), nullptr);

    jsfx::ProgramDescriptor empty = TOLVANEK_Program::descriptor;
    empty.slider_count = 0;
    EXPECT_TRUE(build_param_descs(empty).empty());
    // The count is restored so that the null slider array is what makes the list empty this time.
    empty.slider_count = 18;
    empty.sliders = nullptr;
    EXPECT_TRUE(build_param_descs(empty).empty());
}

struct PlainCase {
    int number;
    double normalized;
    double plain;
};

// Host values land on the slider's grid: steps for stepped sliders, the increment for the others.
constexpr PlainCase plain_cases[] = {
    {1, 0.5, 0.0},      {1, 0.0, -15.0},     {1, 1.0, 15.0},       {1, 0.75, 7.5},
    {1, 0.51234, 0.37}, {1, 0.4999999, 0.0}, {4, 0.5, 0.0},        {4, 0.123456, -75.3},
    {5, 0.5, 2.0},      {5, 2.0 / 3, 2.0},   {5, 0.49, 1.0},       {5, 0.51, 2.0},
    {6, 0.5, 1.0},      {6, 0.4999, 0.0},    {7, 0.5, 260.0},      {7, 0.001, 20.0},
    {8, 0.5, 10750.0},  {9, 0.5, 50.0},      {9, 0.12345, 12.3},   {11, 4.0 / 11, 4.0},
    {11, 0.99, 11.0},   {12, 0.5, 4.0},      {13, 2.0 / 3, 4.0},   {13, 0.0, -12.0},
    {16, 0.6, -6.0},    {16, 0.0, -24.0},    {18, 0.333333, 33.3}, {18, 1.0, 100.0},
};

TEST(ParamDesc, ToPlainSnapsToTheSliderGrid) {
    for (const PlainCase& c : plain_cases) {
        SCOPED_TRACE(std::string(slider(c.number).slider->label) + " at " + std::to_string(c.normalized));
        EXPECT_EQ(to_plain(slider(c.number), c.normalized), c.plain);
    }
    // A snap to zero from below gives plus zero, which shows without a minus sign.
    EXPECT_FALSE(std::signbit(to_plain(slider(1), 0.4999999)));
    EXPECT_EQ(value_to_text(slider(1), to_plain(slider(1), 0.4999999)), "0.00");
}

TEST(ParamDesc, HostileNormalizedAndPlainValuesClamp) {
    for (const ParamDesc& d : tolvanek()) {
        SCOPED_TRACE(d.slider->label);
        const double lo = d.slider->minimum, hi = d.slider->maximum;
        // NaN fails both sides of an ordinary range check, so it needs a rule of its own: it maps
        // to the minimum.
        EXPECT_EQ(to_plain(d, nan), lo);
        EXPECT_EQ(to_plain(d, -0.5), lo);
        EXPECT_EQ(to_plain(d, -inf), lo);
        EXPECT_EQ(to_plain(d, 1.5), hi);
        EXPECT_EQ(to_plain(d, inf), hi);
        EXPECT_EQ(to_normalized(d, nan), 0.0);
        EXPECT_EQ(to_normalized(d, -inf), 0.0);
        EXPECT_EQ(to_normalized(d, inf), 1.0);
        EXPECT_EQ(to_normalized(d, lo - 1e6), 0.0);
        // At this size adding hi makes no difference; the point is that a huge finite value clamps
        // just as infinity does.
        EXPECT_EQ(to_normalized(d, hi + 1e300), 1.0);
        EXPECT_EQ(to_normalized(d, lo), 0.0);
        EXPECT_EQ(to_normalized(d, hi), 1.0);
        EXPECT_FALSE(value_to_text(d, nan).empty());
        // Written out in full, 1e300 has 301 digits, so the text must be cut or formatted to stay
        // within 63 characters.
        EXPECT_LE(value_to_text(d, 1e300).size(), 63u);
        EXPECT_LE(value_to_text(d, -inf).size(), 63u);
    }
}

TEST(ParamDesc, SnappedValuesAreFixedPointsOfTheRoundTrip) {
    for (const ParamDesc& d : tolvanek()) {
        SCOPED_TRACE(d.slider->label);
        // Tries 2001 evenly spaced host positions. Once a value is on the grid, going to
        // normalized and back must return exactly that value, or a slider would creep each time
        // the host stored and restored it.
        for (int i = 0; i <= 2000; ++i) {
            const double p = to_plain(d, i / 2000.0);
            ASSERT_GE(p, d.slider->minimum);
            ASSERT_LE(p, d.slider->maximum);
            ASSERT_EQ(to_plain(d, to_normalized(d, p)), p) << "normalized " << i / 2000.0;
            double parsed = nan;
            ASSERT_TRUE(text_to_value(d, value_to_text(d, p), parsed)) << value_to_text(d, p);
            // The parsed number is compared after snapping: the text must be precise enough to
            // find the same grid point, and need not carry each binary digit.
            ASSERT_EQ(to_plain(d, to_normalized(d, parsed)), p) << value_to_text(d, p);
        }
    }
}

struct TextCase {
    int number;
    double plain;
    const char* text;
};

// For option sliders a value between two names takes the nearer one, so 2.4 shows "PG". Values
// with no option, such as 7 or -1 on slider 5, show as numbers. Elsewhere the increment sets the
// number of decimals.
constexpr TextCase text_cases[] = {
    {1, 0.0, "0.00"},     {1, -2.5, "-2.50"},  {1, 14.99, "14.99"}, {2, 0.0, "Free"},    {3, 1.0, "Oct"},
    {5, 2.0, "PG"},       {5, 3.0, "Studio"},  {5, 2.4, "PG"},      {5, 7.0, "7"},       {5, -1.0, "-1"},
    {6, 0.0, "Off"},      {7, 123.0, "123"},   {8, 1500.0, "1500"}, {9, 62.4, "62.4"},   {11, 1.0, "C#"},
    {11, 11.0, "B"},      {12, 2.0, "Harmonic minor"},               {12, 7.0, "Blues"}, {13, -5.0, "-5"},
    {16, -6.0, "-6.0"},   {16, 6.0, "6.0"},    {18, 33.3, "33.3"},
};

TEST(ParamDesc, ValueTextsShowOptionsOrNumbers) {
    for (const TextCase& c : text_cases) {
        SCOPED_TRACE(slider(c.number).slider->label);
        EXPECT_EQ(value_to_text(slider(c.number), c.plain), c.text);
    }
    EXPECT_EQ(value_to_text(slider(5), to_plain(slider(5), 2.0 / 3)), "PG");
    EXPECT_EQ(value_to_text(slider(16), to_plain(slider(16), 0.6)), "-6.0");
    EXPECT_EQ(value_to_text(slider(1), to_plain(slider(1), 0.5)), "0.00");
}

struct ParseCase {
    int number;
    const char* text;
    bool accepted;
    double plain;
};

// Option names match in full and without regard to case, so "Studio " with a trailing space fails.
// Otherwise a leading number is read and the rest ignored: "1,5" gives 1. Results clamp to the
// range but are not snapped, as 2.6 on slider 5 shows. Infinity and overflowing numbers clamp to
// an end, while NaN is refused. Hexadecimal works too: "0x1p3" is 1 x 2^3 = 8.
constexpr ParseCase parse_cases[] = {
    {5, "studio", true, 3.0},  {5, "STUDIO", true, 3.0},    {5, "pg", true, 2.0},     {5, "Ld0", true, 1.0},
    {5, "2", true, 2.0},       {5, "2.6", true, 2.6},       {5, "9", true, 3.0},      {5, "Studio ", false, 0},
    {6, "on", true, 1.0},      {6, "OFF", true, 0.0},       {6, "2", true, 1.0},      {11, "c#", true, 1.0},
    {11, "Db", false, 0},      {12, "harmonic MINOR", true, 2.0},                      {1, "1.25", true, 1.25},
    {1, "  -3.5 semitones", true, -3.5},                    {1, "+7", true, 7.0},     {1, "1,5", true, 1.0},
    {1, "-20", true, -15.0},   {1, "inf", true, 15.0},      {1, "-Infinity", true, -15.0},
    {1, "1e400", true, 15.0},  {1, "-1e400", true, -15.0},  {1, "1e-400", true, 0.0}, {1, "1e-5", true, 1e-5},
    {1, "", false, 0},         {1, "   ", false, 0},        {1, "abc", false, 0},     {1, "--1", false, 0},
    {1, "+-1", false, 0},      {1, "nan", false, 0},        {1, "-NaN", false, 0},    {1, ".5", true, 0.5},
    {1, ".", false, 0},        {9, "0x10", true, 16.0},     {9, "0x", true, 0.0},     {9, "0x-1", true, 0.0},
    {9, "0x1p3", true, 8.0},   {9, "1e2%", true, 100.0},    {16, "-6.0 dB", true, -6.0},
};

TEST(ParamDesc, TextsParseAsOptionNamesOrNumbers) {
    for (const ParseCase& c : parse_cases) {
        SCOPED_TRACE(std::string(slider(c.number).slider->label) + " <- \"" + c.text + "\"");
        // A value outside these sliders' ranges, so the check below can tell that a refused text
        // left the output untouched.
        double plain = -1234.5;
        EXPECT_EQ(text_to_value(slider(c.number), c.text, plain), c.accepted);
        EXPECT_EQ(plain, c.accepted ? c.plain : -1234.5);
    }
    double plain = 0;
    ASSERT_TRUE(text_to_value(slider(5), "studio", plain));
    EXPECT_EQ(to_normalized(slider(5), plain), 1.0);
}

TEST(ParamDesc, OptionTextsSplitAtEveryTab) {
    struct Case {
        const char* text;
        std::vector<std::string> options;
    };
    // The number of names is one more than the number of tabs, with nothing dropped: "a\t\tb" has
    // two tabs and three names. A null text gives no options at all.
    const Case cases[] = {
        {nullptr, {}},
        {"", {""}},
        {"a", {"a"}},
        {"a\t\tb", {"a", "", "b"}},
        {"a\t", {"a", ""}},
        {"Free\tStep", {"Free", "Step"}},
    };
    for (const Case& c : cases) {
        // The range stays 0 to 1 for all rows, so three names on a two-position slider also show
        // that splitting does not depend on the range.
        const SliderDescriptor r = row(0, 1, 1, "", c.text);
        EXPECT_EQ(make_param_desc(r).options, c.options) << (c.text ? c.text : "(none)");
    }
    // An empty option name still matches only the empty text.
    const SliderDescriptor r = row(0, 2, 1, "", "a\t\tb");
    const ParamDesc d = make_param_desc(r);
    double plain = -1;
    EXPECT_TRUE(text_to_value(d, "", plain));
    EXPECT_EQ(plain, 1.0);
    EXPECT_EQ(value_to_text(d, 1.0), "");
}

struct StepCase {
    double minimum, maximum, increment;
    int32_t steps;
};

// Steps need a positive whole increment that divides the range evenly: 0 to 10 by 2 gives 5, but
// by 3 gives none. An increment of 0.5 leaves the slider continuous. More than 100000 steps,
// reversed or empty ranges, and values that are not finite also give 0.
constexpr StepCase step_cases[] = {
    {0, 100, 1, 100},     {0, 2000000, 1, 0},     {0, 100000, 1, 100000}, {0, 100001, 1, 0},
    {-12, 12, 0.5, 0},    {0, 10, 2, 5},          {0, 10, 3, 0},          {5, 5, 1, 0},
    {10, 0, 1, 0},        {0, 1, 0, 0},           {0, 1, -1, 0},          {0, nan, 1, 0},
    {nan, 1, 1, 0},       {0, 1, nan, 0},         {0, inf, 1, 0},         {-inf, inf, 1, 0},
    {0, 1e-7, 1, 0},      {0, 1, inf, 0},
};

TEST(ParamDesc, StepCountsFromRangeAndIncrement) {
    for (const StepCase& c : step_cases) {
        const SliderDescriptor r = row(c.minimum, c.maximum, c.increment);
        EXPECT_EQ(make_param_desc(r).steps, c.steps) << c.minimum << ".." << c.maximum << " by " << c.increment;
    }
    const SliderDescriptor hundred = row(0, 100, 1);
    // 0.505 of 100 is 50.5, halfway between two steps, and the upper one is expected.
    EXPECT_EQ(to_plain(make_param_desc(hundred), 0.505), 51.0);
}

TEST(ParamDesc, ContinuousSlidersSnapToTheirIncrement) {
    // No steps are reported for this row, yet values still snap: 0.51 gives 0.24, which goes to 0,
    // and 0.52 gives 0.48, which goes to 0.5.
    const SliderDescriptor halves = row(-12, 12, 0.5);
    const ParamDesc h = make_param_desc(halves);
    EXPECT_EQ(to_plain(h, 0.51), 0.0);
    EXPECT_EQ(to_plain(h, 0.52), 0.5);
    EXPECT_EQ(value_to_text(h, 0.5), "0.5");

    const SliderDescriptor thirds = row(0, 1, 0.3);  // not the reciprocal of a whole number
    EXPECT_NEAR(to_plain(make_param_desc(thirds), 0.5), 0.6, 1e-12);
    // The maximum itself is off the grid: 1.0 / 0.3 is about 3.33, so the nearest grid value is 3
    // x 0.3 = 0.9.
    EXPECT_NEAR(to_plain(make_param_desc(thirds), 1.0), 0.9, 1e-12);

    const SliderDescriptor free_row = row(0, 1, 0);  // no increment: no snapping, two decimals
    EXPECT_EQ(to_plain(make_param_desc(free_row), 0.123456), 0.123456);
    // 0.125 is exact in binary and lies halfway between 0.12 and 0.13; the expected text takes the
    // even digit.
    EXPECT_EQ(value_to_text(make_param_desc(free_row), 0.125), "0.12");

    const SliderDescriptor fine = row(0, 1, 1e-7);  // at most four decimals
    EXPECT_EQ(value_to_text(make_param_desc(fine), 0.123456), "0.1235");

    // Too many positions for a step count, but the increment of 1 still applies: 0.1234567 x
    // 2000000 = 246913.4 becomes 246913.
    const SliderDescriptor big = row(0, 2000000, 1);
    EXPECT_EQ(to_plain(make_param_desc(big), 0.5), 1000000.0);
    EXPECT_EQ(to_plain(make_param_desc(big), 0.1234567), 246913.0);
}

TEST(ParamDesc, LogShapeMapsGeometrically) {
    const SliderDescriptor plain_log = row(20, 20000, 0, "log");
    const ParamDesc d = make_param_desc(plain_log);
    EXPECT_TRUE(d.log);
    // Halfway along a logarithmic slider is the geometric mean of its ends: the square root of 20
    // x 20000 is about 632.46.
    EXPECT_NEAR(to_plain(d, 0.5), 632.4555320336759, 1e-9);
    EXPECT_NEAR(to_normalized(d, 632.4555320336759), 0.5, 1e-12);
    EXPECT_EQ(to_normalized(d, 1.0), 0.0);  // below the minimum
    // The logarithm of a negative number is NaN, so values below the minimum must be clamped
    // rather than passed to the formula.
    EXPECT_EQ(to_normalized(d, -5.0), 0.0);
    EXPECT_EQ(to_plain(d, 0.0), 20.0);
    EXPECT_NEAR(to_plain(d, 1.0), 20000.0, 1e-9);

    const SliderDescriptor snapped_log = row(20, 20000, 0.01, "logarithmic");
    EXPECT_EQ(to_plain(make_param_desc(snapped_log), 0.5), 632.46);

    // Both ends of a logarithmic range must be above zero, so minimums of 0 and -1 fall back to
    // linear. The shape has to begin with lower-case "log": "logarithmic" passed above, while "lo"
    // and "Log" do not.
    for (const SliderDescriptor& linear : {row(0, 100, 0, "log"), row(-1, 100, 0, "log"), row(20, 20000, 0, "lo"),
                                           row(20, 20000, 0, "Log")}) {
        const ParamDesc l = make_param_desc(linear);
        EXPECT_FALSE(l.log) << linear.minimum << " " << linear.shape;
        EXPECT_NEAR(to_plain(l, 0.5), (linear.minimum + linear.maximum) / 2, 1e-9);
    }
    // Written out by hand because the helper puts text in the shape by default; a null shape must
    // be read as linear.
    const SliderDescriptor no_shape{1, 0, 20, 20000, 0, nullptr, nullptr, "Test"};
    EXPECT_FALSE(make_param_desc(no_shape).log);
}

TEST(ParamDesc, EmptyRangeMapsToItsMinimum) {
    // A reversed range, 7 down to 3, is treated like an empty one, and the logarithmic row shows
    // that the shape makes no difference. Dividing by a range of zero would otherwise give NaN or
    // infinity.
    for (const SliderDescriptor& r : {row(5, 5, 1), row(5, 5, 0.1, "log"), row(7, 3, 1)}) {
        const ParamDesc d = make_param_desc(r);
        for (double v : {0.0, 0.5, 1.0, nan, inf, -inf}) {
            EXPECT_EQ(to_normalized(d, v), 0.0);
            EXPECT_EQ(to_plain(d, v), r.minimum);
        }
        double plain = 0;
        // The text is still accepted as a number, then clamped to the single value the slider has.
        EXPECT_TRUE(text_to_value(d, "100", plain));
        EXPECT_EQ(plain, r.minimum);
    }
}

TEST(ParamDesc, UnboundedRangesNeverGiveNaN) {
    // The usual minimum + v x (maximum - minimum) breaks down here: zero times infinity is NaN,
    // and so is minus infinity plus infinity. Infinite results are allowed by these checks, NaN is
    // not.
    for (const SliderDescriptor& r : {row(-inf, inf, 0), row(-inf, inf, 1), row(0, inf, 0.1), row(-inf, 0, 0)}) {
        const ParamDesc d = make_param_desc(r);
        for (double v : {0.0, 0.25, 0.5, 1.0, nan}) {
            EXPECT_FALSE(std::isnan(to_plain(d, v))) << r.minimum << ".." << r.maximum << " at " << v;
            EXPECT_FALSE(std::isnan(to_normalized(d, v)));
        }
    }
}

TEST(ParamDesc, BypassTexts) {
    // The switch point 0.5 itself belongs to "On". NaN reads as "Off", in line with a v >= 0.5
    // test, which is false for NaN.
    EXPECT_STREQ(bypass_text(0.5), "On");
    EXPECT_STREQ(bypass_text(1.0), "On");
    EXPECT_STREQ(bypass_text(0.4999), "Off");
    EXPECT_STREQ(bypass_text(0.0), "Off");
    EXPECT_STREQ(bypass_text(nan), "Off");
}

}  // namespace
