// The controller's host parameters: the table built from TOLVANEK's sliders, titles and units from the
// labels, and the text and value conversions the host asks for.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include <clocale>

#include "vst3/base/strings.h"
#include "vst3/factory.h"

namespace {

using namespace ctl_test;

// Checks what a host reads from the controller alone, with no processor connected. Each test
// builds a controller from a plug-in record through this holder, which initialises it without a
// host context and, on leaving the test, terminates it before giving up the reference from `new`.
// The tests then ask for parameter infos by index, and for values and texts by parameter id, and
// compare them with literal expectations. Two helpers turn the UTF-16 answers into UTF-8 for those
// comparisons.
struct Controllers {
    explicit Controllers(const jsfx::vst3::PluginRecord& record) : c(new jsfx::vst3::Controller(record)) {
        c->initialize(nullptr);
    }
    ~Controllers() {
        c->terminate();
        c->release();
    }
    jsfx::vst3::Controller* operator->() const { return c; }
    jsfx::vst3::Controller* c;
};

// The array parameter decays to a pointer, so the 128-unit bound has to be passed along
// explicitly.
std::string text(const String128 s) { return utf16_to_utf8(s, 128); }

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function returning a
// string. The zeroed buffer makes the text empty if the call fails without writing.
std::string value_text(jsfx::vst3::Controller* c, ParamID id, double v) {
    String128 s{};
    EXPECT_EQ(c->getParamStringByValue(id, v, s), kResultOk);
    return text(s);
}

TEST(ControllerParams, TolvanekTable) {
    Controllers c(jsfx::vst3::plugin_record());
    ASSERT_EQ(c->getParameterCount(), 20);
    struct Row {
        ParamID id;
        const char* title;
        const char* units;
        int32 steps;
        double def;
        int32 flags;
    };
    constexpr int32 a = ParameterInfo::kCanAutomate, list = ParameterInfo::kIsList;
    // Rows stand in the controller's index order: 18 sliders, then the two extra ids 1000 and
    // 1001. A step count of 0 means continuous. A stepped default is its step divided by the
    // count: Key starts at step 4 of 11, so 4/11.
    const Row rows[20] = {
        {1, "Pitch", "semitones", 0, 0.5, a},
        {2, "Step", "", 1, 1.0, a | list},
        {3, "Mode", "", 1, 0.0, a | list},
        {4, "Octave", "%", 0, 0.5, a},
        {5, "Engine", "", 3, 0.0, a | list},
        {6, "On", "", 1, 1.0, a | list},
        {7, "Low cut", "Hz", 480, 0.0, a},
        {8, "High cut", "Hz", 18500, 1.0, a},
        {9, "Mix", "%", 0, 1.0, a},
        {10, "Harmony", "", 1, 0.0, a | list},
        {11, "Key", "", 11, 4.0 / 11.0, a | list},
        {12, "Scale", "", 7, 0.0, a | list},
        {13, "Voice 1", "semitones", 24, 2.0 / 3.0, a},
        {14, "Voice 2", "semitones", 24, 19.0 / 24.0, a},
        {15, "Voice 3", "semitones", 24, 0.5, a},
        {16, "Harmony level", "dB", 0, 0.6, a},
        {17, "Spread", "", 1, 1.0, a | list},
        {18, "Harmony Dry/Wet", "%", 0, 0.5, a},
        {1000, "Bypass", "", 1, 0.0, a | ParameterInfo::kIsBypass},
        {1001, "Edit state", "", 65535, 0.0, 0},
    };
    for (int32 i = 0; i < 20; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
        const Row& r = rows[i];
        EXPECT_EQ(info.id, r.id) << i;
        EXPECT_EQ(text(info.title), r.title) << r.id;
        EXPECT_EQ(text(info.shortTitle), r.title) << r.id;
        EXPECT_EQ(text(info.units), r.units) << r.id;
        EXPECT_EQ(info.stepCount, r.steps) << r.id;
        EXPECT_NEAR(info.defaultNormalizedValue, r.def, 1e-12) << r.id;
        EXPECT_EQ(info.flags, r.flags) << r.id;
        EXPECT_EQ(info.unitId, kRootUnitId) << r.id;
        // The info is fetched by index but the value by id; a fresh controller must hold the
        // default it announces.
        EXPECT_NEAR(c->getParamNormalized(r.id), r.def, 1e-12) << r.id;
    }
}

TEST(ControllerParams, TolvanekTexts) {
    Controllers c(jsfx::vst3::plugin_record());
    EXPECT_EQ(value_text(c.c, 5, 2.0 / 3.0), "PG");
    EXPECT_EQ(value_text(c.c, 16, 0.6), "-6.0");
    EXPECT_EQ(value_text(c.c, 1, 0.5), "0.00");
    // Bypass switches at exactly 0.5, and anything below reads as off.
    EXPECT_EQ(value_text(c.c, 1000, 0.5), "On");
    EXPECT_EQ(value_text(c.c, 1000, 0.4999), "Off");

    std::u16string studio = u"studio";
    double v = -1.0;
    EXPECT_EQ(c->getParamValueByString(5, studio.data(), v), kResultOk);
    EXPECT_EQ(v, 1.0);
    // Leading blanks and the unit after the number must not matter. The range starts at 20 with
    // 480 steps, so 250 gives (250 - 20) / 480.
    std::u16string cut = u"  250 Hz";
    EXPECT_EQ(c->getParamValueByString(7, cut.data(), v), kResultOk);
    EXPECT_DOUBLE_EQ(v, 230.0 / 480.0);
    std::u16string nothing = u"loud";
    // Text without a number is refused rather than read as 0.
    EXPECT_EQ(c->getParamValueByString(7, nothing.data(), v), kResultFalse);

    // Halfway along three steps is 1.5, between two entries; entry 2 is expected.
    EXPECT_EQ(c->normalizedParamToPlain(5, 0.5), 2.0);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(7, 260.0), 0.5);
    // Ids without a slider description use the base's mapping.
    EXPECT_EQ(c->normalizedParamToPlain(1001, 1.0), 65535.0);
}

