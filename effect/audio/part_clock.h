// Where the engine's time goes, for the benchmarks: an optional clock that charges the processor's
// time-stamp cycles between its marks to the engine part that was running.
//
// A part's scope charges the time since the last mark to the part it interrupts, so nested parts are
// counted once (an FFT inside a shift is FFT time, not shift time). The plug-in runs without a clock:
// every mark is then one test of a null pointer. Audio thread only.
#pragma once

#include <x86intrin.h>

#include <cstdint>

namespace tolvanek {

enum class EnginePart : int32_t { path, fft, analysis, shifts, crossover, tuner, clears };
inline constexpr int32_t engine_part_count = 7;

struct PartClock {
    uint64_t cycles[engine_part_count] = {};
    EnginePart running = EnginePart::path;
    uint64_t since = 0;

    void start() {
        for (uint64_t& c : cycles) c = 0;
        running = EnginePart::path;
        since = __rdtsc();
    }
    void stop() { charge(__rdtsc()); }
    void charge(uint64_t now) {
        cycles[static_cast<int32_t>(running)] += now - since;
        since = now;
    }
};

class PartScope {
public:
    PartScope(PartClock* clock, EnginePart part) : clock_(clock) {
        if (!clock_) return;
        clock_->charge(__rdtsc());
        outer_ = clock_->running;
        clock_->running = part;
    }
    ~PartScope() {
        if (!clock_) return;
        clock_->charge(__rdtsc());
        clock_->running = outer_;
    }
    PartScope(const PartScope&) = delete;
    PartScope& operator=(const PartScope&) = delete;

private:
    PartClock* clock_;
    EnginePart outer_ = EnginePart::path;
};

}  // namespace tolvanek
