// Ten minutes of a repeating guitar-like phrase through every engine at -15 and +15 semitones: the
// output must stay finite, its level per phrase cycle must not drift, and the Studio engine's frame
// records and its stream must stay within their rings. Runs the eight cases on their own
// threads; exits non-zero when a case fails.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "hosting/offline_host.h"

namespace {

// Each case is one Result: main fills in its inputs, a thread running soak feeds its own host from
// phrase_sample and writes the measurements back, and main judges them once every thread is
// joined. The input is periodic, so a change in output energy between cycles comes from the
// processing, not from the source. Peaks are kept over the whole run, so a brief excess still
// shows at the end.
constexpr double rate = 48000;
constexpr int32_t block = 512;
constexpr double minutes = 10;
constexpr double cycle_seconds = 6.4;  // the phrase repeats after 16 notes of 0.4 s
constexpr double pi = 3.141592653589793;

// Computes a sample from its index alone, with no state kept between calls. Note numbers count
// semitones from 69 at 440 Hz, so 40 gives about 82.4 Hz. The min with 15 guards the table should
// the division round up to 16 at the very end of a cycle.
double phrase_sample(size_t i) {
    const int notes[] = {40, 43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 57, 52, 47, 45, 43};
    const double t = std::fmod(static_cast<double>(i) / rate, cycle_seconds);
    const int which = std::min(15, static_cast<int>(t / 0.4));
    const double since = t - 0.4 * which;
    const double f = 440 * std::pow(2.0, (notes[which] - 69) / 12.0);
    double v = 0;
    for (int h = 1; h <= 6; ++h)
        v += std::exp(-since * (2.0 + 0.8 * h)) / h * std::sin(2 * pi * f * h * since);
    // Ramps each note in over 2 ms, 96 samples at 48 kHz, so that it starts from zero.
    return 0.25 * std::min(since / 0.002, 1.0) * v;
}

struct Result {
    double engine = 0, semitones = 0;
    bool finite = true, rings = true;
    double level_low_db = 0, level_high_db = 0;  // cycle levels against the second cycle's
    double most_records = 0, most_stream = 0;
};

void soak(Result& r) {
    tolvanek::OfflineHost host(rate, block);
    host.set_slider(5, r.engine);
    host.set_slider(1, r.semitones);
    TOLVANEK_Program& p = host.program();
    const size_t frames = static_cast<size_t>(minutes * 60 * rate);
    const size_t cycle = static_cast<size_t>(cycle_seconds * rate);
    std::vector<double> l(block), rr(block);
    std::vector<double> cycle_energy;
    double energy = 0;
    for (size_t at = 0; at + block <= frames; at += block) {
        for (int32_t i = 0; i < block; ++i)
            l[static_cast<size_t>(i)] = rr[static_cast<size_t>(i)] =
                phrase_sample(at + static_cast<size_t>(i));
        // Input and output share the buffers, so from here on l and rr hold the output; the loop
        // above refills them for every block.
        host.process(l.data(), rr.data(), l.data(), rr.data(), block);
        for (int32_t i = 0; i < block; ++i) {
            const double v = l[static_cast<size_t>(i)];
            if (!std::isfinite(v) || !std::isfinite(rr[static_cast<size_t>(i)])) r.finite = false;
            energy += v * v;
            // A cycle is 307200 samples, exactly 600 blocks. The run's 28800000 samples hold 93
            // full cycles, and the unfinished one at the end is never pushed. Only the left
            // channel's energy is measured.
            if ((at + static_cast<size_t>(i) + 1) % cycle == 0) {
                cycle_energy.push_back(energy);
                energy = 0;
            }
        }
        for (const TolvanekChannel* ch : {&p.left, &p.right}) {
            r.most_records = std::max(r.most_records, ch->nfc - ch->fci0);
            r.most_stream = std::max(r.most_stream, ch->sw_pos + p.ns - ch->sclr);
        }
    }
    r.rings = r.most_records < 256 && r.most_stream <= 65536;
    if (cycle_energy.size() > 2) {
        // The first cycle starts from silence, so the second serves as reference and the first is
        // left out.
        const double reference = cycle_energy[1];
        double low = reference, high = reference;
        for (size_t c = 1; c < cycle_energy.size(); ++c) {
            low = std::min(low, cycle_energy[c]);
            high = std::max(high, cycle_energy[c]);
        }
        // Energies take 10 log10, so 0.1 dB is a change of about 2.3 %. A silent output gives 0 /
        // 0, a NaN, which fails main's comparison.
        r.level_low_db = 10 * std::log10(low / reference);
        r.level_high_db = 10 * std::log10(high / reference);
    }
}

}  // namespace

int main() {
    std::vector<Result> results;
    for (double engine : {0.0, 1.0, 2.0, 3.0})
        for (double semitones : {-15.0, 15.0}) {
            Result r;
            r.engine = engine;
            r.semitones = semitones;
            results.push_back(r);
        }
    std::vector<std::thread> threads;
    // The threads hold references into results, so the vector must be complete before the first
    // one starts and must not grow until all are joined.
    for (Result& r : results) threads.emplace_back(soak, std::ref(r));
    for (std::thread& t : threads) t.join();

    const char* names[] = {"LD", "LD0", "PG", "Studio"};
    bool ok = true;
    std::printf("Soak: %g minutes per case at 48 kHz\n", minutes);
    std::printf("| engine | semitones | finite | rings | cycle level min / max (dB) | records | stream |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        const bool level = std::fabs(r.level_low_db) < 0.1 && std::fabs(r.level_high_db) < 0.1;
        ok = ok && r.finite && r.rings && level;
        std::printf("| %s | %+g | %s | %s | %.4f / %.4f | %g | %g |\n", names[static_cast<int>(r.engine)],
                    r.semitones, r.finite ? "yes" : "NO", r.rings ? "yes" : "NO", r.level_low_db,
                    r.level_high_db, r.most_records, r.most_stream);
    }
    std::printf("%s\n", ok ? "soak passed" : "SOAK FAILED");
    return ok ? 0 : 1;
}
