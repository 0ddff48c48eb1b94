// Guards the renderer's --set parsing: sliders by number or label name, values by number or option
// name, and the refusals with their reasons.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "hosting/render_settings.h"
#include "effect/tolvanek_program.h"

namespace {

// Names match the slider's label regardless of case, with "_" or "-" standing for a space and a
// bracketed unit left out, so "pitch" finds "Pitch (semitones)". An option name gives its index:
// "Engine=Studio" is 3. Blanks around the name and the value are dropped.
TEST(RenderSettings, SlidersByNumberOrNameAndValuesByNumberOrOption) {
    struct Case {
        const char* text;
        int number;
        double value;
    } const cases[] = {
        {"pitch=-3", 1, -3},          {"1=2.5", 1, 2.5},          {"Engine=Studio", 5, 3},
        {"engine=ld0", 5, 1},         {"mode=Oct", 3, 1},         {"low cut=200", 7, 200},
        {"LOW_CUT=21", 7, 21},        {"high-cut=1500", 8, 1500}, {"harmony dry/wet=75", 18, 75},
        {"scale=minor pentatonic", 12, 6}, {"key=F#", 11, 6},     {"on=off", 6, 0},
        {" voice 2 = -12", 14, -12},  {"18=0", 18, 0},
        {"pitch=1e-320", 1, 1e-320},  {"pitch=-1e-400", 1, -0.0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto setting = tolvanek::parse_slider_setting(*TOLVANEK_Program::get_descriptor(), c.text, error);
        // Stops the test on a refusal, because the lines below dereference the optional.
        ASSERT_TRUE(setting.has_value()) << c.text << ": " << error;
        EXPECT_EQ(setting->number, c.number) << c.text;
        // The comparison is exact, so the subnormal 1e-320 must survive parsing. -0.0 equals 0.0
        // here, so the sign of the underflowed -1e-400 goes unchecked.
        EXPECT_EQ(setting->value, c.value) << c.text;
    }
}

// "nan" and "inf" are refused as not being numbers, while 1e999, a number too large for a double,
// is refused by the range check. The message quotes the value as typed but the slider by its full
// label.
TEST(RenderSettings, RefusalsSayWhy) {
    struct Case {
        const char* text;
        const char* reason;
    } const cases[] = {
        {"pitch", "expected SLIDER=VALUE, got \"pitch\""},
        {"tone=3", "no slider named \"tone\""},
        {"19=1", "no slider named \"19\""},
        {"engine=Turbo", "\"Turbo\" is neither a number nor an option of \"Engine\""},
        {"pitch=", "\"\" is neither a number nor an option of \"Pitch (semitones)\""},
        {"pitch=16", "\"16\" is outside the range of \"Pitch (semitones)\" (-15 to 15)"},
        {"mix=nan", "\"nan\" is neither a number nor an option of \"Mix (%)\""},
        {"mix=inf", "\"inf\" is neither a number nor an option of \"Mix (%)\""},
        {"pitch=1e999", "\"1e999\" is outside the range of \"Pitch (semitones)\" (-15 to 15)"},
        {"pitch=-1e999", "\"-1e999\" is outside the range of \"Pitch (semitones)\" (-15 to 15)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(tolvanek::parse_slider_setting(*TOLVANEK_Program::get_descriptor(), c.text, error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

// The whole text must be a non-negative decimal that fits int64_t; a sign, a trailing letter or an
// empty text gives nullopt, which differs from sample 0.
TEST(RenderSettings, SampleNumbers) {
    struct Case {
        const char* text;
        std::optional<int64_t> sample;
    } const cases[] = {
        {"0", 0},
        {"48000", 48000},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},  // overflows
        {"99999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"12x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tolvanek::parse_sample_number(c.text), c.sample) << c.text;
}

}  // namespace
