// tolvanek::OfflineHost: runs TOLVANEK_Program the way the plug-in shell's audio road does, without a
// plug-in host: for the offline renderer and for signal-level tests.
//
// Blocks of at most `max_block` samples go through the shell's own block runner, two channels in and
// out, without MIDI. Single thread.
#pragma once

#include <cstdint>

#include "effect/tolvanek_program.h"
#include "runtime/program_host.h"

namespace tolvanek {

class OfflineHost {
public:
    // Builds the program with its slider defaults and runs its init section at `sample_rate`.
    explicit OfflineHost(double sample_rate, int32_t max_block = 1024);

    TOLVANEK_Program& program() { return *program_; }
    jsfx::ProgramHost& host() { return host_; }
    int32_t max_block() const { return max_block_; }

    // Slider n (1..256) as a host parameter change: applied before the next block.
    void set_slider(int number, double value) { host_.set_slider(number, true, value); }

    // The block's start as the block runner makes it: pending init, slider section, block section for
    // `frames` samples.
    void begin_block(int32_t frames);
    // One sample frame of the block begun last: left and right in, processed left and right out.
    void run_sample(double& left, double& right);
    // `frames` samples from in_* to out_* (which may be the same arrays), in blocks of `max_block`.
    void process(const double* in_left, const double* in_right, double* out_left, double* out_right,
                 int64_t frames);

private:
    jsfx::ProgramHost host_;
    TOLVANEK_Program* program_;  // owned by host_
    int32_t max_block_;
    double offset_ = 0.0;  // the begun block's denormal offset
};

}  // namespace tolvanek
