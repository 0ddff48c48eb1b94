// The edit history: gestures record snapshots under new indices, "Edit state" restores them (the
// host's undo and redo), unchanged gestures and a full history record nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "controller_fixture.h"
#include "vst3/edit_history.h"

namespace {

using namespace ctl_test;
using Calls = std::vector<std::string>;

constexpr double step = 1.0 / 65535.0;

// One editor gesture: the view begins it, the program changes, the view ends it and syncs.
void gesture(Pair& pair, double slider3, double memo) {
    pair.controller->begin_edit_gesture();
    pair.program().slider[2] = slider3;
    pair.memo().memo = memo;
    pair.controller->end_edit_gesture();
    pair.controller->sync_to_host(true);
}

TEST(EditHistory, GesturesUndoAndRedo) {
    Pair pair;
    jsfx::vst3::Shared& s = pair.shared();
    pair.handler.take();

    gesture(pair, 60.0, 1.0);
    EXPECT_EQ(s.current_edit.load(), 1);
    EXPECT_EQ(pair.handler.take(), (Calls{"group start", "begin 1001", "perform 1001", "end 1001", "dirty", "begin 3",
                                          "perform 3", "end 3", "group finish"}));
    EXPECT_DOUBLE_EQ(pair.host(1001), step);
    gesture(pair, 70.0, 2.0);
    EXPECT_EQ(s.current_edit.load(), 2);
    EXPECT_EQ(s.next_edit, 3);

    // Undo to 1 through "Edit state".
    pair.handler.take();
    ASSERT_EQ(pair.controller->setParamNormalized(1001, step), kResultOk);
    EXPECT_EQ(s.current_edit.load(), 1);
    EXPECT_EQ(pair.program().slider[2], 60.0);
    EXPECT_EQ(pair.memo().memo, 1.0);
    EXPECT_DOUBLE_EQ(pair.host(3), 0.6);
    EXPECT_DOUBLE_EQ(pair.host(1001), step);
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 4"}));
    EXPECT_TRUE(s.latency_changed.exchange(false));

    // Back to the very first state, then redo to 2.
    ASSERT_EQ(pair.controller->setParamNormalized(1001, 0.0), kResultOk);
    EXPECT_EQ(pair.program().slider[2], 50.0);
    EXPECT_EQ(pair.memo().memo, 0.0);
    ASSERT_EQ(pair.controller->setParamNormalized(1001, 2 * step), kResultOk);
    EXPECT_EQ(pair.program().slider[2], 70.0);

    // Undo to 1, a new gesture takes 3, and 2 stays restorable.
    ASSERT_EQ(pair.controller->setParamNormalized(1001, step), kResultOk);
    gesture(pair, 20.0, 5.0);
    EXPECT_EQ(s.current_edit.load(), 3);
    ASSERT_EQ(pair.controller->setParamNormalized(1001, 2 * step), kResultOk);
    EXPECT_EQ(pair.program().slider[2], 70.0);
    EXPECT_EQ(pair.memo().memo, 2.0);
    ASSERT_EQ(pair.controller->setParamNormalized(1001, 3 * step), kResultOk);
    EXPECT_EQ(pair.memo().memo, 5.0);
}

TEST(EditHistory, AnUnknownIndexIsRefused) {
    Pair pair;
    gesture(pair, 60.0, 1.0);
    const double before = pair.host(1001);
    EXPECT_EQ(pair.controller->setParamNormalized(1001, 7 * step), kInvalidArgument);
    EXPECT_EQ(pair.shared().current_edit.load(), 1);
    EXPECT_EQ(pair.host(1001), before);
    EXPECT_EQ(pair.shared().pending_edit.load(), -1);
    // The current index itself is accepted and changes nothing.
    EXPECT_EQ(pair.controller->setParamNormalized(1001, step), kResultOk);
    EXPECT_EQ(pair.program().slider[2], 60.0);
}

TEST(EditHistory, AGestureThatChangedNothingRecordsNothing) {
    Pair pair;
    pair.handler.take();
    pair.controller->begin_edit_gesture();
    pair.controller->end_edit_gesture();
    EXPECT_EQ(pair.shared().current_edit.load(), 0);
    EXPECT_EQ(pair.shared().next_edit, 1);
    EXPECT_EQ(pair.shared().edit_states.size(), 1u);  // the "before" snapshot under 0
    EXPECT_TRUE(pair.handler.take().empty());

    // A change of the serialized state alone counts.
    gesture(pair, 50.0, 9.0);
    EXPECT_EQ(pair.shared().current_edit.load(), 1);
}

TEST(EditHistory, NothingIsRecordedAfterTheLastIndex) {
    Pair pair;
    jsfx::vst3::Shared& s = pair.shared();
    s.next_edit = 65535;
    gesture(pair, 60.0, 1.0);
    EXPECT_EQ(s.current_edit.load(), 65535);
    EXPECT_DOUBLE_EQ(pair.host(1001), 1.0);
    pair.handler.take();
    gesture(pair, 70.0, 2.0);
    EXPECT_EQ(s.current_edit.load(), 65535);
    EXPECT_EQ(s.next_edit, 65536);
    const Calls calls = pair.handler.take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "perform 1001"), 0);
    // The second gesture's begin re-stored the state before it under the last index.
    EXPECT_EQ(s.edit_states.at(65535).values[2].second, 60.0);
    EXPECT_EQ(s.edit_states.count(65536), 0u);
}

