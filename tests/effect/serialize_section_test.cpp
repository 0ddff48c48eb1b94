// Guards the serialized program state: the exact stream of a fresh instance and after an A/B switch,
// a round trip through a new instance, the legacy 7601 stream, an empty read, damaged counts, indices
// and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/slots.h"
#include "tests/effect/preset_fixture.h"

namespace {

using jsfx::script::mem;
using tolvanek_test::PresetInstance;

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The division drops one to three trailing bytes, so tests that care about the length check the
// string's size first.
std::vector<float> floats_of(const std::string& s) {
    std::vector<float> out(s.size() / 4);
    std::memcpy(out.data(), s.data(), out.size() * 4);
    return out;
}

// The length is passed explicitly because the stream is full of zero bytes, which would end a C
// string early.
std::string stream_of(const std::vector<float>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

// The ten values are the tag -7342, ab_active, preset_current (100), help_on, help_lang and a
// count of 0 snapshot rows, then the tags -7343 for names and -7344 for extensions, each with a
// count of 0.
TEST(SerializeSection, AFreshInstanceWritesTenValues) {
    PresetInstance t;
    const std::string state = t.host.save_state();
    ASSERT_EQ(state.size(), 40u);
    EXPECT_EQ(floats_of(state), (std::vector<float>{-7342, 0, 100, 1, 0, 0, -7343, 0, -7344, 0}));
}

// The 232 bytes are 58 floats: 6 for the head with its row count, 2 x (1 index + 12 values), 2 for
// the empty names part, 2 for the extension tag and count, and 2 x (1 index + 10 values).
TEST(SerializeSection, AfterOneSwitchBothSlotsAreWritten) {
    PresetInstance t;
    t.slider(1) = 0.1;
    t.p.switch_ab(1);
    const std::vector<float> v = floats_of(t.host.save_state());
    ASSERT_EQ(v.size() * 4, 232u);
    EXPECT_EQ(v[1], 1);   // ab_active
    EXPECT_EQ(v[5], 2);   // two snapshot rows
    EXPECT_EQ(v[6], 0);   // row 0 ...
    // Row 0's index is at 6 and its twelve values start at 7. The first is the in-use mark, so
    // Pitch, slot 1 of the row, is at 8.
    EXPECT_EQ(v[8], 0.1f);  // ... its Pitch in single precision
    EXPECT_EQ(v[19], 1);  // row 1
    EXPECT_EQ(v[32], -7343);
    EXPECT_EQ(v[34], -7344);
    EXPECT_EQ(v[35], 2);
    EXPECT_EQ(v[36], 0);
    // The extension rows start at 36 and take 11 floats each, so the second row's index is at 36 +
    // 11 = 47.
    EXPECT_EQ(v[47], 1);
}

TEST(SerializeSection, RoundTripThroughANewInstance) {
    std::string state;
    {
        PresetInstance a;
        a.slider(4) = 33.3;
        // The first switch fills both slots from the current sliders, so rows 0 and 1 both hold
        // 33.3 below. The -12 set afterwards reaches only the row stored explicitly.
        a.p.switch_ab(1);
        a.slider(4) = -12;
        // Rows 0 and 1 are slots A and B, so user slot n is row 2 + n; here that is row 7, which
        // preset_current then names.
        a.p.store_snapshot(2 + 5);  // user slot 5
        a.p.preset_current = 7;
        a.p.help_on = 0;
        a.p.help_lang = 1;
        mem(a.p, a.p.user_names + 64 * 5) = 'Q';
        state = a.host.save_state();
    }
    PresetInstance b;
    // Opened beforehand so that the check below shows the load closing it.
    b.p.pm_open = 1;
    b.host.load_state(state);
    EXPECT_EQ(b.p.ab_active, 1);
    EXPECT_EQ(b.p.preset_current, 7);
    EXPECT_EQ(b.p.help_on, 0);
    EXPECT_EQ(b.p.help_lang, 1);
    EXPECT_EQ(b.p.pm_open, 0);
    // The stream holds single precision, so 33.3 comes back as 33.3f and would not equal the
    // double 33.3. The -12 below is exact in both.
    EXPECT_EQ(mem(b.p, b.p.snaps + 4), 33.3f);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 + 4), 33.3f);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 7 + 4), -12);
    EXPECT_EQ(mem(b.p, b.p.snapx + 10 * 7), 1);
    EXPECT_EQ(mem(b.p, b.p.user_names + 64 * 5), 'Q');
    // Saving what was loaded must give the same bytes, which also covers fields not checked one by
    // one.
    EXPECT_EQ(b.host.save_state(), state);
}

