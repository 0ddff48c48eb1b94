// The helper classes under the controller: the typed stream, the run-loop timer, the parameter
// container and the edit-controller bases with their component handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vst3/base/bstreamer.h"
#include "vst3/base/edit_controller.h"
#include "vst3/base/strings.h"
#include "vst3/base/timer.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A memory stream that moves at most `step` bytes per call, as some hosts' streams do.
class TrickleStream final : public IBStream {
public:
    explicit TrickleStream(int32 step) : step_(step) {}
    tresult read(void* buffer, int32 n, int32* done) override {
        // Takes the smallest of the request, the step and what is left. At the end that is 0 bytes
        // with kResultOk, so a reader has to look at the count, not just at the result.
        const int32 k = std::min({n, step_, static_cast<int32>(bytes.size() - pos)});
        std::memcpy(buffer, bytes.data() + pos, static_cast<std::size_t>(k));
        pos += static_cast<std::size_t>(k);
        if (done) *done = k;
        return kResultOk;
    }
    tresult write(void* buffer, int32 n, int32* done) override {
        // The limit is compared with the size before the write, so a write that starts below it
        // goes through whole, up to step_ bytes. A refused write leaves the count untouched.
        if (bytes.size() >= limit) return kResultFalse;
        const int32 k = std::min(n, step_);
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(k));
        if (done) *done = k;
        return kResultOk;
    }
    // The streamer has to manage without seeking.
    tresult seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult tell(int64* p) override {
        if (p) *p = static_cast<int64>(pos);
        return kResultOk;
    }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    // Constant counts: the stream lives on the test's stack and must not delete itself.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    std::string bytes;
    // The cast of -1 gives the largest size_t, which means no limit.
    std::size_t pos = 0, limit = static_cast<std::size_t>(-1);

private:
    int32 step_;
};

TEST(Streamer, LittleEndianNumbersThroughAStreamThatTrickles) {
    // Three bytes a call split every value here: the int32 goes as 3 + 1, the double and the eight
    // raw bytes as 3 + 3 + 2. The streamer must loop until a value is complete.
    TrickleStream s(3);
    IBStreamer out(&s, kLittleEndian);
    EXPECT_TRUE(out.writeInt32(0x01020304));
    EXPECT_TRUE(out.writeDouble(1.5));
    EXPECT_EQ(out.writeRaw("JSFXVST3", 8), 8);
    EXPECT_EQ(s.bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    // Reading starts at the first byte without a seek, since writes append and leave pos at 0.
    IBStreamer in(&s, kLittleEndian);
    int32 i = 0;
    double d = 0;
    char magic[8];
    EXPECT_TRUE(in.readInt32(i));
    EXPECT_TRUE(in.readDouble(d));
    EXPECT_EQ(in.readRaw(magic, 8), 8);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(d, 1.5);
    int32 past_end = 77;
    EXPECT_FALSE(in.readInt32(past_end));
    EXPECT_EQ(past_end, 77);  // a failed read leaves its output alone

    TrickleStream big(8);
    IBStreamer be(&big, kBigEndian);
    be.writeInt16(0x0102);
    EXPECT_EQ(big.bytes, std::string("\x01\x02", 2));
    // The first two bytes of the int32 fit, then the stream refuses; a value written in part must
    // be reported as failed.
    TrickleStream full(2);
    full.limit = 2;
    IBStreamer refused(&full);
    EXPECT_FALSE(refused.writeInt32(5));
}

class Loop final : public Linux::IRunLoop {
public:
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
        // Lets a test play a host that turns the timer down.
        if (refuse) return kResultFalse;
        timers.push_back(h);
        interval = ms;
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* h) override {
        timers.erase(std::remove(timers.begin(), timers.end(), h), timers.end());
        return kResultOk;
    }
    void tick() {
        // Walks a copy, because a handler may unregister itself from onTimer and change the list
        // under the loop.
        for (auto* t : std::vector<Linux::ITimerHandler*>(timers)) t->onTimer();
    }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    std::vector<Linux::ITimerHandler*> timers;
    Linux::TimerInterval interval = 0;
    bool refuse = false;
    // The one reference is the test's own. Nothing is deleted at zero; the count just shows
    // whether the timer gave back what it took.
    uint32 refs = 1;
};

