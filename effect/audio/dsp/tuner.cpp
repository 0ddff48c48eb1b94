// Tuner detection: the normalised square difference of the channel's last 1024 decimated samples,
// computed through an FFT autocorrelation, its key maxima, a clarity test and parabolic refinement.
//
// Result: `.tun_f` (Hz) and `.tun_on`, read by the draw section on its own thread without a lock, so
// both are written whole (store_shared). A lock is dropped after nine detections in a row without a pitch.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/ring.h"
#include "effect/audio/slot_view.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::load_shared;
using jsfx::script::mem;
using jsfx::script::store;
using jsfx::script::store_shared;
using jsfx::script::truth;

namespace {
constexpr double max_key_maxima = 64;
}

void TOLVANEK_Program::tuner_detect(TolvanekChannel& ch) {
    const int32_t window = jsfx::script::loop_count(tw);
    const tolvanek::SlotView ring(*this, ch.trg, window), frame(*this, tx, window), work(*this, tfb, window);
    double mean = 0;
    for (int32_t i = 0; i < window; ++i) {
        const double v = ring[tolvanek::ring_wrap(ch.tpos + i, tw - 1)];
        frame[i] = v;
        mean += v;
    }
    mean = store(mean / tw);
    double energy = 0;
    for (int32_t i = 0; i < window; ++i) {
        const double v = store(frame[i] - mean);
        frame[i] = v;
        energy += v * v;
        work[i] = v;
    }
    energy = store(energy);
    tolvanek::fill_slots(*this, tfb + tw, 0, tfft - tw);
    if (energy / tw < 1e-7) return tuner_no_pitch(ch);

    // Autocorrelation: the inverse transform of the power spectrum (pair order is the transform's own).
    tolvanek::fft_real(*this, tfb, tfft);
    mem(*this, tfb) = store(mem(*this, tfb) * mem(*this, tfb));
    mem(*this, tfb + 1) = store(mem(*this, tfb + 1) * mem(*this, tfb + 1));
    const int32_t pairs = jsfx::script::loop_count(tfft / 2);
    const tolvanek::SlotView spectrum(*this, tfb, 2 * pairs);
    for (int32_t j = 1; j < pairs; ++j) {
        const double re = spectrum[2 * j];
        const double im = spectrum[2 * j + 1];
        spectrum[2 * j] = store(re * re + im * im);
        spectrum[2 * j + 1] = 0;
    }
    tolvanek::ifft_real(*this, tfb, tfft);
    const double sigma = energy / std::max(mem(*this, tfb), 1e-10);

    // Normalised square difference per lag.
    double m_sum = 2 * energy;
    mem(*this, tn) = 1;
    const int32_t lags = jsfx::script::loop_count(tmax);
    const tolvanek::SlotView normalized(*this, tn, lags + 1), correlation(*this, tfb, lags + 1);
    for (int32_t tau = 1; tau <= lags; ++tau) {
        const double early = frame[tau - 1];
        const double late = frame[tw - tau];
        m_sum -= early * early + late * late;
        normalized[tau] = m_sum > 1e-10 ? store(2 * sigma * correlation[tau] / m_sum) : 0;
    }

    double highest = 0;
    const double lag = tuner_pick_lag(highest);
    if (!(lag > 0 && highest > 0.8)) return tuner_no_pitch(ch);

    const double a_val = mem(*this, tn + lag - 1);
    const double b_val = mem(*this, tn + lag);
    const double c_val = mem(*this, tn + lag + 1);
    const double curve = a_val - 2 * b_val + c_val;
    const double delta =
        std::fabs(curve) > 1e-7 ? std::min(0.5, std::max(-0.5, 0.5 * (a_val - c_val) / curve)) : 0.0;
    const double f = tfs / (lag + delta);
    const double last = load_shared(ch.tun_f);
    const bool far = !truth(load_shared(ch.tun_on)) || !(std::fabs(1200 * std::log2(f / last)) < 40);
    store_shared(ch.tun_f, store(far ? f : last * std::exp(0.4 * std::log(f / last))));
    store_shared(ch.tun_on, 1);
    ch.tun_miss = 0;
}

// Key maxima of `tn` after the lobe around lag 0: the largest lag of each positive lobe from `tmin`
// on, at most 64; returns the lowest one within 0.9 of the highest (0 when none) and that highest.
double TOLVANEK_Program::tuner_pick_lag(double& highest) {
    double count = 0;
    double tau = 1;
    while (tau <= tmax && mem(*this, tn + tau) > 0) tau += 1;
    bool in_lobe = false;
    double lobe_max = 0;
    double lobe_lag = 0;
    auto record = [&] {
        if (lobe_lag >= tmin && count < max_key_maxima) {
            mem(*this, tk + count) = lobe_lag;
            count += 1;
            highest = std::max(highest, lobe_max);
        }
    };
    for (; tau <= tmax; tau += 1) {
        const double v = mem(*this, tn + tau);
        if (v > 0) {
            if (!in_lobe) {
                in_lobe = true;
                lobe_max = 0;
                lobe_lag = 0;
            }
            if (v > lobe_max) {
                lobe_max = v;
                lobe_lag = tau;
            }
        } else if (in_lobe) {
            in_lobe = false;
            record();
        }
    }
    if (in_lobe && lobe_lag < tmax) record();

    const double threshold = 0.9 * highest;
    for (double i = 0; i < count; i += 1) {
        const double lag = mem(*this, tk + i);
        if (mem(*this, tn + lag) >= threshold) return lag;
    }
    return 0;
}

void TOLVANEK_Program::tuner_no_pitch(TolvanekChannel& ch) {
    ch.tun_miss += 1;
    if (ch.tun_miss > 8) store_shared(ch.tun_on, 0);
}
