/*
 * Drives one chunk through a program's sections in a fixed order: init if armed, slider if
 * changed, block, then one sample pass per frame. The chunk-start function returns the denormal
 * offset that the sample loop then adds to its inputs. Channels and MIDI output are settled after
 * the last sample.
 */
#include "runtime/block_runner.h"

#include <algorithm>
#include <cstring>

namespace jsfx {

double begin_program_block(ProgramHost& h, int32_t used_inputs, int32_t n, const std::vector<MidiEvent>* events) {
    Program& p = h.program();
    if (h.init_pending()) h.run_init(false);
    // Read after the init section, so a value that section gives ext_nodenorm already counts for
    // this chunk.
    const double offset = p.ext_nodenorm > 0.5 ? 0.0 : 1e-16;
    p.samplesblock = n;
    p.num_ch = used_inputs;
    if (h.sliders_changed()) {
        p.run_slider();
        h.clear_sliders_changed();
    }
    if (events)
        p.set_midi_input(events->data(), events->size(), n);
    else
        p.set_midi_input(nullptr, 0, n);
    p.run_block();
    return offset;
}

void run_program_block(ProgramHost& h, const double* const* in, int32_t ni, double* const* out, int32_t no,
                       int32_t n, const std::vector<MidiEvent>* events, std::vector<MidiEvent>* events_out) {
    Program& p = h.program();
    const ProgramDescriptor& d = h.descriptor();
    const int32_t inputs = std::clamp(d.inputs, 0, Program::sample_channels);
    const int32_t outputs = std::clamp(d.outputs, 0, Program::sample_channels);
    const int32_t ui = std::min(ni, inputs), uo = std::min(no, outputs);
    const double offset = begin_program_block(h, ui, n, events);
    for (int32_t s = 0; s < n; ++s) {
        for (int32_t c = 0; c < ui; ++c) p.spl[c] = in[c][s] + offset;
        // Declared inputs the caller did not supply are rewritten for each sample; otherwise they
        // would keep what the last pass left in spl.
        for (int32_t c = ui; c < inputs; ++c) p.spl[c] = offset;
        p.run_sample();
        for (int32_t c = 0; c < uo; ++c) out[c][s] = p.spl[c];
    }
    if (n >= 1) {
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
        // With 2 declared outputs, ni = 4 and no = 6, channels 2 and 3 are copied from the input
        // and 4 and 5 are zeroed.
        const int32_t through = std::min(no, ni);
        for (int32_t c = outputs; c < through; ++c)
            if (out[c] != in[c]) std::memmove(out[c], in[c], bytes);
        for (int32_t c = std::max(uo, through); c < no; ++c) std::memset(out[c], 0, bytes);
    }
    if (events_out && events_out != &p.midi_out) {
        events_out->clear();
        // Bounded by the capacity so that the insert never reallocates; events beyond it are
        // dropped.
        const std::size_t room = std::min(p.midi_out.size(), events_out->capacity());
        events_out->insert(events_out->end(), p.midi_out.begin(),
                           p.midi_out.begin() + static_cast<std::ptrdiff_t>(room));
    }
}

}  // namespace jsfx
