// Test doubles for the controller, the state chunk and the edit history: a small program whose
// serialize section writes one script variable, a record naming it, an in-memory host stream, a
// recording component handler and run loop, and a connected processor + controller pair.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "vst3/base/edit_controller.h"
#include "vst3/abi/ibstream.h"
#include "vst3/abi/iplugview.h"
#include "runtime/program.h"
#include "vst3/controller.h"
#include "vst3/plugin_record.h"
#include "vst3/processor.h"

namespace ctl_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Slider 1 "Gain (dB)" continuous with increment 0.01, slider 2 "Mode" with options, slider 3
// "Steps" 0..100 by 1. The serialize section writes `memo` as 8 bytes; the init section publishes
// `latency` as pdc_delay; the slider section counts its runs.
class MemoProgram final : public jsfx::Program {
public:
    MemoProgram() : jsfx::Program(nullptr, 0, nullptr, 0, 0, 4096) {}

    void run_init() override {
        ++init_runs;
        pdc_delay = latency;
    }
    void run_slider() override { ++slider_runs; }
    void run_block() override {}
    void run_sample() override {}
    void run_gfx() override {}
    void run_serialize() override {
        if (!serialize_stream) return;
        if (wait_flag) wait_seen.push_back(wait_flag->load() > 0);
        if (serialize_mode == 1) {
            char bytes[8];
            std::memcpy(bytes, &memo, 8);
            serialize_stream->append(bytes, 8);
            serialize_stream->append(extra_bytes, '\0');
        } else if (serialize_stream->size() >= serialize_pos + 8) {
            std::memcpy(&memo, serialize_stream->data() + serialize_pos, 8);
            serialize_pos += 8;
        }
    }
    void clear_vars() override {}
    void enum_vars(VarCallback, void*) override {}

    double memo = 0.0;
    double latency = 0.0;
    std::size_t extra_bytes = 0;                       // zeros written after memo
    const std::atomic<int32_t>* wait_flag = nullptr;      // recorded at each serialize run
    std::vector<bool> wait_seen;
    int init_runs = 0, slider_runs = 0;
};

inline const jsfx::SliderDescriptor memo_sliders[3] = {
    {1, 0.0, -12.0, 12.0, 0.01, "", nullptr, "Gain (dB)"},
    {2, 1.0, 0.0, 2.0, 1.0, "", "Soft\tHard\tFold", "Mode"},
    {3, 50.0, 0.0, 100.0, 1.0, "", nullptr, "Steps"},
};

inline jsfx::ProgramDescriptor& memo_descriptor() {
    static jsfx::ProgramDescriptor d{"Memo", 2, 2, 100, 100, 30, memo_sliders, 3, 0, "", 4096, 0, 0};
    return d;
}

inline void make_memo(std::unique_ptr<jsfx::Program>& out) { out = std::make_unique<MemoProgram>(); }

inline jsfx::ProgramDescriptor& keeping_descriptor() {
    static jsfx::ProgramDescriptor d{"Keeper", 2, 2, 100, 100, 30, memo_sliders, 3, 1, "", 4096, 0, 0};
    return d;
}

inline const jsfx::vst3::PluginRecord& keeping_record() {
    static const jsfx::vst3::PluginRecord r{jsfx::vst3::class_ids().processor, jsfx::vst3::class_ids().controller,
                                            [] { return static_cast<const jsfx::ProgramDescriptor*>(&keeping_descriptor()); },
                                            make_memo, "1.6.0", nullptr};
    return r;
}

inline const jsfx::vst3::PluginRecord& memo_record() {
    static const jsfx::vst3::PluginRecord r{jsfx::vst3::class_ids().processor, jsfx::vst3::class_ids().controller,
                                            [] { return static_cast<const jsfx::ProgramDescriptor*>(&memo_descriptor()); },
                                            make_memo, "1.6.0", nullptr};
    return r;
}

// A host stream over a byte string. `max_read` > 0 delivers at most that many bytes per read;
// `write_limit` >= 0 refuses writes beyond that many bytes in total.
class MemoryStream final : public IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        ++reads;
        if (numBytes < 0) return kInvalidArgument;
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(numBytes), data.size() - pos);
        if (max_read > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(max_read));
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (numBytesRead) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        if (numBytes < 0) return kInvalidArgument;
        std::size_t n = static_cast<std::size_t>(numBytes);
        if (write_limit >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(write_limit) - std::min<std::size_t>(data.size(), static_cast<std::size_t>(write_limit)));
        if (n == 0 && numBytes > 0) return kResultFalse;
        data.append(static_cast<const char*>(buffer), n);
        if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
        return kResultOk;
    }
    tresult seek(int64 p, int32, int64* result) override {
        pos = static_cast<std::size_t>(p);
        if (result) *result = p;
        return kResultOk;
    }
    tresult tell(int64* p) override {
        if (p) *p = static_cast<int64>(pos);
        return kResultOk;
    }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    std::string data;
    std::size_t pos = 0;
    int32 max_read = 0;
    int64 write_limit = -1;
    int reads = 0;
};

