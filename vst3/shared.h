// jsfx::vst3::Shared: the one object of an instance that processor, controller and view all use, and
// the process-wide registry that lets the controller find it by id.
//
// Invariants:
// - Held by shared pointers only (made with std::make_shared); the registry keeps weak references.
// - `mutex` guards every change of program state made outside the audio thread; the audio thread
//   only try-locks it, and waits (a tenth of its period at most) only while `wait` counts a holder
//   that asked for it; otherwise it passes the input on for that call.
// - The registry mutex is never taken while an instance mutex is held, so the two never nest.
// - Registry ids start at 0 and are never reused within a process.
// - The atomics are written with exchanges; `next_edit` is touched only under `mutex`.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/descriptor.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/program_host.h"
#include "vst3/edit_state.h"
#include "vst3/param_desc.h"

namespace jsfx::vst3 {

// The latency the shell reports for `p`: max(pdc_delay, 0); not a number gives 0.
inline double published_latency(const Program& p) { return p.pdc_delay > 0.0 ? p.pdc_delay : 0.0; }

class Shared {
public:
    // Builds the program host from `program` and `descriptor` (slider defaults, shared memory,
    // transport defaults) and a fresh drawing context. Runs no section and links nothing.
    // Throws when memory runs out (the program is then destroyed).
    Shared(std::unique_ptr<Program> program, const ProgramDescriptor& descriptor);
    Shared(const Shared&) = delete;
    static constexpr int host_value_slots = 257;  // indexed by slider number 1..256
    Shared& operator=(const Shared&) = delete;

    // Takes `mutex` for a brief non-audio path that wants the audio thread to wait for it rather than
    // pass the input on: the count is raised before locking and lowered before unlocking. A count, not a flag:
    // a second waiting holder queued behind the first must not clear what the first raised.
    class WaitingLock {
    public:
        explicit WaitingLock(Shared& s) : s_(s) {
            s_.wait.fetch_add(1);
            s_.mutex.lock();
        }
        ~WaitingLock() {
            s_.wait.fetch_sub(1);
            s_.mutex.unlock();
        }
        WaitingLock(const WaitingLock&) = delete;
        WaitingLock& operator=(const WaitingLock&) = delete;

    private:
        Shared& s_;
    };

    ProgramHost host;
    GfxContext gfx;
    std::mutex mutex;
    std::atomic<bool> gfx_suspended{false};
    std::atomic<double> latency{0.0};
    std::atomic<bool> latency_changed{false};
    std::atomic<double> tail{0.0};
    std::atomic<int32_t> wait{0};  // waiting holders (WaitingLock), held or queued
    std::atomic<int64_t> last_state_size{0};
    std::map<int32_t, EditState> edit_states;  // the edit history by index; touched only under `mutex`
    std::atomic<int32_t> current_edit{0};
    std::atomic<int32_t> pending_edit{-1};
    int32_t next_edit = 1;
    int64_t registry_id = 0;

    // A normalized slider value the host set on the controller and the program has not taken yet
    // (NaN: none). getState applies them before it writes, so a value set while nothing processes is
    // not lost; a parameter point of the processor for the same slider supersedes it.
    void note_host_value(int32_t number, double normalized);
    void forget_host_value(int32_t number);           // [audio thread too] wait-free
    double take_host_value(int32_t number);           // NaN when none
    void forget_host_values();

private:
    std::atomic<double> host_values_[host_value_slots];
};

// [caller holds the instance mutex, or is the audio thread owning the call] A normalized value into the
// program's slider, marked for the slider section, when it differs beyond the slider's tolerance.
void apply_normalized_value(ProgramHost& host, const ParamDesc& desc, double normalized);

class SharedRegistry {
public:
    // The process's registry; never destroyed, like every process-wide object of the plug-in, so a
    // processor released after static teardown still finds it.
    static SharedRegistry& instance();

    // Enters `shared` under a new id, stores the id in it and returns it. Throws std::bad_alloc
    // (nothing entered) when memory runs out.
    int64_t insert(const std::shared_ptr<Shared>& shared);
    // Removes the entry of `id` (nothing when there is none).
    void erase(int64_t id);
    // The living instance of `id`, or empty.
    std::shared_ptr<Shared> find(int64_t id);

private:
    std::mutex mutex;
    std::map<int64_t, std::weak_ptr<Shared>> entries;
    int64_t next_id = 0;
};

// [any thread] The living instance registered under `id`, or empty.
std::shared_ptr<Shared> find_shared(int64_t id);

}  // namespace jsfx::vst3
