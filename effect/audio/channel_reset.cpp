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
}

void TOLVANEK_Program::reset_channel(TolvanekChannel& ch) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::clears);
    clear_shift_buffers(ch);
    clear_studio_buffers(ch);
    fill_slots(*this, ch.dry, 0, dry_n);
    fill_slots(*this, ch.xos, 0, 128);
    ch.thc = ch.tdc = ch.tpos = ch.odp = ch.dpos = 0;
    ch.tun_miss = ch.h_have = 0;
    jsfx::script::store_shared(ch.tun_f, 0);
    jsfx::script::store_shared(ch.tun_on, 0);
    fill_slots(*this, ch.tlp_state, 0, 4);
    fill_slots(*this, ch.trg, 0, tw);
}

void TOLVANEK_Program::clear_shift_buffers(TolvanekChannel& ch) {
    fill_slots(*this, ch.in, 0, n);
    fill_slots(*this, ch.ola, 0, 2 * m);
    fill_slots(*this, ch.oq, 0, m);
    fill_slots(*this, ch.pph, 0, k + 1);
    fill_slots(*this, ch.rot, 0, k + 1);
    fill_slots(*this, ch.rot2, 0, k + 1);
    fill_slots(*this, ch.ola2, 0, 2 * m);
    fill_slots(*this, ch.oq2, 0, m);
    fill_slots(*this, ch.octd, 0, tolvanek::layout::align_slots);
    fill_slots(*this, ch.harm, 0, 3 * tolvanek::layout::harmony_voice_span);
    fill_slots(*this, ch.hdelay, 0, tolvanek::layout::align_slots);
    fill_slots(*this, ch.xoh, 0, 20);
    fill_slots(*this, ch.ppv, 0, k + 1);
    fill_slots(*this, ch.tgp, 0, k + 1);
    fill_slots(*this, ch.magp, 0, k + 1);
    ch.lcnt = 0;
    ch.lpos = 0;
    ch.oqi = m;  // no queue is read before the first frame fills one
}

void TOLVANEK_Program::clear_studio_buffers(TolvanekChannel& ch) {
    fill_slots(*this, ch.sin, 0, ns);
    fill_slots(*this, ch.st, 0, tolvanek::layout::stream_slots);
    fill_slots(*this, ch.stn, 0, tolvanek::layout::stream_slots);
    fill_slots(*this, ch.spph, 0, ks + 1);
    fill_slots(*this, ch.soph, 0, ks + 1);
    ch.scnt = ch.spos = ch.sframe = ch.sw_pos = ch.nfc = ch.fci0 = ch.sclr = ch.s_n = 0;
}

double TOLVANEK_Program::wrap_phase(double p) {
    return p - two_pi * std::floor((p + 3.141592653589793) / two_pi);
}
