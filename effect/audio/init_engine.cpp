// The init section's engine part: sizes for the sample rate, the memory layout, the scale table, the
// crossover and tuner filters, the FFT conventions, the windows, and both channels in their reset state.
//
// Invariants after a run: every buffer base is the constant of the layout (right channel = left +
// 1,048,576); no two buffers overlap and no FFT range crosses a 65,536-slot block at any rate (`mul` is
// at most 2). The section touches only its own slots; the preset part runs after it over other slots.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::store;

namespace {
constexpr double right_channel_offset = 1048576;
}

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
    init_channel(right, right_channel_offset);
    channels_twin = true;
    on_g = 1;
    ps_stop_t = 0;
    sw_g = 1;
    sw_want = -1;
}

void TOLVANEK_Program::set_buffer_bases() {
    fb = 65536;
    fs = 131072;
    st = 196608;
    stn = 262144;
    in = 327680;
    wa = 344064;
    ws = 360448;
    mag = 376832;
    ph = 385032;
    pph = 393232;
    inst = 401432;
    rot = 409632;
    pkl = 417832;
    pks = 426032;
    pkr = 434232;
    own = 442432;
    yr = 450632;
    yi = 458832;
    pp = 467032;
    ppv = 475232;
    tgp = 483432;
    magp = 491632;
    done = 499832;
    hv = 508032;
    hk = 524432;
    ola = 540832;
    oq = 544928;
    sin = 546976;
    sw = 555168;
    smag = 563360;
    sph = 567460;
    spph = 571560;
    soph = 575660;
    spk = 579760;
    snew = 583860;
    fci = 587960;
    fcs = 588216;
    fch = 588472;
    xob = 588728;
    xos = 588792;
    dry = 588920;
    rot2 = 605304;
    ola2 = 613504;
    oq2 = 617600;
    octd = 619648;
    tfb = 655360;
    trg = 720896;
    tx = 721920;
    tn = 722944;
    tlp = 723968;
    tk = 723984;
    harm = 2000000;
    hdelay = 2065600;
    scl = 2100000;
    xoh = 2100100;
    cuts = 2100200;
    hact = 2100300;
    hrt = 2100310;
    hkp = 2100320;
    dry_n = 16384;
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
