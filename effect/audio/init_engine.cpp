// The init section's engine part: sizes for the sample rate, the memory layout, the scale table, the
// crossover and tuner filters, the FFT conventions, the windows, and both channels in their reset state.
//
// Invariants after a run: every buffer base is the constant of the layout (right channel = left +
// 1,048,576); no two buffers overlap and no FFT range crosses a 65,536-slot block at any rate (`mul` is
// at most 2). The section touches only its own slots; the preset part runs after it over other slots.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::store;

void TOLVANEK_Program::init_engine() {
    ext_noinit = 1;
    gfx_ext_retina = 1;
    set_buffer_bases();
    fill_scale_table();
    set_sizes();
    design_crossover(xfc);
    tolvanek::fill_slots(*this, xos, 0, 128);
    measure_fft_conventions();
    compute_windows();
    eng_now = -1;
    fade = 0;
    set_tuner_sizes();
    design_tuner_lowpass();
    init_channel(left, 0);
    init_channel(right, tolvanek::layout::right_channel_offset);
    channels_twin = true;
    on_g = 1;
    ps_stop_t = 0;
    sw_g = 1;
    sw_want = -1;
}

void TOLVANEK_Program::set_buffer_bases() {
    namespace l = tolvanek::layout;
    fb = l::fb;
    fs = l::fs;
    st = l::st;
    stn = l::stn;
    in = l::in;
    wa = l::wa;
    ws = l::ws;
    mag = l::mag;
    ph = l::ph;
    pph = l::pph;
    inst = l::inst;
    rot = l::rot;
    pkl = l::pkl;
    pks = l::pks;
    pkr = l::pkr;
    own = l::own;
    yr = l::yr;
    yi = l::yi;
    pp = l::pp;
    ppv = l::ppv;
    tgp = l::tgp;
    magp = l::magp;
    done = l::done;
    hv = l::hv;
    hk = l::hk;
    ola = l::ola;
    oq = l::oq;
    sin = l::sin;
    sw = l::sw;
    smag = l::smag;
    sph = l::sph;
    spph = l::spph;
    soph = l::soph;
    spk = l::spk;
    snew = l::snew;
    fci = l::fci;
    fcs = l::fcs;
    fch = l::fch;
    xob = l::xob;
    xos = l::xos;
    dry = l::dry;
    rot2 = l::rot2;
    ola2 = l::ola2;
    oq2 = l::oq2;
    octd = l::octd;
    tfb = l::tfb;
    trg = l::trg;
    tx = l::tx;
    tn = l::tn;
    tlp = l::tlp;
    tk = l::tk;
    harm = l::harm;
    hdelay = l::hdelay;
    scl = l::scl;
    xoh = l::xoh;
    cuts = l::cuts;
    hact = l::hact;
    hrt = l::hrt;
    hkp = l::hkp;
    dry_n = l::dry_slots;
}

void TOLVANEK_Program::fill_scale_table() {
    define_scale(0, 7, 0, 2, 4, 5, 7, 9, 11);  // Major
    define_scale(1, 7, 0, 2, 3, 5, 7, 8, 10);  // Minor
    define_scale(2, 7, 0, 2, 3, 5, 7, 8, 11);  // Harmonic minor
    define_scale(3, 7, 0, 2, 3, 5, 7, 9, 10);  // Dorian
    define_scale(4, 7, 0, 1, 3, 5, 7, 8, 10);  // Phrygian
    define_scale(5, 7, 0, 2, 4, 5, 7, 9, 10);  // Mixolydian
    define_scale(6, 5, 0, 3, 5, 7, 10, 0, 0);  // Minor pentatonic
    define_scale(7, 6, 0, 3, 5, 6, 7, 10, 0);  // Blues
}

double TOLVANEK_Program::define_scale(double row, double count, double d1, double d2, double d3, double d4,
                                      double d5, double d6, double d7) {
    const double base = scl + row * 8;
    mem(*this, base) = count;
    mem(*this, base + 1) = d1;
    mem(*this, base + 2) = d2;
    mem(*this, base + 3) = d3;
    mem(*this, base + 4) = d4;
    mem(*this, base + 5) = d5;
    mem(*this, base + 6) = d6;
    return mem(*this, base + 7) = d7;
}

void TOLVANEK_Program::set_sizes() {
    mul = srate > 64000 ? 2 : 1;
    n = 8192 * mul;
    m = 512 * mul;
    k = n / 2;
    ns = 4096 * mul;
    ha = 512 * mul;
    ks = ns / 2;
    ds = 64 * mul + std::floor(1.5 * ns);
    two_pi = 6.283185307179586;
    xfc = 3100;
}

void TOLVANEK_Program::measure_fft_conventions() {
    // Sign: four whole cycles of a sine must show a negative imaginary part at bin 4.
    tolvanek::fill_slots(*this, fb, 0, n);
    const int32_t frame = jsfx::script::loop_count(n);
    for (int32_t i = 0; i < frame; ++i) mem(*this, fb + i) = store(std::sin(i / n * 4 * two_pi));
    tolvanek::fft_real(*this, fb, n);
    tolvanek::fft_permute(*this, fb, n / 2);
    fsign = mem(*this, fb + 9) < 0 ? 1 : -1;

    // Scale: the gain of a full round trip, at both frame sizes.
    auto round_trip_gain = [this](double base, double size) {
        tolvanek::fill_slots(*this, base, 0, size);
        mem(*this, base) = 1;
        tolvanek::fft_real(*this, base, size);
        tolvanek::fft_permute(*this, base, size / 2);
        tolvanek::fft_ipermute(*this, base, size / 2);
        tolvanek::ifft_real(*this, base, size);
        return mem(*this, base);
    };
    isc = store(1 / round_trip_gain(fb, n));
    iscs = store(1 / round_trip_gain(fs, ns));
}

void TOLVANEK_Program::set_tuner_sizes() {
    tw = 1024;
    tfft = 2048;
    td = std::max(1.0, std::floor(srate / 11000));
    tfs = store(srate / td);
    tmax = std::min(std::ceil(tfs / 45), 510.0);
    tmin = std::max(std::floor(tfs / 1500), 2.0);
}
