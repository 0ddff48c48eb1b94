#include "runtime/builtins_midi.h"

#include <algorithm>
#include <iterator>

#include "runtime/builtin_args.h"

namespace jsfx {

namespace {

bool earlier(const MidiEvent& a, const MidiEvent& b) { return a.offset < b.offset; }

// Merges the sorted runs [first, middle) and [middle, last) in place and stably, by rotations, so no
// buffer is needed (std::inplace_merge may allocate one).
void merge_in_place(MidiEvent* first, MidiEvent* middle, MidiEvent* last) {
    if (first == middle || middle == last) return;
    if (last - first == 2) {
        if (earlier(*middle, *first)) std::iter_swap(first, middle);
        return;
    }
    MidiEvent* cut1;
    MidiEvent* cut2;
    if (middle - first > last - middle) {
        cut1 = first + (middle - first) / 2;
        cut2 = std::lower_bound(middle, last, *cut1, earlier);
    } else {
        cut2 = middle + (last - middle) / 2;
        cut1 = std::upper_bound(first, middle, *cut2, earlier);
    }
    MidiEvent* new_middle = std::rotate(cut1, middle, cut2);
    merge_in_place(first, cut1, new_middle);
    merge_in_place(new_middle, cut2, last);
}

// Stable sort by offset without allocation: O(n) for sorted input (the usual case), O(n log^2 n) else.
void sort_stably(MidiEvent* first, MidiEvent* last) {
    if (last - first < 2 || std::is_sorted(first, last, earlier)) return;
    MidiEvent* middle = first + (last - first) / 2;
    sort_stably(first, middle);
    sort_stably(middle, last);
    merge_in_place(first, middle, last);
}

// A MIDI argument: value + 0.0001 truncated (NaN 0), as an unsigned bit pattern for masking.
uint32_t midi_bits(double v) { return static_cast<uint32_t>(builtin_index(v)); }

int32_t midi_bus_of(const Program& p) {
    const int32_t bus = builtin_index(p.midi_bus);
    return bus < 0 ? 0 : bus;
}

}  // namespace

void Program::set_midi_input(const MidiEvent* events, std::size_t count, int32_t block_length) {
    if (events != midi_in.data()) {
        // Never beyond the reserved capacity: growing would allocate on the audio thread.
        const std::size_t keep = std::min(count, midi_in.capacity());
        midi_in.assign(events, events + (events ? keep : 0));
    }
    sort_stably(midi_in.data(), midi_in.data() + midi_in.size());
    midi_out.clear();
    midi_in_read = 0;
    midi_block_length = block_length;
}

namespace builtins {

double midisend(Program& p, int count, double** args) {
    if ((count != 3 && count != 4) || !args) return 0.0;
    int32_t offset = builtin_index(*args[0]);
    if (offset < 0) offset = 0;
    if (p.midi_block_length > 0 && offset > p.midi_block_length - 1) offset = p.midi_block_length - 1;
    MidiEvent e{};
    e.offset = offset;
    e.msg[0] = static_cast<uint8_t>(midi_bits(*args[1]) & 0xff);
    if (count == 3) {
        const uint32_t msg23 = midi_bits(*args[2]);
        e.msg[1] = static_cast<uint8_t>(msg23 & 0xff);
        e.msg[2] = static_cast<uint8_t>((msg23 >> 8) & 0xff);
    } else {
        e.msg[1] = static_cast<uint8_t>(midi_bits(*args[2]) & 0xff);
        e.msg[2] = static_cast<uint8_t>(midi_bits(*args[3]) & 0xff);
    }
    e.bus = static_cast<uint8_t>(midi_bus_of(p) & 0xff);
    if (p.midi_out.size() >= p.midi_out.capacity()) return 0.0;  // full: dropping beats allocating here
    p.midi_out.push_back(e);
    return e.msg[0];
}

double midirecv(Program& p, int count, double** args) {
    if ((count != 3 && count != 4) || !args) return 0.0;
    const int32_t bus = midi_bus_of(p);
    const uint64_t size = p.midi_in.size();
    while (p.midi_in_read < size) {
        const MidiEvent& e = p.midi_in[p.midi_in_read++];
        if (e.bus != bus) continue;
        *args[0] = e.offset;
        *args[1] = e.msg[0];
        if (count == 3) {
            *args[2] = e.msg[1] + 256.0 * e.msg[2];
        } else {
            *args[2] = e.msg[1];
            *args[3] = e.msg[2];
        }
        return 1.0;
    }
    p.midi_in_read = size;
    return 0.0;
}

}  // namespace builtins
}  // namespace jsfx