// Records every call from the plug-in as one line ("begin 3", "perform 3 0.5", "restart 4", ...).
class RecordingHandler final : public IComponentHandler, public IComponentHandler2 {
public:
    explicit RecordingHandler(bool offer_second = true) : offer_second_(offer_second) {}

    tresult beginEdit(ParamID id) override { return log("begin " + std::to_string(id)); }
    tresult performEdit(ParamID id, ParamValue v) override {
        last_perform[id] = v;
        return log("perform " + std::to_string(id));
    }
    tresult endEdit(ParamID id) override { return log("end " + std::to_string(id)); }
    tresult restartComponent(int32 flags) override { return log("restart " + std::to_string(flags)); }
    tresult setDirty(TBool state) override { return log(state ? "dirty" : "clean"); }
    tresult requestOpenEditor(FIDString) override { return kResultFalse; }
    tresult startGroupEdit() override { return log("group start"); }
    tresult finishGroupEdit() override { return log("group finish"); }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (IComponentHandler::iid.equals(iid) || FUnknown::iid.equals(iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        if (offer_second_ && IComponentHandler2::iid.equals(iid)) {
            *obj = static_cast<IComponentHandler2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // The calls so far (the controller's own timer thread may add to them meanwhile).
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::thread::id last_thread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_thread_;
    }

    std::vector<std::string> calls;
    std::map<ParamID, double> last_perform;

private:
    tresult log(std::string line) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls.push_back(std::move(line));
        last_thread_ = std::this_thread::get_id();
        return kResultOk;
    }
    bool offer_second_;
    std::mutex mutex_;
    std::thread::id last_thread_;
};

// A host run loop that records its timers; the test fires them.
class RecordingRunLoop final : public Linux::IRunLoop {
public:
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultFalse; }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultFalse; }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        handler->addRef();
        timers.push_back({handler, ms});
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->handler == handler) {
                handler->release();
                timers.erase(it);
                return kResultOk;
            }
        return kResultFalse;
    }
    void fire_all() {
        for (auto& t : timers) t.handler->onTimer();
    }
    tresult queryInterface(const TUID iid, void** obj) override {
        if (Linux::IRunLoop::iid.equals(iid) || FUnknown::iid.equals(iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    struct Entry {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval ms;
    };
    std::vector<Entry> timers;
};

// The steady clock of the controllers under test.
inline double& fake_now() {
    static double t = 1000.0;
    return t;
}
inline double fake_clock() { return fake_now(); }

// Points JSFX_GMEM_DIR and QUORVEL_PRESETS_DIR at empty folders made once per process (set again on
// every call, as other tests of the process point them elsewhere).
inline void use_empty_folders() {
    struct Folders {
        Folders() {
            char g[] = "/tmp/ctl_test_gmem_XXXXXX";
            char p[] = "/tmp/ctl_test_presets_XXXXXX";
            gmem = mkdtemp(g) ? g : "";
            presets = mkdtemp(p) ? p : "";
        }
        ~Folders() {
            std::error_code ignored;
            if (!gmem.empty()) std::filesystem::remove_all(gmem, ignored);
            if (!presets.empty()) std::filesystem::remove_all(presets, ignored);
        }
        std::string gmem, presets;
    };
    static const Folders folders;
    setenv("JSFX_GMEM_DIR", folders.gmem.c_str(), 1);
    setenv("QUORVEL_PRESETS_DIR", folders.presets.c_str(), 1);
}

// A processor and a controller of the memo program, initialised and connected like a host does, with
// a recording handler and the fake clock.
struct Pair {
    // `park_timer` false: no host run loop, as in a host without one (the controller's own thread).
    explicit Pair(const jsfx::vst3::PluginRecord& record = memo_record(), bool offer_second = true,
                  bool park_timer = true)
        : handler(offer_second) {
        use_empty_folders();
        processor = new jsfx::vst3::Processor(record);
        controller = new jsfx::vst3::Controller(record);
        controller->set_clock(fake_clock);
        processor->initialize(nullptr);
        // The timer on a loop that only the test fires: every tick is the test's own.
        controller->initialize(park_timer ? static_cast<FUnknown*>(&parked_loop) : nullptr);
        controller->setComponentHandler(&handler);
        processor->connect(controller);
        controller->connect(processor);
    }
    ~Pair() {
        processor->disconnect(controller);
        controller->disconnect(processor);
        controller->terminate();
        processor->terminate();
        controller->release();
        processor->release();
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    jsfx::vst3::Shared& shared() { return *processor->instance(); }
    jsfx::Program& program() { return shared().host.program(); }
    MemoProgram& memo() { return static_cast<MemoProgram&>(program()); }
    double host(ParamID id) { return controller->EditControllerEx1::getParamNormalized(id); }

    RecordingRunLoop parked_loop;
    RecordingHandler handler;
    jsfx::vst3::Processor* processor;
    jsfx::vst3::Controller* controller;
};

}  // namespace ctl_test
