// Guards the A/B slots: the first switch fills both slots, edits stay in the slot being left, pressing
// the active slot does nothing, copy fills the other slot, and "On" is never changed by a switch.
#include <gtest/gtest.h>

#include "runtime/slots.h"
#include "tests/effect/preset_fixture.h"

namespace {

using jsfx::script::mem;
using tolvanek_test::PresetInstance;

TEST(ABSlots, FirstPressOfBStoresTheCurrentSettingsInBoth) {
    PresetInstance t;
    t.p.load_factory_preset(13);
    t.slider(1) = 2.5;
    EXPECT_EQ(t.p.switch_ab(1), 1);
    EXPECT_EQ(t.p.ab_active, 1);
    EXPECT_EQ(t.p.snapshot_used(0), 1);
    EXPECT_EQ(t.p.snapshot_used(1), 1);
    for (int slot = 1; slot <= 9; ++slot)
        EXPECT_EQ(mem(t.p, t.p.snaps + slot), mem(t.p, t.p.snaps + 12 + slot)) << slot;
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(mem(t.p, t.p.snapx + slot), mem(t.p, t.p.snapx + 10 + slot)) << slot;
    EXPECT_EQ(t.slider(1), 2.5);
    EXPECT_EQ(t.p.preset_current, 113);
}

TEST(ABSlots, EditsStayWithTheirSlot) {
    PresetInstance t;
    t.slider(1) = -3;
    t.slider(14) = 5;
    t.p.switch_ab(1);
    t.slider(1) = 4;  // edit on B
    t.slider(14) = -7;
    t.slider(18) = 20;
    EXPECT_EQ(t.p.switch_ab(0), 0);
    EXPECT_EQ(t.slider(1), -3);
    EXPECT_EQ(t.slider(14), 5);
    EXPECT_EQ(t.slider(18), 50);
    EXPECT_EQ(t.p.switch_ab(1), 1);
    EXPECT_EQ(t.slider(1), 4);
    EXPECT_EQ(t.slider(14), -7);
    EXPECT_EQ(t.slider(18), 20);
}

TEST(ABSlots, PressingTheActiveSlotDoesNothing) {
    PresetInstance t;
    t.slider(1) = 6;
    t.take_automated();
    EXPECT_EQ(t.p.switch_ab(0), 0);
    EXPECT_EQ(t.p.snapshot_used(0), 0);
    EXPECT_EQ(t.take_automated(), 0u);
    t.p.switch_ab(1);
    t.slider(1) = 1;
    t.take_automated();
    EXPECT_EQ(t.p.switch_ab(1), 0);
    EXPECT_EQ(t.slider(1), 1);
    EXPECT_EQ(mem(t.p, t.p.snaps + 12 + 1), 6);
    EXPECT_EQ(t.take_automated(), 0u);
}

TEST(ABSlots, CopyThenSwitchAppliesTheCopy) {
    PresetInstance t;
    t.p.switch_ab(1);
    t.p.switch_ab(0);  // both slots used, A active
    t.slider(4) = 42;
    t.slider(12) = 6;
    t.p.preset_current = 105;
    t.p.copy_to_other_ab();
    EXPECT_EQ(t.p.ab_active, 0);
    EXPECT_EQ(t.p.preset_current, 105);
    t.slider(4) = -1;
    t.slider(12) = 2;
    t.p.switch_ab(1);
    EXPECT_EQ(t.slider(4), 42);
    EXPECT_EQ(t.slider(12), 6);
    EXPECT_EQ(t.p.preset_current, 105);
    // Copy while B is active fills A.
    t.slider(4) = 11;
    t.p.copy_to_other_ab();
    EXPECT_EQ(mem(t.p, t.p.snaps + 4), 11);
}

TEST(ABSlots, OnIsStoredButNeverSwitched) {
    PresetInstance t;
    t.slider(6) = 0;
    t.p.switch_ab(1);
    EXPECT_EQ(mem(t.p, t.p.snaps + 6), 0);
    t.slider(6) = 1;
    t.p.switch_ab(0);
    EXPECT_EQ(t.slider(6), 1);
    EXPECT_EQ(mem(t.p, t.p.snaps + 12 + 6), 1);
    t.slider(6) = 0;
    t.p.switch_ab(1);
    EXPECT_EQ(t.slider(6), 0);
}

}  // namespace