TEST(ControllerParams, TextsIgnoreTheProcessLocale) {
    // A host that switched its numbers to a decimal comma must not change our texts.
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // setlocale returns null for a locale that isn't installed. If both are missing, the checks
    // still run, under the locale already set.
    if (!set) set = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    Controllers c(jsfx::vst3::plugin_record());
    EXPECT_EQ(value_text(c.c, 16, 0.6), "-6.0");
    std::u16string half = u"-3.5";
    double v = 0.0;
    EXPECT_EQ(c->getParamValueByString(16, half.data(), v), kResultOk);
    // The range is 30 dB from -24, so -3.5 gives 20.5 / 30.
    EXPECT_DOUBLE_EQ(v, 20.5 / 30.0);
    // The locale is process-wide, so it is put back for later tests; the EXPECTs above don't
    // return early and skip this.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ControllerParams, TitlesAndUnitsFromLabels) {
    static const jsfx::SliderDescriptor sliders[5] = {
        {1, 0, 0, 1, 0, "", nullptr, "Drive (dB)"},
        {2, 0, 0, 1, 0, "", nullptr, "Tone (dark) side"},
        {3, 0, 0, 1, 0, "", nullptr, "Width  ((%))"},
        {7, 0, 0, 1, 0, "", nullptr, ""},
        {9, 0, 0, 1, 0, "", nullptr, "(Hz)"},
    };
    // Static, so the captureless lambda below can refer to it.
    static jsfx::ProgramDescriptor d{"Labels", 2, 2, 100, 100, 30, sliders, 5, 0, "", 4096, 0, 0};
    static const jsfx::vst3::PluginRecord record{
        jsfx::vst3::class_ids().processor, jsfx::vst3::class_ids().controller,
        [] { return static_cast<const jsfx::ProgramDescriptor*>(&d); }, make_memo, "1.6.0", nullptr};
    Controllers c(record);
    // The unit is split off at the last opening bracket, and only when the label ends with a
    // closing one: "Width  ((%))" leaves "Width  (" and "%)". An empty title falls back to the
    // slider's number, not its index, hence 7 and 9.
    const std::pair<const char*, const char*> expected[5] = {
        {"Drive", "dB"}, {"Tone (dark) side", ""}, {"Width  (", "%)"}, {"Slider 7", ""}, {"Slider 9", "Hz"}};
    for (int32 i = 0; i < 5; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(text(info.title), expected[i].first) << i;
        EXPECT_EQ(text(info.units), expected[i].second) << i;
    }
}

TEST(ControllerParams, InterfacesAndUnits) {
    Controllers c(jsfx::vst3::plugin_record());
    void* obj = nullptr;
    ASSERT_EQ(c->queryInterface(IUnitInfo::iid.data(), &obj), kResultOk);
    auto* units = static_cast<IUnitInfo*>(obj);
    EXPECT_EQ(units->getUnitCount(), 1);
    // A successful queryInterface adds a reference, which is returned here; the holder keeps its
    // own.
    units->release();
    ASSERT_EQ(c->queryInterface(IEditController::iid.data(), &obj), kResultOk);
    static_cast<IEditController*>(obj)->release();
    FUnknown* made = jsfx::vst3::create_controller(nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->queryInterface(IEditController::iid.data(), &obj), kResultOk);
    static_cast<IEditController*>(obj)->release();
    // Drops the reference that came from create_controller, separate from the queried one.
    made->release();
}

}  // namespace