struct Counter final : ITimerCallback {
    void onTimer(Timer*) override { ++ticks; }
    int ticks = 0;
};

TEST(TimerOnRunLoop, TicksUntilStoppedAndNeedsALoop) {
    Loop loop;
    Counter counter;
    Timer* t = Timer::create(&counter, 30, &loop);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(loop.interval, 30u);
    loop.tick();
    loop.tick();
    // stop() must unregister at once: the third tick finds no handler and the count stays at 2.
    // The timer object itself lives on until release().
    t->stop();
    loop.tick();
    EXPECT_EQ(counter.ticks, 2);
    EXPECT_TRUE(loop.timers.empty());
    t->release();
    EXPECT_EQ(loop.refs, 1u);
    EXPECT_EQ(Timer::create(&counter, 30, nullptr), nullptr);
    // When registration is refused, create has to return null and give back any reference to the
    // loop it took on the way.
    loop.refuse = true;
    EXPECT_EQ(Timer::create(&counter, 30, &loop), nullptr);
    EXPECT_EQ(loop.refs, 1u);
}

// Records calls as a name and a number, so that a test can compare their order in one list. The
// value passed to performEdit is not kept.
class Handler final : public IComponentHandler, public IComponentHandler2 {
public:
    tresult beginEdit(ParamID id) override { return log("begin", id); }
    tresult performEdit(ParamID id, ParamValue) override { return log("perform", id); }
    tresult endEdit(ParamID id) override { return log("end", id); }
    tresult restartComponent(int32 flags) override { return log("restart", static_cast<uint32>(flags)); }
    tresult setDirty(TBool) override { return log("dirty", 0); }
    tresult requestOpenEditor(FIDString) override { return log("open", 0); }
    tresult startGroupEdit() override { return log("start", 0); }
    tresult finishGroupEdit() override { return log("finish", 0); }
    tresult queryInterface(const TUID iid, void** obj) override {
        // IComponentHandler2 is the one interface handed out here. The cast matters: the caller
        // gets a void pointer, which must point at that base and not at the start of the object.
        if (IComponentHandler2::iid.equals(iid)) {
            *obj = static_cast<IComponentHandler2*>(this);
            // The reference belongs to the caller, who has to release it.
            ++refs;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    tresult log(const char* what, uint32 v) {
        calls.push_back(std::string(what) + " " + std::to_string(v));
        return kResultOk;
    }
    std::vector<std::string> calls;
    uint32 refs = 1;
};

ParameterInfo info_of(ParamID id, int32 steps, double def) {
    // Zeroes the fields not set below. A step count of 0 makes a continuous parameter, 1 an on/off
    // one.
    ParameterInfo info{};
    info.id = id;
    copy_utf8_to_utf16("Param", info.title);
    info.stepCount = steps;
    info.defaultNormalizedValue = def;
    info.flags = ParameterInfo::kCanAutomate;
    return info;
}

class TestController final : public EditControllerEx1 {
public:
    tresult initialize(FUnknown* context) override {
        const tresult r = EditControllerEx1::initialize(context);
        parameters.addParameter(std::make_unique<Parameter>(info_of(1, 0, 0.25)));
        parameters.addParameter(std::make_unique<Parameter>(info_of(1000, 1, 0)));
        // Id 1 is already taken, so the container returns null and keeps the first parameter; the
        // count stays at 2 and the default at 0.25.
        duplicate_refused = parameters.addParameter(std::make_unique<Parameter>(info_of(1, 0, 0))) == nullptr;
        return r;
    }
    bool duplicate_refused = false;
};

TEST(ControllerBase, ParametersUnitsAndTheComponentHandler) {
    // On the heap, because the controller is reference-counted and ends with the release() at the
    // bottom.
    auto* c = new TestController;
    ASSERT_EQ(c->initialize(nullptr), kResultOk);
    EXPECT_TRUE(c->duplicate_refused);
    EXPECT_EQ(c->getParameterCount(), 2);
    ParameterInfo info{};
    // The argument is a position, not an id: position 1 holds id 1000, and 2 is past the end.
    ASSERT_EQ(c->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 1000u);
    EXPECT_EQ(c->getParameterInfo(2, info), kResultFalse);
    EXPECT_EQ(c->getParamNormalized(1), 0.25);
    // A value out of range is accepted and clamped to 1.0, while an unknown id is refused.
    EXPECT_EQ(c->setParamNormalized(1, 7.0), kResultOk);
    EXPECT_EQ(c->getParamNormalized(1), 1.0);
    EXPECT_EQ(c->setParamNormalized(99, 0.5), kResultFalse);
    // With one step there are two plain values, and 0.6 lies in the upper half, so it becomes 1.
    EXPECT_EQ(c->normalizedParamToPlain(1000, 0.6), 1.0);
    String128 text{};
    ASSERT_EQ(c->getParamStringByValue(1, 0.5, text), kResultOk);
    EXPECT_EQ(utf16_to_utf8(text), "0.50");
    ParamValue v = 0;
    // Parsing skips the leading space and stops at the "x"; text without a number is refused.
    EXPECT_EQ(c->getParamValueByString(1, const_cast<TChar*>(u" 0.75x"), v), kResultOk);
    EXPECT_EQ(v, 0.75);
    EXPECT_EQ(c->getParamValueByString(1, const_cast<TChar*>(u"abc"), v), kResultFalse);

    void* obj = nullptr;
    // The pointer may be cast straight to the interface asked for. The query adds a reference,
    // hence the release() after use.
    ASSERT_EQ(c->queryInterface(IUnitInfo::iid.data(), &obj), kResultOk);
    auto* units = static_cast<IUnitInfo*>(obj);
    UnitInfo unit{};
    EXPECT_EQ(units->getUnitCount(), 1);
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(unit.programListId, kNoProgramListId);
    EXPECT_EQ(units->getProgramListCount(), 0);
    units->release();
    ASSERT_EQ(c->queryInterface(IEditController2::iid.data(), &obj), kResultOk);
    EXPECT_EQ(static_cast<IEditController2*>(obj)->setKnobMode(kLinearMode), kResultOk);
    static_cast<IEditController2*>(obj)->release();
    EXPECT_EQ(c->getKnobMode(), kLinearMode);

    EXPECT_EQ(c->beginEdit(1), kResultFalse);  // no handler yet
    Handler handler;
    ASSERT_EQ(c->setComponentHandler(&handler), kResultOk);
    // One reference is the test's, one is for IComponentHandler and one came from the query for
    // IComponentHandler2.
    EXPECT_EQ(handler.refs, 3u);  // both interfaces held
    c->startGroupEdit();
    c->beginEdit(1);
    c->performEdit(1, 0.5);
    c->endEdit(1);
    c->finishGroupEdit();
    c->restartComponent(kLatencyChanged);
    // The 8 is kLatencyChanged, passed on as it came.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"start 0", "begin 1", "perform 1", "end 1", "finish 0",
                                                       "restart 8"}));
    // terminate() must drop both handler references, since the handler is a local of this test,
    // and empty the parameter container. The controller object stays valid for the checks until
    // its own release().
    EXPECT_EQ(c->terminate(), kResultOk);
    EXPECT_EQ(handler.refs, 1u);
    EXPECT_EQ(c->getParameterCount(), 0);
    c->release();
}

}  // namespace
