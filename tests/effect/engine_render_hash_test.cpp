// Guards the engine's output bit for bit while its work is rearranged (shared frames for a mono source,
// clears spread over later samples): renders a guitar-like phrase through every engine with Tune, Oct
// and Oct with three harmony voices (Spread on), for a mono source, true stereo and a source that is
// mono except for a stretch in the middle, across a transport restart and an engine switch, and holds
// each render's hash against the one recorded before the rearrangement.
//
// The hashes belong to this toolchain's libm, the AVX2 FFT kernel and an optimised build; another
// kernel or an unoptimised build rounds differently, so the test skips there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosting/offline_host.h"
#include "platform/fft/fft.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr int32_t block = 64;

enum class Source { mono, stereo, mono_with_stereo_stretch };
enum class Config { tune, octave, octave_harmony };

double phrase_sample(double rate, size_t i, double detune, double start) {
    const int notes[] = {40, 45, 47, 52, 55, 57, 59, 64, 57, 52};
    const double t = static_cast<double>(i) / rate + start;
    const int which = static_cast<int>(t / 0.3) % 10;
    const double since = std::fmod(t, 0.3);
    const double f = 440 * std::pow(2.0, (notes[which] - 69) / 12.0) * detune;
    double v = 0;
    for (int h = 1; h <= 8; ++h) v += std::exp(-since * (2.0 + 0.8 * h)) / h * std::sin(2 * pi * f * h * since);
    return 0.25 * std::min(since / 0.002, 1.0) * v;
}

struct Render {
    double rate;
    double engine;
    Config config;
    Source source;
    uint64_t expected;
    std::unique_ptr<tolvanek::OfflineHost> host;
    uint64_t hash = 1469598103934665603ull;
    bool channels_equal = true;  // left and right outputs identical throughout

    void mix(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 8; ++b) {
            hash ^= (bits >> (8 * b)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
};

const char* const engine_names[] = {"LD", "LD0", "PG", "Studio"};
const char* const config_names[] = {"tune", "octave", "octave_harmony"};
const char* const source_names[] = {"mono", "stereo", "mono_with_stereo_stretch"};

void set_config(tolvanek::OfflineHost& h, double engine, Config c) {
    h.set_slider(5, engine);
    h.set_slider(1, -5);
    if (c != Config::tune) {
        h.set_slider(3, 1);
        h.set_slider(4, 50);
    }
    if (c == Config::octave_harmony) {
        h.set_slider(10, 1);
        h.set_slider(13, 4);
        h.set_slider(14, 7);
        h.set_slider(15, -5);
        h.set_slider(17, 1);
        h.set_slider(18, 60);
    }
}

// Every render in lockstep, block by block, so that the one pause of the transport restart serves all.
void run_all(std::vector<Render>& renders, double rate, double seconds) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    const size_t stop_at = static_cast<size_t>(1.0 * rate), play_at = static_cast<size_t>(1.3 * rate);
    const size_t switch_at = static_cast<size_t>(2.0 * rate);
    std::vector<double> l(block), r(block);
    for (Render& x : renders) x.host->host().set_transport(1, 4, 4, 120, 0, 0);
    for (size_t at = 0; at < frames; at += block) {
        if (at == stop_at / block * block)
            for (Render& x : renders) x.host->host().set_transport(0, 4, 4, 120, 0, 0);
        if (at == play_at / block * block) {
            std::this_thread::sleep_for(std::chrono::milliseconds(350));  // longer than the restart pause
            for (Render& x : renders) x.host->host().set_transport(1, 4, 4, 120, 0, 0);
        }
        for (Render& x : renders) {
            if (at == switch_at / block * block) x.host->set_slider(5, std::fmod(x.engine + 1, 4));
            for (int32_t i = 0; i < block; ++i) {
                const size_t s = at + static_cast<size_t>(i);
                const double t = static_cast<double>(s) / rate;
                l[i] = phrase_sample(rate, s, 1.0, 0);
                const bool stretch = x.source == Source::mono_with_stereo_stretch && t >= 0.5 && t < 0.9;
                r[i] = x.source == Source::stereo || stretch ? phrase_sample(rate, s, 1.0007, 0.05) : l[i];
            }
            x.host->process(l.data(), r.data(), l.data(), r.data(), block);
            for (int32_t i = 0; i < block; ++i) {
                x.mix(l[i]);
                x.mix(r[i]);
                if (std::memcmp(&l[i], &r[i], sizeof(double)) != 0) x.channels_equal = false;
            }
        }
    }
}

struct Expected {
    double engine;
    Config config;
    Source source;
    uint64_t hash;
};

// Recorded from the engine as it stood before its frames were shared between channels.
const Expected expected_48k[] = {
#include "engine_render_hashes_48k.inc"
};
const Expected expected_96k[] = {
#include "engine_render_hashes_96k.inc"
};

void check(const Expected* table, size_t count, double rate, double seconds) {
    if (std::strcmp(jsfx::platform::fft::kernel_name(), "avx2") != 0) GTEST_SKIP() << "hashes are the AVX2 kernel's";
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "hashes are the optimised build's (an unoptimised one contracts no multiply-adds)";
#endif
    std::vector<Render> renders;
    for (size_t i = 0; i < count; ++i) {
        Render x{rate, table[i].engine, table[i].config, table[i].source, table[i].hash, nullptr};
        x.host = std::make_unique<tolvanek::OfflineHost>(rate, block);
        set_config(*x.host, x.engine, x.config);
        renders.push_back(std::move(x));
    }
    run_all(renders, rate, seconds);
    for (const Render& x : renders) {
        const char* config = config_names[static_cast<int>(x.config)];
        const char* source = source_names[static_cast<int>(x.source)];
        EXPECT_EQ(x.hash, x.expected) << engine_names[static_cast<int>(x.engine)] << " " << config << " " << source
                                      << " at " << rate << " Hz";
        if (x.hash != x.expected)  // the row as the table holds it, for a deliberate change of output
            std::printf("    {%g, Config::%s, Source::%s, 0x%016" PRIx64 "ull},\n", x.engine, config, source, x.hash);
        // A mono source gives identical channels except where Spread weights the voices apart.
        if (x.source == Source::mono && x.config != Config::octave_harmony) {
            EXPECT_TRUE(x.channels_equal);
        }
    }
}

TEST(EngineRenderHash, EveryEngineAndSourceAt48k) {
    check(expected_48k, std::size(expected_48k), 48000, 3.2);
}

TEST(EngineRenderHash, FrameEnginesWithHarmonyAt96k) {
    check(expected_96k, std::size(expected_96k), 96000, 3.2);
}

}  // namespace
