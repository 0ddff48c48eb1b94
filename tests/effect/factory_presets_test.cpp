// Guards the 32 factory presets (names and values as shipped) and the rules of applying a preset row:
// "On" untouched, every other slider reported, values held inside their sliders' ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/slots.h"
#include "tests/effect/preset_fixture.h"

namespace {

using jsfx::script::mem;
using tolvanek_test::PresetInstance;

// Checks preset rows from storage to sliders: the table gives the values each factory row must
// load, and the later tests store, damage and reapply snapshot rows. A preset is split over a main
// row of 12 cells and an extension row of 10 for sliders 9 to 17, each led by a cell that marks it
// used. Tests set the sliders, drain the pending reports, apply a row, then compare the sliders
// and the mask of those reported.
struct FactoryRow {
    const char* name;
    double pitch, step, mode, octave, engine, low_cut, high_cut;
    double mix, harmony, key, scale, v1, v2, v3, level, spread;
};

// clang-format off
const FactoryRow factory_table[32] = {
    {"Default",           0, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"Eb Standard",      -1, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"D Standard",       -2, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"C# Standard",      -3, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"C Standard",       -4, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"B Standard",       -5, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"A Standard",       -7, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"Octave Down",     -12, 1, 0, 0, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"Sub Octave",        0, 1, 1, -50, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"Octave Up",         0, 1, 1, 50, 0, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"Bass",              0, 1, 1, -100, 0, 20, 4000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"B Standard Mix",   -5, 1, 0, 0, 3, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1},
    {"Twin Lead E Minor", 0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 1, 4, 0, 0, -2, 1},
    {"Twin Lead A Minor", 0, 1, 0, 0, 0, 20, 20000, 100, 1, 9, 1, 4, 0, 0, -2, 1},
    {"Twin Lead D Drop", -2, 1, 0, 0, 0, 20, 20000, 100, 1, 2, 1, 4, 0, 0, -2, 1},
    {"Thirds Up E Major", 0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 0, 4, 0, 0, -4, 0},
    {"Sixths Below G",    0, 1, 0, 0, 0, 20, 20000, 100, 1, 7, 0, -9, 0, 0, -4, 0},
    {"Triad E Major",     0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 0, 4, 7, 0, -6, 1},
    {"Choir C Major",     0, 1, 0, 0, 0, 20, 20000, 100, 1, 0, 0, 4, 7, 12, -8, 1},
    {"Phrygian E",        0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 4, 4, 7, 0, -5, 1},
    {"Neo-Classic A",     0, 1, 0, 0, 0, 20, 20000, 100, 1, 9, 2, 4, 9, 0, -5, 1},
    {"Fifths Octave E",   0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 5, 7, 12, 0, -5, 1},
    {"Quartal E Pent",    0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 6, 5, 10, 0, -6, 1},
    {"Blues Fourths A",   0, 1, 0, 0, 0, 20, 20000, 100, 1, 9, 7, 5, 0, 0, -5, 0},
    {"Wide Octaves",      0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 1, 12, -12, 0, -6, 1},
    {"Wide Octaves Drop",-2, 1, 0, 0, 0, 20, 20000, 100, 1, 2, 1, 12, -12, 0, -6, 1},
    {"Wide Fifths",       0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 1, 7, -5, 0, -6, 1},
    {"Wide Thirds",       0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 1, 4, -9, 0, -5, 1},
    {"Wide Sixths A",     0, 1, 0, 0, 0, 20, 20000, 100, 1, 9, 1, 9, -4, 0, -5, 1},
    {"Low Wall E",        0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 4, -12, -5, 0, -5, 1},
    {"Shimmer G",         0, 1, 0, 0, 0, 20, 20000, 100, 1, 7, 0, 12, 7, 4, -9, 1},
    {"Wide Dorian E",     0, 1, 0, 0, 0, 20, 20000, 100, 1, 4, 3, 4, 7, -12, -7, 1},
};
// clang-format on

// Bits 0-4 and 6-17: every slider but "On".
constexpr uint64_t all_but_on = ((uint64_t{1} << 18) - 1) & ~(uint64_t{1} << 5);

// Loads each row with back_img at 0 and at 1, since that field together with the row's harmony
// value decides whether lsback is set.
TEST(FactoryPresets, EveryRowLoadsAsTabled) {
    for (double back_img : {0.0, 1.0}) {
        PresetInstance t;
        t.p.back_img = back_img;
        for (int r = 0; r < 32; ++r) {
            const FactoryRow& row = factory_table[r];
            SCOPED_TRACE(row.name);
            // The name cell holds a string handle, not text: handles for literals start at 10000,
            // so 10000 is taken off to index string_literals.
            EXPECT_EQ(t.p.jsfx::Program::string_literals[static_cast<std::size_t>(
                          mem(t.p, t.p.fact_nm + r) - 10000)],
                      row.name);
            for (int n = 1; n <= 18; ++n) t.slider(n) = 0.5;  // off every table value
            // "On" gets a value of its own, so a load that wrote either 0 or 1 there would show.
            t.slider(6) = 0.25;
            t.p.lsback = 0;
            // Drops reports pending from the setup, so the mask compared after the load comes from
            // the load alone.
            t.take_automated();

            const double result = t.p.load_factory_preset(r);

            // In slider order. The table has no column for slider 18, which must come out at 50
            // for every row; rows hold that slider less 50, so a stored 0 means 50.
            const double expected[18] = {row.pitch, row.step, row.mode, row.octave, row.engine, 0.25,
                                         row.low_cut, row.high_cut, row.mix, row.harmony, row.key, row.scale,
                                         row.v1, row.v2, row.v3, row.level, row.spread, 50};
            for (int n = 1; n <= 18; ++n) EXPECT_EQ(t.slider(n), expected[n - 1]) << "slider " << n;
            // Factory presets are numbered from 100, so row 31 is 131.
            EXPECT_EQ(t.p.preset_current, 100 + r);
            // Both conditions are needed, and the return value must agree with lsback. Row 12 with
            // back_img 1 gives 1; row 11, without harmony, gives 0 either way.
            const bool opens = row.harmony == 1 && back_img == 1;
            EXPECT_EQ(t.p.lsback, opens ? 1 : 0);
            EXPECT_EQ(result, opens ? 1 : 0);
            // Slider n is reported in bit n - 1, so 18 bits without bit 5 make 262111.
            EXPECT_EQ(t.take_automated(), all_but_on);
            EXPECT_EQ(t.p.changed_mask[0].load(), 0u);
        }
    }
}

// Cell 0 is the used mark and cell 6 holds "On", which is 1 in each row although loading leaves
// that slider alone. Rows 0 to 11 have no extension row and so depend on the harmony defaults, the
// same values the table lists for them.
TEST(FactoryPresets, RowsHoldOnAndOnlyHarmonyRowsHaveExtensionRows) {
    PresetInstance t;
    for (int r = 0; r < 32; ++r) {
        EXPECT_EQ(mem(t.p, t.p.fact + 12 * r), 1);
        EXPECT_EQ(mem(t.p, t.p.fact + 12 * r + 6), 1) << r;
        EXPECT_EQ(mem(t.p, t.p.factx + 10 * r), r >= 12 ? 1 : 0) << r;
    }
}

TEST(FactoryPresets, FirstRunDefaultsAndConstantsSurviveAReRun) {
    PresetInstance t;
    EXPECT_EQ(t.p.preset_current, 100);
    EXPECT_EQ(t.p.ab_active, 0);
    EXPECT_EQ(t.p.help_on, 1);
    EXPECT_EQ(t.p.help_lang, 0);
    EXPECT_EQ(t.p.named_strings[0], "v1.6.0");
    EXPECT_EQ(t.p.named_strings[1], "TOLVANEK");
    EXPECT_EQ(mem(t.p, t.p.tip_e + 0), 10033);
    EXPECT_EQ(mem(t.p, t.p.tip_r + 135), 10082);
    EXPECT_EQ(mem(t.p, t.p.tip_e + 134), 0);

    // State is changed away from its first-run values before init runs again at another rate; an
    // init that reset it would bring back preset 100, language 0 and a free slot 5.
    t.p.store_snapshot(5);
    t.p.preset_current = 7;
    t.p.help_lang = 1;
    // Names take 64 cells a slot, so this is the first character of slot 3.
    mem(t.p, t.p.user_names + 64 * 3) = 65;
    t.host.set_rate(96000, 512);
    t.host.run_init(true);
    EXPECT_EQ(t.p.preset_current, 7);
    EXPECT_EQ(t.p.help_lang, 1);
    EXPECT_EQ(t.p.snapshot_used(5), 1);
    EXPECT_EQ(mem(t.p, t.p.user_names + 64 * 3), 65);
}

// Stores one distinctive set of values, moves all sliders away from it, then applies the row, so
// matching values can come from the row alone.
TEST(PresetRows, StoreThenApplyRoundTripsAndKeepsOn) {
    PresetInstance t;
    const double values[18] = {3.5, 0, 1, -20, 2, 1, 100, 8000, 55, 1, 9, 3, -5, 5, 12, -10, 0, 0};
    for (int n = 1; n <= 18; ++n) t.slider(n) = values[n - 1];
    t.p.store_snapshot(4);
    EXPECT_EQ(mem(t.p, t.p.snaps + 12 * 4 + 9), -50);  // slider 18 = 0 is stored as -50
    for (int n = 1; n <= 18; ++n) t.slider(n) = t.p.sliders[n - 1].default_value;
    // The row was stored with "On" at 1; turning it off here shows that applying does not bring
    // the stored 1 back.
    t.slider(6) = 0;
    t.take_automated();
    t.p.apply_snapshot(4);
    for (int n = 1; n <= 18; ++n) EXPECT_EQ(t.slider(n), n == 6 ? 0 : values[n - 1]) << n;
    EXPECT_EQ(t.take_automated(), all_but_on);
}

// Row 9 was not stored in this new instance, so applying it must neither move a slider nor report
// one.
TEST(PresetRows, AFreeRowChangesNothing) {
    PresetInstance t;
    t.slider(1) = 7;
    t.take_automated();
    t.p.apply_snapshot(9);
    EXPECT_EQ(t.slider(1), 7);
    EXPECT_EQ(t.take_automated(), 0u);
}

// Storing first marks the row used; without that, apply would skip it and the damaged cells would
// go untested.
TEST(PresetRows, DamagedValuesApplyInsideTheSliderRanges) {
    PresetInstance t;
    t.p.store_snapshot(3);
    // Row 3 starts at 12 * 3 in the main table and 10 * 3 in the extension table. Main cells 1 to
    // 8 match sliders 1 to 8, and extension cell k belongs to slider k + 8.
    const double row = t.p.snaps + 36, ext = t.p.snapx + 30;
    mem(t.p, row + 1) = 99;                          // Pitch beyond +15
    mem(t.p, row + 7) = -1e9;                        // Low cut below 20
    mem(t.p, row + 8) = std::nan("");                // High cut NaN: its default
    mem(t.p, row + 9) = 70;                          // Dry/Wet 120 %
    mem(t.p, ext + 8) = 200;                         // Harmony level +200 dB
    mem(t.p, ext + 5) = -std::numeric_limits<double>::infinity();  // Voice 1
    t.p.apply_snapshot(3);
    EXPECT_EQ(t.slider(1), 15);
    EXPECT_EQ(t.slider(7), 20);
    EXPECT_EQ(t.slider(8), 20000);
    // The stored 70 becomes 70 + 50 = 120 and is then held at 100.
    EXPECT_EQ(t.slider(18), 100);
    EXPECT_EQ(t.slider(16), 6);
    // Minus infinity still has a nearest bound, so unlike NaN it goes to the bottom of the range
    // and not to the default.
    EXPECT_EQ(t.slider(13), -12);
}

TEST(PresetRows, AFreeExtensionRowGivesTheHarmonyDefaults) {
    PresetInstance t;
    for (int n = 9; n <= 17; ++n) t.slider(n) = 1;
    t.p.store_snapshot(2);
    // Clears the used mark of extension row 2 while the main row stays used, so the 1s stored for
    // sliders 9 to 17 must be ignored.
    mem(t.p, t.p.snapx + 20) = 0;
    t.p.apply_snapshot(2);
    const double defaults[9] = {100, 0, 4, 0, 4, 7, 0, -6, 1};
    for (int n = 9; n <= 17; ++n) EXPECT_EQ(t.slider(n), defaults[n - 9]) << n;
}

TEST(PresetRows, SmallOperations) {
    PresetInstance t;
    struct Case {
        double n, pedal, harmony_default;
    };
    // The cases sit on the edges: 0 and 18 lie outside the harmony sliders 9 to 17 and give 0, and
    // 14.000001 must still be taken as slider 14.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{5, 1, 0}, Case{6, 0, 0}, Case{8, 1, 0},
                          Case{9, 0, 100}, Case{11, 0, 4}, Case{14.000001, 0, 7}, Case{16, 0, -6},
                          Case{17, 0, 1}, Case{18, 0, 0}}) {
        EXPECT_EQ(t.p.is_pedal_param(c.n), c.pedal) << c.n;
        EXPECT_EQ(t.p.harmony_param_default(c.n), c.harmony_default) << c.n;
    }
    struct Current {
        double preset_current, is_user, slot;
    };
    // User presets run from 2 to 99 and their slot is the number less 2, so 99 is slot 97. Numbers
    // on either side give slot -1.
    for (const Current& c : {Current{1, 0, -1}, Current{2, 1, 0}, Current{99, 1, 97}, Current{100, 0, -1},
                             Current{-1, 0, -1}}) {
        t.p.preset_current = c.preset_current;
        EXPECT_EQ(t.p.current_is_user_preset(), c.is_user) << c.preset_current;
        EXPECT_EQ(t.p.current_user_slot(), c.slot) << c.preset_current;
    }
    t.p.select_user_preset(5);
    EXPECT_EQ(t.p.preset_current, 7);
    // A negative slot falls back to the first factory preset, 100.
    t.p.select_user_preset(-1);
    EXPECT_EQ(t.p.preset_current, 100);

    t.take_automated();
    // 19 and 0 lie just outside sliders 1 to 18 and must report nothing.
    t.p.automate_slider(19);
    t.p.automate_slider(0);
    EXPECT_EQ(t.take_automated(), 0u);
    t.p.automate_slider_by_number(3, 0);
    // Slider 3 is bit 2, hence 4.
    EXPECT_EQ(t.take_automated(), 4u);
}

}  // namespace
