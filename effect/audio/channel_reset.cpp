// Channel set-up and reset: each channel's buffer bases and the clearing of its rings, accumulators,
// Studio streams, filter states and tuner state.
//
// A channel's bases are the shared layout constants plus its offset (0 left, 1,048,576 right); every
// clear goes through the memset built-in over those bases, so a reset never touches the other channel.
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using tolvanek::fill_slots;

void TOLVANEK_Program::init_channel(TolvanekChannel& ch, double offset) {
    ch.in = in + offset;
    ch.ola = ola + offset;
    ch.oq = oq + offset;
    ch.pph = pph + offset;
    ch.rot = rot + offset;
    ch.rot2 = rot2 + offset;
    ch.ola2 = ola2 + offset;
    ch.oq2 = oq2 + offset;
    ch.octd = octd + offset;
    ch.harm = harm + offset;
    ch.hdelay = hdelay + offset;
    ch.xoh = xoh + offset;
    ch.ppv = ppv + offset;
    ch.tgp = tgp + offset;
    ch.magp = magp + offset;
    ch.sin = sin + offset;
    ch.st = st + offset;
    ch.stn = stn + offset;
    ch.spph = spph + offset;
    ch.soph = soph + offset;
    ch.fci = fci + offset;
    ch.fcs = fcs + offset;
    ch.fch = fch + offset;
    ch.dry = dry + offset;
    ch.xos = xos + offset;
    ch.hact = hact + offset;
    ch.hrt = hrt + offset;
    ch.hkp = hkp + offset;
    ch.trg = trg + offset;
    ch.tlp_state = tlp + tolvanek::layout::tlp_state_offset + offset;
    reset_channel(ch);
    // Off the audio thread nothing needs spreading: every buffer is cleared here, whatever the engine.
    finish_channel_clears(ch);
    for (const double base : {ch.dry, ch.octd, ch.hdelay}) fill_slots(*this, base, 0, tolvanek::layout::align_slots);
    for (const double base : {ch.ppv, ch.tgp, ch.magp}) fill_slots(*this, base, 0, k + 1);
    fill_slots(*this, ch.sin, 0, ns);
    fill_slots(*this, ch.st, 0, tolvanek::layout::stream_slots);
    fill_slots(*this, ch.stn, 0, tolvanek::layout::stream_slots);
    fill_slots(*this, ch.spph, 0, ks + 1);
    fill_slots(*this, ch.soph, 0, ks + 1);
}

void TOLVANEK_Program::reset_channel(TolvanekChannel& ch) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::clears);
    clear_shift_buffers(ch);
    clear_studio_buffers(ch);
    fill_slots(*this, ch.xos, 0, 128);
    ch.thc = ch.tdc = ch.tpos = ch.odp = ch.dpos = 0;
    ch.tun_miss = ch.h_have = 0;
    jsfx::script::store_shared(ch.tun_f, 0);
    jsfx::script::store_shared(ch.tun_on, 0);
    fill_slots(*this, ch.tlp_state, 0, 4);
    fill_slots(*this, ch.trg, 0, tw);
    queue_channel_clears(ch);
}

void TOLVANEK_Program::clear_shift_buffers(TolvanekChannel& ch) {
    // The rings, accumulators and voice blocks are cleared over the following samples, before their
    // first use (spread_clears.cpp); the harmony crossover's states are read at once.
    fill_slots(*this, ch.xoh, 0, 20);
    ch.lcnt = 0;
    ch.lpos = 0;
    ch.oqi = m;  // no queue is read before the first frame fills one
}

void TOLVANEK_Program::clear_studio_buffers(TolvanekChannel& ch) {
    // The ring and the stream are cleared over the following samples (spread_clears.cpp); the first
    // Studio frame writes every phase before any is read.
    ch.scnt = ch.spos = ch.sframe = ch.sw_pos = ch.nfc = ch.fci0 = ch.sclr = ch.s_n = 0;
    drop_studio_stage(ch);
}

double TOLVANEK_Program::wrap_phase(double p) {
    return p - two_pi * std::floor((p + 3.141592653589793) / two_pi);
}
