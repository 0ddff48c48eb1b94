/*
 * Drives one program through its life: defaults at construction, then rate, init, transport,
 * slider and state calls from the shell. Two flags carry work between calls: init-pending, raised
 * by a new rate or a start of playback and dropped by run_init, and sliders-changed, raised after
 * init or a state load and cleared by the caller. The methods only raise these flags; the caller
 * acts on them.
 */
#include "runtime/program_host.h"

#include <cmath>

#include "runtime/slots.h"

namespace jsfx {

ProgramHost::ProgramHost(std::unique_ptr<Program> program, const ProgramDescriptor& descriptor)
    : program_(std::move(program)), descriptor_(&descriptor) {
    apply_slider_defaults();
    program_->attach_gmem(descriptor.gmem_name);
    program_->tempo = 120.0;
    program_->play_state = 1.0;
    program_->ts_num = 0.0;
    program_->ts_denom = 4.0;
}

void ProgramHost::apply_slider_defaults() {
    for (int32_t i = 0; i < descriptor_->slider_count; ++i) {
        const SliderDescriptor& row = descriptor_->sliders[i];
        script::store_shared(program_->slider_var(row.number), row.default_value);
    }
}

void ProgramHost::set_rate(double sample_rate, int32_t block_size) {
    sample_rate_ = sample_rate;
    block_size_ = block_size;
    init_pending_ = 1;
}

// Rate and block size are published before the section runs, so it can read them, and also when it
// is skipped. A skipped run still drops the pending flag and marks the sliders changed.
void ProgramHost::run_init(bool force) {
    Program& p = *program_;
    const bool skip = !force && p.ext_noinit != 0.0;  // NaN counts as not 0
    p.samplesblock = block_size_;
    p.srate = sample_rate_;
    // The first run clears only the latency fields; variables are cleared on later runs, unless
    // the descriptor keeps them or init is skipped.
    if (first_init_) {
        p.pdc_delay = p.pdc_bot_ch = p.pdc_top_ch = p.pdc_midi = 0.0;
        first_init_ = 0;
    } else if (!descriptor_->keep_vars_on_reinit && !skip) {
        p.clear_vars();
    }
    if (!skip) p.run_init();
    init_pending_ = 0;
    sliders_changed_ = 1;
}

void ProgramHost::set_slider(int number, bool flag, double value) {
    if (number < 1 || number > Program::slider_count) return;
    double& slot = program_->slider[number - 1];
    // NaN never counts as the same, so storing NaN over NaN still marks a change.
    const bool same = !std::isnan(value) && !std::isnan(slot) && value == slot;
    if (same) return;
    script::store_shared(slot, value);  // the controller reads sliders from another thread
    sliders_changed_ = flag ? 1 : 0;
}

void ProgramHost::set_transport(int32_t play_state, int32_t ts_num, int32_t ts_denom, double tempo,
                                double position_seconds, double position_beats) {
    Program& p = *program_;
    // Compares with the play state of the previous call, so it must come before the assignment
    // below.
    if (play_state != 0 && p.ext_noinit == 0.0 && p.play_state != 1.0 && p.play_state != 5.0) init_pending_ = 1;
    p.tempo = tempo;
    // Keeps the low 8 bits only: 257 is stored as 1.
    p.play_state = static_cast<double>(play_state & 0xff);
    p.play_position = position_seconds;
    p.beat_position = position_beats;
    p.ts_num = ts_num;
    p.ts_denom = ts_denom;
}

std::string ProgramHost::save_state() {
    Program& p = *program_;
    std::string out;
    p.serialize_mode = 1;
    p.serialize_stream = &out;
    p.serialize_pos = 0;
    try {
        p.run_serialize();
    } catch (...) {
        out.clear();  // a failed write (allocation) leaves no partial state
    }
    // The stream is a local string, so the pointer must be dropped before returning, also after an
    // exception.
    p.serialize_stream = nullptr;
    return out;
}

void ProgramHost::load_state(const std::string& state) {
    Program& p = *program_;
    try {
        std::string copy = state;
        p.serialize_mode = 0;
        p.serialize_stream = &copy;
        p.serialize_pos = 0;
        p.run_serialize();
    } catch (...) {
    }
    p.serialize_stream = nullptr;
    sliders_changed_ = 1;
}

}  // namespace jsfx
