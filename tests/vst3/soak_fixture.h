// The real program under a host's threads, for the ThreadSanitizer soak test and the lock-wait
// benchmark: a connected processor and controller (no host run loop, so the controller's own timer
// thread runs), set up at 48 kHz / 64 samples, with a bank of 98 user presets on disk and in a saved
// state, and the main-thread operations a host performs during playback.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "effect/tolvanek_program.h"
#include "tests/support/scoped_env.h"
#include "tests/vst3/controller_fixture.h"
#include "tests/vst3/vst3_fixture.h"
#include "vst3/edit_history.h"

namespace soak {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A component handler that only counts (the controller's thread calls it too).
class CountingHandler final : public IComponentHandler {
public:
    tresult beginEdit(ParamID) override { return count(); }
    tresult performEdit(ParamID, ParamValue) override { return count(); }
    tresult endEdit(ParamID) override { return count(); }
    tresult restartComponent(int32 flags) override {
        if (flags & kLatencyChanged) latency_restarts.fetch_add(1);
        return count();
    }
    tresult queryInterface(const TUID iid, void** obj) override {
        if (IComponentHandler::iid.equals(iid) || FUnknown::iid.equals(iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    std::atomic<int> calls{0}, latency_restarts{0};

private:
    tresult count() {
        calls.fetch_add(1);
        return kResultOk;
    }
};

struct Instance {
    static constexpr int block = 64;
    static constexpr double rate = 48000.0;

    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tolvanek-soak-" + std::to_string(getpid()));
    tolvanek_test::ScopedEnv gmem{"JSFX_GMEM_DIR", (folder / "gmem").c_str()};
    tolvanek_test::ScopedEnv presets{"QUORVEL_PRESETS_DIR", (folder / "presets").c_str()};
    CountingHandler handler;
    jsfx::vst3::Processor* p = nullptr;
    jsfx::vst3::Controller* c = nullptr;
    std::string chunk98;  // a saved state holding 98 user presets

    Instance() {
        std::filesystem::create_directories(folder / "presets");
        p = new jsfx::vst3::Processor;
        c = new jsfx::vst3::Controller;
        p->initialize(nullptr);
        c->initialize(nullptr);
        c->setComponentHandler(&handler);
        p->connect(c);
        c->connect(p);
        ProcessSetup setup{kRealtime, kSample32, block, rate};
        p->setupProcessing(setup);
        p->setActive(true);
        fill_bank();
        ctl_test::MemoryStream saved;
        p->getState(&saved);
        chunk98 = saved.data;
    }
    ~Instance() {
        p->setActive(false);
        p->disconnect(c);
        c->disconnect(p);
        c->terminate();
        p->terminate();
        c->release();
        p->release();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    jsfx::vst3::Shared& shared() { return *p->instance(); }

    // 98 named presets saved as the editor saves them (files and bank).
    void fill_bank() {
        jsfx::vst3::Shared::WaitingLock lock(shared());
        auto& t = static_cast<TOLVANEK_Program&>(shared().host.program());
        t.poll_user_bank();
        for (int s = 0; s < 98; ++s) {
            shared().host.set_slider(1, true, s / 10.0);
            t.store_snapshot(2 + s);
            *t.write_string(0) = "Preset " + std::to_string(s);
            t.set_user_preset_name(s, 0);
            t.save_user_slot(s);
        }
        shared().host.set_slider(1, true, 0.0);
    }

    void set_state(const std::string& bytes) {
        ctl_test::MemoryStream in(bytes);
        p->setState(&in);
        ctl_test::MemoryStream shown(bytes);
        c->setComponentState(&shown);
    }
    std::string get_state() {
        ctl_test::MemoryStream out;
        p->getState(&out);
        return out.data;
    }
    // A changing edit gesture, as the editor makes one (the slider set under the instance lock).
    void gesture(double pitch) {
        c->begin_edit_gesture();
        {
            jsfx::vst3::Shared::WaitingLock lock(shared());
            shared().host.set_slider(1, true, pitch);
        }
        c->end_edit_gesture();
    }
    // The host's undo and redo through "Edit state".
    void undo_redo() {
        const int32_t now = shared().current_edit.load();
        if (now > 0) c->setParamNormalized(jsfx::vst3::edit_state_param_id, jsfx::vst3::edit_index_to_normalized(now - 1));
        c->setParamNormalized(jsfx::vst3::edit_state_param_id, jsfx::vst3::edit_index_to_normalized(now));
    }
};

// An audio thread's buffers: a steady sine in, the last output kept.
struct AudioBlock {
    vst3_test::Buffers<float> io{2, Instance::block};
    double phase = 0.0;
    ProcessData next(IParameterChanges* changes) {
        for (int k = 0; k < Instance::block; ++k, phase += 0.0577)
            io.in[0][static_cast<std::size_t>(k)] = io.in[1][static_cast<std::size_t>(k)] =
                static_cast<float>(0.3 * std::sin(phase));
        return io.data(Instance::block, changes);
    }
    bool silent() const {
        for (const auto& ch : io.out)
            for (float v : ch)
                if (v != 0.0f) return false;
        return true;
    }
};

}  // namespace soak
