// Shared frames for a mono source: while both channels have had identical input since they were last
// reset together, and the block section gave them the same bin limits and harmony voices, the right
// channel's frame would repeat the left channel's exactly. It is then copied instead of computed.
//
// Why a copy is exact: a channel's frame is a function of that channel's rings, accumulators and
// counters, of its bin limits and voices, and of settings both channels share. A joint reset gives
// both channels the same state; identical input keeps it the same, sample by sample (what differs
// between the channels, such as the Spread weights of the harmony sum and the cut-filter states, feeds
// only the output, never a frame). So the left channel's buffers after its frame hold what the right
// channel's frame would write, and every buffer the frame does not write is equal already: copying
// the runs a frame may write is enough, and copying a little more than it wrote changes nothing.
// The shared work buffers (spectra, peaks, heap) hold the left frame's values, which are the values
// the right frame would have left in them.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/audio/ring.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::mem;

namespace {
namespace layout = tolvanek::layout;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void TOLVANEK_Program::note_channel_inputs(double l, double r) {
    if (!same_bits(l, r)) channels_twin = false;
}

// The block section's results that a frame reads per channel must agree too: a block section that ran
// before a joint reset derived them from the channels' states before it.
bool TOLVANEK_Program::twin_frame_ready() {
    if (!channels_twin) return false;
    bool same = same_bits(left.ka, right.ka) && same_bits(left.kps, right.kps);
    for (int v = 0; same && v < 3; ++v)
        same = same_bits(mem(*this, left.hact + v), mem(*this, right.hact + v)) &&
               same_bits(mem(*this, left.hrt + v), mem(*this, right.hrt + v)) &&
               same_bits(mem(*this, left.hkp + v), mem(*this, right.hkp + v));
    if (!same) channels_twin = false;  // the right frame now differs, and with it the right channel's state
    return same;
}

// The left frame of this sample, for the right channel: the rotations and previous phases of the bins
// analysed, the overlap-add blocks and queues of every voice, and the queue read index.
void TOLVANEK_Program::copy_twin_frame(double left_oqi_after_frame) {
    const double offset = right.in - left.in;
    const double bins = loop_count(left.ka + 1);
    auto copy = [&](double left_base, double count) { tolvanek::copy_slots(*this, left_base + offset, left_base, count); };
    copy(left.pph, bins);
    copy(left.rot, bins);
    copy(left.rot2, bins);
    copy(left.ola, 2 * m);
    copy(left.oq, m);
    copy(left.ola2, 2 * m);
    copy(left.oq2, m);
    if (jsfx::script::eq(eng_now, layout::pg_engine)) {
        copy(left.ppv, bins);
        copy(left.tgp, bins);
        copy(left.magp, bins);
    }
    if (jsfx::script::truth(h_run))
        for (int v = 0; v < 3; ++v) {
            if (!jsfx::script::truth(mem(*this, left.hact + v))) continue;
            const double block = left.harm + layout::harmony_voice_span * v;
            copy(block, bins);
            copy(block + layout::harmony_overlap_add, 2 * m);
            copy(block + layout::harmony_queue, m);
        }
    right.oqi = left_oqi_after_frame;
}

// The left Studio frame of this sample, for the right channel: output and previous phases, the frame's
// run of the stream and of its window sum (from the right channel's stream position, which the left
// frame has just moved on), its record, and the counters the frame advanced.
void TOLVANEK_Program::copy_twin_studio_frame() {
    const double offset = right.in - left.in;
    const double bins = loop_count(ks + 1);
    tolvanek::copy_slots(*this, right.soph, left.soph, bins);
    tolvanek::copy_slots(*this, right.spph, left.spph, bins);
    const double first = tolvanek::ring_wrap(right.sw_pos, layout::stream_slots - 1);
    const double straight = std::min(ns, layout::stream_slots - first);
    for (const double base : {left.st, left.stn}) {
        tolvanek::copy_slots(*this, base + offset + first, base + first, straight);
        if (ns > straight) tolvanek::copy_slots(*this, base + offset, base, ns - straight);
    }
    const double record = tolvanek::ring_wrap(right.nfc, layout::record_slots - 1);
    for (const double base : {left.fci, left.fcs, left.fch}) mem(*this, base + offset + record) = mem(*this, base + record);
    right.nfc = left.nfc;
    right.sw_pos = left.sw_pos;
    right.sframe = left.sframe;
}
