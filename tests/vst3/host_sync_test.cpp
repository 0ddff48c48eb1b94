// Host sync: the program's own slider changes reach the host as edits during a gesture and as silent
// sets with one restart otherwise; host automation is not echoed back; latency changes reach the host
// at the next timer tick; the timer runs on the host's run loop, or from host calls without one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "controller_fixture.h"
#include "vst3/base/message.h"

namespace {

using namespace ctl_test;
using Calls = std::vector<std::string>;

TEST(HostSync, ADragIsOneGroupOfEdits) {
    Pair pair;
    pair.handler.take();
    jsfx::Program& p = pair.program();
    p.mouse_cap = 1;
    p.slider[0] = 3.0;
    jsfx::mark_slider(p.automate_mask, 1);
    pair.controller->sync_to_host(true);
    EXPECT_EQ(pair.handler.take(), (Calls{"group start", "begin 1", "perform 1"}));
    EXPECT_DOUBLE_EQ(pair.handler.last_perform[1], 15.0 / 24.0);
    EXPECT_DOUBLE_EQ(pair.host(1), 15.0 / 24.0);

    p.slider[0] = 4.0;
    jsfx::mark_slider(p.automate_mask, 1);
    pair.controller->sync_to_host(true);
    EXPECT_EQ(pair.handler.take(), (Calls{"perform 1"}));

    pair.controller->sync_to_host(true);  // nothing moved
    EXPECT_TRUE(pair.handler.take().empty());
    EXPECT_TRUE(pair.controller->group_edit_open());

    p.mouse_cap = 0;  // released
    pair.controller->sync_to_host(true);
    EXPECT_EQ(pair.handler.take(), (Calls{"end 1", "group finish"}));
    EXPECT_FALSE(pair.controller->group_edit_open());
}

TEST(HostSync, AScriptGroupRequestMarksTheProjectDirty) {
    Pair pair;
    pair.handler.take();
    jsfx::Program& p = pair.program();
    p.slider[2] = 80.0;
    p.slider[1] = 2.0;
    p.group_edit_request.exchange(1);
    pair.controller->sync_to_host(true);
    EXPECT_EQ(pair.handler.take(),
              (Calls{"group start", "begin 2", "perform 2", "begin 3", "perform 3", "end 2", "end 3", "group finish",
                     "dirty"}));
}

TEST(HostSync, WithoutTheSecondHandlerADragHasNoGroup) {
    Pair pair(memo_record(), false);
    pair.handler.take();
    jsfx::Program& p = pair.program();
    p.mouse_cap = 2;
    p.slider[2] = 10.0;
    pair.controller->sync_to_host(true);
    p.mouse_cap = 0;
    pair.controller->sync_to_host(true);
    EXPECT_EQ(pair.handler.take(), (Calls{"begin 3", "perform 3", "end 3"}));
}

TEST(HostSync, AScriptChangeWithoutEditorIsSilentWithOneRestart) {
    Pair pair;
    pair.handler.take();
    pair.program().slider[2] = 80.0;
    pair.program().slider[1] = 0.0;
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 4"}));
    EXPECT_DOUBLE_EQ(pair.host(3), 0.8);
    EXPECT_DOUBLE_EQ(pair.host(2), 0.0);
    pair.controller->onTimer(nullptr);
    EXPECT_TRUE(pair.handler.take().empty());
}

TEST(HostSync, ALatencyChangeIsOneRestartAtTheNextTick) {
    Pair pair;
    pair.controller->onTimer(nullptr);
    pair.handler.take();
    pair.shared().latency_changed.exchange(true);
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 8"}));
    pair.controller->onTimer(nullptr);
    EXPECT_TRUE(pair.handler.take().empty());

    // A state load publishes its latency for the controller; the host hears of it only at the tick.
    pair.memo().latency = 128.0;
    pair.shared().host.set_rate(44100.0, 256);
    MemoryStream out;
    ASSERT_EQ(pair.processor->getState(&out), kResultOk);
    MemoryStream in(out.data);
    ASSERT_EQ(pair.processor->setState(&in), kResultOk);
    EXPECT_TRUE(pair.handler.take().empty());
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 8"}));
    EXPECT_EQ(pair.processor->getLatencySamples(), 128u);
}

TEST(HostSync, HostAutomationIsNotEchoed) {
    Pair pair;
    pair.controller->onTimer(nullptr);
    pair.handler.take();
    // Off the slider's 0.01 grid: the processor snaps it, the host keeps its own value.
    const double host_value = 0.6000037;
    ASSERT_EQ(pair.controller->setParamNormalized(1, host_value), kResultOk);
    pair.controller->onTimer(nullptr);  // before the processor has applied it
    EXPECT_TRUE(pair.handler.take().empty());
    EXPECT_EQ(pair.host(1), host_value);

    pair.processor->apply_param_change({0, 1, host_value});
    EXPECT_DOUBLE_EQ(pair.program().slider[0], 2.4);
    for (int tick = 0; tick < 3; ++tick) pair.controller->onTimer(nullptr);
    EXPECT_TRUE(pair.handler.take().empty());
    EXPECT_EQ(pair.host(1), host_value);

    // A stepped slider the same way; then a change of the program's own is reported again.
    ASSERT_EQ(pair.controller->setParamNormalized(3, 0.257), kResultOk);
    pair.processor->apply_param_change({0, 3, 0.257});
    pair.controller->onTimer(nullptr);
    EXPECT_TRUE(pair.handler.take().empty());
    pair.program().slider[2] = 90.0;
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 4"}));
    EXPECT_DOUBLE_EQ(pair.host(3), 0.9);
}

TEST(HostSync, HostValueOvertakenByTheProgramIsReported) {
    Pair pair;
    pair.controller->onTimer(nullptr);
    pair.handler.take();
    ASSERT_EQ(pair.controller->setParamNormalized(3, 0.25), kResultOk);
    pair.program().slider[2] = 70.0;  // neither the old value nor the host's
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 4"}));
    EXPECT_DOUBLE_EQ(pair.host(3), 0.7);
}

TEST(HostSync, EditsLeftOpenEndAfterAQuarterSecond) {
    Pair pair;
    pair.handler.take();
    jsfx::Program& p = pair.program();
    fake_now() = 2000.0;
    p.mouse_cap = 1;
    p.slider[2] = 60.0;
    pair.controller->sync_to_host(true);
    fake_now() = 2000.1;
    p.slider[1] = 0.0;
    pair.controller->sync_to_host(true);
    EXPECT_EQ(pair.handler.take(), (Calls{"group start", "begin 3", "perform 3", "begin 2", "perform 2"}));

    fake_now() = 2000.3;  // 0.3 s after slider 3's last change, 0.2 s after slider 2's
    pair.controller->sync_to_host(false);
    EXPECT_EQ(pair.handler.take(), (Calls{"end 3"}));
    EXPECT_TRUE(pair.controller->open_edit(2).open);
    fake_now() = 2000.36;
    pair.controller->sync_to_host(false);
    EXPECT_EQ(pair.handler.take(), (Calls{"end 2", "group finish"}));
}

TEST(HostSync, UnknownInstanceIdLeavesTheControllerAlone) {
    Pair pair;
    jsfx::vst3::Controller* c = pair.controller;
    Steinberg::Vst::HostMessage message;
    message.setMessageID("jsfx.shared");
    message.getAttributes()->setInt("id", 1 << 30);
    EXPECT_EQ(c->notify(&message), kResultOk);
    EXPECT_EQ(c->instance(), nullptr);
    EXPECT_EQ(c->setParamNormalized(3, 0.9), kResultOk);
    EXPECT_EQ(pair.host(3), 0.9);
    EXPECT_EQ(c->setParamNormalized(1001, 0.5), kResultOk);
    c->onTimer(nullptr);
    c->sync_to_host(true);
    c->begin_edit_gesture();
    c->end_edit_gesture();

    Steinberg::Vst::HostMessage without_id;
    without_id.setMessageID("jsfx.shared");
    EXPECT_EQ(c->notify(&without_id), kResultOk);
    message.getAttributes()->setInt("id", pair.processor->instance()->registry_id);
    EXPECT_EQ(c->notify(&message), kResultOk);
    EXPECT_EQ(c->instance(), pair.processor->instance());
}

TEST(HostSync, TimerRunsOnTheHostContextsRunLoop) {
    use_empty_folders();
    RecordingRunLoop loop;
    auto* c = new jsfx::vst3::Controller(memo_record());
    auto* proc = new jsfx::vst3::Processor(memo_record());
    RecordingHandler handler;
    ASSERT_EQ(proc->initialize(nullptr), kResultOk);
    ASSERT_EQ(c->initialize(&loop), kResultOk);
    c->setComponentHandler(&handler);
    proc->connect(c);
    ASSERT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(loop.timers[0].ms, 30u);
    EXPECT_TRUE(c->timer_on_run_loop());
    handler.take();
    proc->instance()->latency_changed.exchange(true);
    c->getParamNormalized(1);  // host calls do not tick a timer that has a run loop
    EXPECT_TRUE(handler.take().empty());
    loop.fire_all();
    EXPECT_EQ(handler.take(), (Calls{"restart 8"}));
    c->terminate();
    EXPECT_TRUE(loop.timers.empty());
    proc->disconnect(c);
    c->release();
    proc->release();
}

// Waits (up to ten seconds, never as a measure) until the handler has seen `line`.
bool handler_sees(RecordingHandler& handler, const std::string& line) {
    for (int i = 0; i < 10000; ++i) {
        for (const std::string& call : handler.take())
            if (call == line) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(HostSync, WithoutRunLoopTheControllersOwnThreadRunsTheTimersJobs) {
    Pair pair(memo_record(), true, false);
    jsfx::vst3::Controller* c = pair.controller;
    ASSERT_FALSE(c->timer_on_run_loop());
    ASSERT_TRUE(c->timer_on_own_thread());
    pair.shared().latency_changed.exchange(true);
    EXPECT_TRUE(handler_sees(pair.handler, "restart 8"));  // with no host call at all
    EXPECT_NE(pair.handler.last_thread(), std::this_thread::get_id());

    // An editor frame lends its run loop: from then on only the loop ticks.
    RecordingRunLoop frame;
    c->attach_run_loop(&frame);
    ASSERT_EQ(frame.timers.size(), 1u);
    pair.handler.take();
    pair.shared().latency_changed.exchange(true);
    frame.fire_all();
    EXPECT_EQ(pair.handler.take(), (Calls{"restart 8"}));
    EXPECT_EQ(pair.handler.last_thread(), std::this_thread::get_id());
    c->detach_run_loop(&frame);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_FALSE(c->timer_on_run_loop());
    pair.shared().latency_changed.exchange(true);
    EXPECT_TRUE(handler_sees(pair.handler, "restart 8"));  // the own thread again

    c->terminate();  // stops and joins the thread
    EXPECT_FALSE(c->timer_on_own_thread());
}

}  // namespace
