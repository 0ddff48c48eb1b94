// A channel reset's large clears, spread over the samples after it.
//
// A reset must leave every buffer reading as zero until it is written. Most of a channel's memory is
// not touched for a while after a reset: the frame engines' blocks wait for the first frame, `m`
// samples later, and the Studio stream for the first Studio frame. Those runs go into the channel's
// clear queue, which the channel path works off at the start of every sample, fast enough to end
// within `m` / 2 samples, before anything reads or writes them. The rings that are written one slot
// per sample from slot 0 after a reset have only their unwritten part queued (the frame ring and the
// Studio ring from their first hop on). The delay rings read behind their write position (the dry ring,
// the Studio alignment rings) are not queued at all: the slot about to be read is zeroed while it has
// not been written since the reset. The Studio phases need no clear (the first Studio frame writes
// every bin before any is read), and the buffers of an engine that is not running are cleared by the
// reset that starts it.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

namespace layout = tolvanek::layout;

void TOLVANEK_Program::queue_channel_clears(TolvanekChannel& ch) {
    ChannelClears& c = clears_of(ch);
    c.count = 0;
    c.at = 0;
    c.done = 0;
    c.steps = 0;
    calm_input[&ch == &right ? 1 : 0] = n;  // the frame ring reads as cleared
    if (&ch == &right) right_frame_pending = false;
    if (&ch == &left) left_harmony_pending = false;
    tuner_pending[&ch == &right ? 1 : 0] = false;
    auto add = [&](double base, double length) {
        if (c.count < ChannelClears::max_runs && length > 0) c.runs[c.count++] = {base, length};
    };
    add(ch.in + m, n - m);
    add(ch.ola, 2 * m);
    add(ch.oq, m);
    add(ch.pph, k + 1);
    add(ch.rot, k + 1);
    add(ch.rot2, k + 1);
    add(ch.ola2, 2 * m);
    add(ch.oq2, m);
    add(ch.harm, 3 * layout::harmony_voice_span);
    if (jsfx::script::eq(eng_now, layout::pg_engine)) {
        add(ch.ppv, k + 1);
        add(ch.tgp, k + 1);
        add(ch.magp, k + 1);
    }
    if (jsfx::script::eq(eng_now, layout::studio_engine)) {
        add(ch.sin + ha, ns - ha);
        add(ch.st, layout::stream_slots);
        add(ch.stn, layout::stream_slots);
    }
    double total = 0;
    for (int32_t i = 0; i < c.count; ++i) total += c.runs[i].length;
    c.per_sample = std::max(1.0, std::ceil(total / std::max(1.0, std::floor(m / 2))));
}

void TOLVANEK_Program::work_channel_clears(TolvanekChannel& ch) {
    ChannelClears& c = clears_of(ch);
    double budget = c.per_sample;
    while (budget > 0 && c.at < c.count) {
        const ChannelClears::Run& run = c.runs[c.at];
        const double part = std::min(budget, run.length - c.done);
        tolvanek::fill_slots(*this, run.base + c.done, 0, part);
        c.done += part;
        budget -= part;
        if (c.done >= run.length) {
            c.at += 1;
            c.done = 0;
        }
    }
}

void TOLVANEK_Program::finish_channel_clears(TolvanekChannel& ch) {
    ChannelClears& c = clears_of(ch);
    for (; c.at < c.count; ++c.at, c.done = 0) {
        const ChannelClears::Run& run = c.runs[c.at];
        tolvanek::fill_slots(*this, run.base + c.done, 0, run.length - c.done);
    }
}