TEST(EditHistory, TheProcessorsRequestIsAppliedAtTheNextTick) {
    Pair pair;
    gesture(pair, 60.0, 1.0);
    gesture(pair, 70.0, 2.0);
    pair.handler.take();
    pair.processor->apply_param_change({0, 1001, step});
    EXPECT_EQ(pair.shared().pending_edit.load(), 1);
    EXPECT_EQ(pair.program().slider[2], 70.0);
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.program().slider[2], 60.0);
    EXPECT_EQ(pair.shared().pending_edit.load(), -1);
    const Calls calls = pair.handler.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "restart 4");
    // A request for an index never stored is dropped quietly.
    pair.processor->apply_param_change({0, 1001, 40 * step});
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.shared().current_edit.load(), 1);
    EXPECT_EQ(pair.shared().pending_edit.load(), -1);
}

TEST(EditHistory, SetStateStartsAFreshHistory) {
    Pair pair;
    gesture(pair, 60.0, 1.0);
    MemoryStream out;
    ASSERT_EQ(pair.processor->getState(&out), kResultOk);
    gesture(pair, 70.0, 2.0);
    MemoryStream in(out.data);
    ASSERT_EQ(pair.processor->setState(&in), kResultOk);
    jsfx::vst3::Shared& s = pair.shared();
    EXPECT_EQ(s.current_edit.load(), 3);
    EXPECT_TRUE(s.edit_states.empty());
    EXPECT_EQ(pair.controller->setParamNormalized(1001, step), kInvalidArgument);

    // The next changing gesture takes 4; going back to 3 restores the loaded state.
    gesture(pair, 10.0, 4.0);
    EXPECT_EQ(s.current_edit.load(), 4);
    ASSERT_EQ(pair.controller->setParamNormalized(1001, 3 * step), kResultOk);
    EXPECT_EQ(pair.program().slider[2], 60.0);
    EXPECT_EQ(pair.memo().memo, 1.0);
}

TEST(EditHistory, SnapshotsCompareExactly) {
    jsfx::vst3::EditState a{"xy", {{1, 0.5}, {2, 1.0}}};
    jsfx::vst3::EditState b = a;
    EXPECT_TRUE(jsfx::vst3::same_edit_state(a, b));
    b.blob = "xz";
    EXPECT_FALSE(jsfx::vst3::same_edit_state(a, b));
    b = a;
    b.values[1].first = 3;
    EXPECT_FALSE(jsfx::vst3::same_edit_state(a, b));
    b = a;
    b.values.pop_back();
    EXPECT_FALSE(jsfx::vst3::same_edit_state(a, b));
    a.values[0].second = b.values[0].second = std::nan("");
    b = a;
    EXPECT_FALSE(jsfx::vst3::same_edit_state(a, b));

    EXPECT_EQ(jsfx::vst3::normalized_to_edit_index(std::nan("")), 0);
    EXPECT_EQ(jsfx::vst3::normalized_to_edit_index(-1.0), 0);
    EXPECT_EQ(jsfx::vst3::normalized_to_edit_index(2.0), 65535);
    EXPECT_EQ(jsfx::vst3::normalized_to_edit_index(2.5 * step), 3);
}

}  // namespace