// The old layout has no row indices or counts: 7601, ab_active, preset_current, ten rows of twelve
// values, then the two help fields.
TEST(SerializeSection, LegacyStreamFillsTenRowsFromOneBlock) {
    std::vector<float> v = {7601, 1, 3};
    // Each cell holds its own position, so a misplaced value shows up; only the first cell of each
    // row is 1, marking it in use.
    for (int i = 0; i < 120; ++i) v.push_back(i % 12 == 0 ? 1.0f : static_cast<float>(i));
    v.push_back(0);    // help_on
    v.push_back(0.6f);  // help_lang
    PresetInstance t;
    t.host.load_state(stream_of(v));
    EXPECT_EQ(t.p.ab_active, 1);
    EXPECT_EQ(t.p.help_on, 0);
    EXPECT_EQ(t.p.help_lang, 1);
    // Every value is taken in held inside its slider's range (slot 9 is slider 18 minus 50).
    auto held = [](int i) {
        const int slot = i % 12;
        if (slot == 0) return 1.0;
        if (slot > 9) return static_cast<double>(i);
        // Slots 1 to 8 are sliders 1 to 8, at table index slot - 1. Slot 9 is stored shifted by
        // -50, so its limits shift too. For example, i = 13 is slot 1, Pitch, and is held at 15.
        const jsfx::SliderDescriptor& row = TOLVANEK_Program::sliders[slot == 9 ? 17 : slot - 1];
        const double offset = slot == 9 ? -50 : 0;
        return std::clamp(static_cast<double>(i), row.minimum + offset, row.maximum + offset);
    };
    for (int i = 0; i < 24; ++i) EXPECT_EQ(mem(t.p, t.p.snaps + i), held(i)) << i;
    // User rows 0..7 went through the bank and came back.
    for (int row = 2; row < 10; ++row) EXPECT_EQ(t.p.snapshot_used(row), 1) << row;
    EXPECT_EQ(mem(t.p, t.p.snaps + 12 * 9 + 5), 3);  // "Engine": 113 held at 3
    EXPECT_EQ(mem(t.p, t.p.snaps + 12 * 9 + 7), 115);  // "Low cut": inside 20..500
    EXPECT_EQ(t.p.preset_current, 3);
}

// A load without data resets the state instead of keeping it: the rows are freed and
// preset_current returns to a fresh instance's 100.
TEST(SerializeSection, AnEmptyReadClearsEverything) {
    PresetInstance t;
    t.p.switch_ab(1);
    t.p.store_snapshot(4);
    t.p.preset_current = 4;
    t.host.load_state("");
    EXPECT_EQ(t.p.snapshot_used(0), 0);
    EXPECT_EQ(t.p.snapshot_used(1), 0);
    EXPECT_EQ(t.p.snapshot_used(4), 0);
    EXPECT_EQ(t.p.ab_active, 0);
    EXPECT_EQ(t.p.preset_current, 100);
}

