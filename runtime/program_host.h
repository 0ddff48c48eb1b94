// jsfx::ProgramHost: owns one generated program and runs it the way the plug-in shell needs.
//
// Every call but the first set_rate/run_init of the processor's initialize runs under the shared
// instance's mutex held by the caller; this class takes no locks itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/descriptor.h"
#include "runtime/program.h"

namespace jsfx {

class ProgramHost {
public:
    // Takes the program, writes the slider defaults, attaches the shared-memory block and sets the
    // transport defaults (time signature 0/4 until the first transport update).
    ProgramHost(std::unique_ptr<Program> program, const ProgramDescriptor& descriptor);

    Program& program() { return *program_; }
    const Program& program() const { return *program_; }
    const ProgramDescriptor& descriptor() const { return *descriptor_; }

    void apply_slider_defaults();
    // Stores rate and block size; the init section must run again before the next block.
    void set_rate(double sample_rate, int32_t block_size);
    // Runs the init section unless `ext_noinit` skips it (force overrides); see the .cpp for the steps.
    void run_init(bool force);
    // Stores a changed value of slider 1..256 and sets sliders-changed to `flag`; other numbers are ignored.
    void set_slider(int number, bool flag, double value);
    // Takes the host's transport; a start of playback asks for the init section to run again.
    void set_transport(int32_t play_state, int32_t ts_num, int32_t ts_denom, double tempo,
                       double position_seconds, double position_beats);
    // The serialize section's output; an empty string when it writes nothing or fails.
    std::string save_state();
    // Runs the serialize section in read mode over a copy of `state`; reads past the end give zeros.
    void load_state(const std::string& state);

    double sample_rate() const { return sample_rate_; }
    int32_t block_size() const { return block_size_; }
    bool first_init() const { return first_init_ != 0; }
    bool init_pending() const { return init_pending_ != 0; }
    bool sliders_changed() const { return sliders_changed_ != 0; }
    void clear_sliders_changed() { sliders_changed_ = 0; }

private:
    std::unique_ptr<Program> program_;
    const ProgramDescriptor* descriptor_;
    double sample_rate_ = 48000.0;
    int32_t block_size_ = 512;
    uint8_t first_init_ = 1;
    uint8_t init_pending_ = 1;
    uint8_t sliders_changed_ = 0;
};

}  // namespace jsfx