TEST(SerializeSection, DamagedCountsIndicesAndValues) {
    struct Case {
        const char* what;
        std::vector<float> stream;
        double ab_active, preset_current, help_lang, row3_used, name_of_slot1;
    };
    const std::vector<float> row(12, 1.0f);
    // Takes the head by value, so row3 can be extended for several cases without being changed.
    auto with = [](std::vector<float> head, const std::vector<float>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    std::vector<float> name1 = {1};
    // One name record is the slot index followed by 64 character cells, 65 floats in all; cell 1
    // is the first letter.
    name1.resize(65, 0.0f);
    name1[1] = 'Z';
    const std::vector<float> row3 = with({-7342, 0, 100, 1, 0, 1, 3}, row);  // user slot 1 in use
    // A refused row index uses up only itself: with count 2, index 100 is dropped, 3 is read as
    // the next index and the twelve values land in row 3. A preset that is not a whole number or
    // not an accepted one becomes -1; 131 is still accepted, 132 is not.
    const Case cases[] = {
        {"ab 0.7 is A, lang 0.6 is 1", {-7342, 0.7f, 100, 1, 0.6f, 0}, 0, 100, 1, 0, 0},
        {"ab within 1e-5 of B", {-7342, 1.000001f, 100, 1, 0, 0}, 1, 100, 0, 0, 0},
        {"index 100 skipped, next value taken as index", with({-7342, 0, 100, 1, 0, 2, 100, 3}, row), 0, 100, 0, 1, 0},
        {"names count 99 skips the part", with(with(row3, {-7343, 99}), name1), 0, 100, 0, 1, 0},
        {"names count 1", with(with(row3, {-7343, 1}), name1), 0, 100, 0, 1, 'Z'},
        {"wrong names tag", with(with(row3, {-7000, 1}), name1), 0, 100, 0, 1, 0},
        {"preset 5.5 is none", {-7342, 0, 5.5f, 1, 0, 0}, 0, -1, 0, 0, 0},
        {"preset 1 (a slot row) is none", {-7342, 0, 1, 1, 0, 0}, 0, -1, 0, 0, 0},
        {"preset 132 is none", {-7342, 0, 132, 1, 0, 0}, 0, -1, 0, 0, 0},
        {"preset 131 stays", {-7342, 0, 131, 1, 0, 0}, 0, 131, 0, 0, 0},
        {"preset NaN is none", {-7342, 0, std::nanf(""), 1, 0, 0}, 0, -1, 0, 0, 0},
        {"unknown first value", {123, 1, 7, 1, 1}, 0, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each case, so nothing loaded by an earlier one can satisfy the
        // checks.
        PresetInstance t;
        t.host.load_state(stream_of(c.stream));
        EXPECT_EQ(t.p.ab_active, c.ab_active);
        EXPECT_EQ(t.p.preset_current, c.preset_current);
        EXPECT_EQ(t.p.help_lang, c.help_lang);
        EXPECT_EQ(t.p.snapshot_used(3), c.row3_used);
        EXPECT_EQ(mem(t.p, t.p.user_names + 64 * 1), c.name_of_slot1);
    }
}

// The count 101 is not cut down to 100: the extension part is dropped and snapx stays 0, while row
// 0, read before it, is kept.
TEST(SerializeSection, ExtensionCountAboveOneHundredSkipsThePart) {
    std::vector<float> v = {-7342, 0, 100, 1, 0, 1, 0};
    v.insert(v.end(), 12, 1.0f);
    v.insert(v.end(), {-7343, 0, -7344, 101, 0});
    v.insert(v.end(), 10, 1.0f);
    PresetInstance t;
    t.host.load_state(stream_of(v));
    EXPECT_EQ(t.p.snapshot_used(0), 1);
    EXPECT_EQ(mem(t.p, t.p.snapx), 0);
}

TEST(SerializeSection, SliderValuesRestoredBeforeTheReadAreHeldInRange) {
    PresetInstance t;
    // Saved before the sliders are spoiled, so the stream itself is good and the corrections below
    // concern the slider values alone.
    const std::string state = t.host.save_state();
    t.slider(16) = 200;  // Harmony level from a damaged chunk
    t.slider(8) = std::nan("");
    t.slider(1) = -3.5;
    t.host.load_state(state);
    EXPECT_EQ(t.slider(16), 6);
    // NaN compares false with both limits, so a plain clamp would let it through; it has to end at
    // 20000.
    EXPECT_EQ(t.slider(8), 20000);
    EXPECT_EQ(t.slider(1), -3.5);
}

TEST(SerializeSection, BothDirectionsResetTheCutFilters) {
    PresetInstance t;
    t.p.cuts = 2100200;
    // The first pass saves, the second loads. The flags and the eight cells are dirtied again in
    // each pass, so the load cannot pass on the save's reset.
    for (int d : {0, 1}) {
        t.p.cut_hon = t.p.cut_lon = 1;
        for (int i = 0; i < 8; ++i) mem(t.p, t.p.cuts + i) = 0.5;
        if (d == 0)
            t.host.save_state();
        else
            t.host.load_state("");
        EXPECT_EQ(t.p.cut_hon, 0);
        EXPECT_EQ(t.p.cut_lon, 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(mem(t.p, t.p.cuts + i), 0) << i;
    }
}

}  // namespace
