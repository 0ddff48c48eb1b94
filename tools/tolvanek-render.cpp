// tolvanek-render: renders an audio file through TOLVANEK offline.
//
//   tolvanek-render [--preset NAME] [--set SLIDER=VALUE[@SAMPLE]]... [--block N]
//                   [--direct | --bundle PATH] [--load-state FILE] [--save-state FILE] IN.wav OUT.wav
//   tolvanek-render --list-presets
//   tolvanek-render --info [BUNDLE]
//
// --preset loads a factory preset by its name (any case) before the first block; --set settings apply
// after it. --load-state hands the plug-in a state chunk saved by a host (or by --save-state) before
// the first block, ahead of --preset and --set; --save-state writes the plug-in's chunk after the last
// block. Both need the bundle.
// Reads any file the platform's audio decoder reads (mono is fed to both channels, channels past the
// second are dropped). By default it loads TOLVANEK.vst3 (beside this build's tools, or --bundle) as a
// host does and drives it through IAudioProcessor: the preset's slider values and each --set reach the
// plug-in as parameter points at their sample (0 without @SAMPLE). --direct drives the program block by
// block as the plug-in shell does, without the bundle (it takes no change at a later sample). --info
// prints what a host reads from the bundle. It writes a
// stereo 32-bit float WAV at the input's rate (by temporary file and rename; to a character device such
// as /dev/null directly; a FIFO or folder is refused). An input that ends before its header says is
// refused. Standard error shows a progress bar (on a terminal) for inputs longer than a few seconds;
// standard output ends with
// "latency=<samples> cpu_per_audio_second=<seconds>". Exit status: 0 done, 1 file error, 2 usage error.
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosting/offline_host.h"
#include "hosting/render_settings.h"
#include "effect/presets/factory_catalogue.h"
#include "platform/atomic_file.h"
#include "platform/audio_decoder.h"
#include "platform/files.h"
#include "tools/bundle_renderer.h"

namespace {

constexpr int64_t chunk_frames = 4096;
constexpr double progress_min_seconds = 5.0;
constexpr int32_t max_channels = 64;
constexpr uint64_t max_samples = uint64_t{1} << 27;  // 512 MiB of decoded floats held as doubles: 1 GiB

void usage() {
    std::fprintf(stderr,
                 "usage: tolvanek-render [--preset NAME] [--set SLIDER=VALUE[@SAMPLE]]... [--block N]\n"
                 "                       [--direct | --bundle PATH] [--load-state FILE] [--save-state FILE]\n"
                 "                       IN.wav OUT.wav\n"
                 "       tolvanek-render --list-presets\n"
                 "       tolvanek-render --info [BUNDLE]\n"
                 "  --preset NAME: a factory preset by its name (\"Bass\", \"twin lead e minor\")\n"
                 "  SLIDER: a slider number or its name (\"pitch\", \"engine\", \"low cut\")\n"
                 "  VALUE:  a number or an option name (\"Studio\", \"Oct\")\n"
                 "  SAMPLE: the file sample at which the change reaches the plug-in (default 0)\n"
                 "  --block N: largest block in samples (1..65536, default 1024)\n"
                 "  --direct: run the program without the bundle; --info: print what a host reads\n"
                 "  --load-state FILE / --save-state FILE: the plug-in's state chunk before / after rendering\n");
}

struct Options {
    std::vector<tolvanek::TimedSetting> settings;
    bool direct = false;
    bool info = false;
    std::string bundle = tolvanek::default_bundle_path();
    std::string preset;
    bool list_presets = false;
    std::string load_state, save_state;
    int32_t block = 1024;
    std::string in_path, out_path;
};

bool parse_options(int argc, char** argv, Options& o) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--direct") {
            o.direct = true;
            continue;
        }
        if (arg == "--info") {
            o.info = true;
            if (i + 1 < argc) o.bundle = argv[++i];
            continue;
        }
        if ((arg == "--set" || arg == "--block" || arg == "--preset" || arg == "--bundle" || arg == "--load-state" ||
             arg == "--save-state") &&
            i + 1 >= argc) {
            std::fprintf(stderr, "tolvanek-render: %s needs a value\n", arg.c_str());
            return false;
        }
        if (arg == "--set") {
            std::string text = argv[++i], error;
            int64_t sample = 0;
            const std::size_t at = text.rfind('@');
            if (at != std::string::npos) {
                const std::optional<int64_t> n = tolvanek::parse_sample_number(text.substr(at + 1));
                if (!n) {
                    std::fprintf(stderr, "tolvanek-render: \"%s\": @ wants a sample number from 0 to %lld\n", argv[i],
                                 static_cast<long long>(INT64_MAX));
                    return false;
                }
                sample = *n;
                text.resize(at);
            }
            const auto setting = tolvanek::parse_slider_setting(*TOLVANEK_Program::get_descriptor(), text, error);
            if (!setting) {
                std::fprintf(stderr, "tolvanek-render: %s\n", error.c_str());
                return false;
            }
            o.settings.push_back(tolvanek::TimedSetting{setting->number, setting->value, sample});
        } else if (arg == "--bundle") {
            o.bundle = argv[++i];
        } else if (arg == "--load-state") {
            o.load_state = argv[++i];
        } else if (arg == "--save-state") {
            o.save_state = argv[++i];
        } else if (arg == "--preset") {
            o.preset = argv[++i];
        } else if (arg == "--list-presets") {
            o.list_presets = true;
        } else if (arg == "--block") {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 65536) {
                std::fprintf(stderr, "tolvanek-render: --block wants 1..65536, got \"%s\"\n", argv[i]);
                return false;
            }
            o.block = static_cast<int32_t>(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tolvanek-render: unknown option \"%s\"\n", arg.c_str());
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (o.list_presets || o.info) return files.empty();
    if (files.size() != 2) return false;
    if (o.direct && (!o.load_state.empty() || !o.save_state.empty())) {
        std::fprintf(stderr, "tolvanek-render: --load-state and --save-state need the bundle, not --direct\n");
        return false;
    }
    if (o.direct) {
        for (const tolvanek::TimedSetting& s : o.settings) {
            if (s.sample != 0) {
                std::fprintf(stderr, "tolvanek-render: --direct takes no change at a later sample\n");
                return false;
            }
        }
    }
    o.in_path = files[0];
    o.out_path = files[1];
    return true;
}

// A stereo 32-bit float WAV: RIFF header, "fmt " (IEEE float, 18 bytes), "fact", "data".
std::vector<unsigned char> float_wav(int32_t sample_rate, const std::vector<float>& interleaved) {
    std::vector<unsigned char> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint16_t channels = 2;
    const uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    tag("RIFF");
    u32(4 + (8 + 18) + (8 + 4) + (8 + data_bytes));
    tag("WAVE");
    tag("fmt ");
    u32(18);
    u16(3);  // IEEE float
    u16(channels);
    u32(static_cast<uint32_t>(sample_rate));
    u32(static_cast<uint32_t>(sample_rate) * channels * 4);
    u16(channels * 4);
    u16(32);
    u16(0);
    tag("fact");
    u32(4);
    u32(static_cast<uint32_t>(interleaved.size() / channels));
    tag("data");
    u32(data_bytes);
    const size_t header = out.size();
    out.resize(header + data_bytes);
    std::memcpy(out.data() + header, interleaved.data(), data_bytes);  // x86-64: floats are little-endian
    return out;
}

// The program's outputs are finite; a float cannot hold every finite double, so clamp first.
float to_float(double v) {
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Writes a result: a regular file (or a new one) by temporary file and rename, a character device
// (/dev/null) directly; anything else (a FIFO, a folder) is refused, never replaced. False after
// saying why.
bool write_output(const std::string& path, const void* data, std::size_t size) {
    using jsfx::platform::EntryKind;
    const EntryKind kind = jsfx::platform::entry_kind(path);
    bool written = false;
    if (kind == EntryKind::character_device) {
        written = jsfx::platform::write_to_character_device(path, data, size);
    } else if (kind == EntryKind::missing || kind == EntryKind::regular) {
        written = jsfx::platform::write_file_atomically(path, data, size);
    } else {
        std::fprintf(stderr, "tolvanek-render: %s is neither a regular file nor a character device; not written\n",
                     path.c_str());
        return false;
    }
    if (!written) std::fprintf(stderr, "tolvanek-render: cannot write %s\n", path.c_str());
    return written;
}

// The whole of a file of at most max_state_file bytes (a state chunk).
bool read_small_file(const std::string& path, std::string& bytes) {
    constexpr std::size_t max_state_file = 80u * 1024u * 1024u;
    const jsfx::platform::ReadFile file = jsfx::platform::open_regular_file(path);
    std::FILE* f = file.get();
    if (!f) return false;
    bytes.clear();
    char piece[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(piece, 1, sizeof piece, f);
        if (n == 0) break;
        if (bytes.size() + n > max_state_file) {
            ok = false;
            break;
        }
        bytes.append(piece, n);
    }
    return ok && !std::ferror(f);
}

void show_progress(int64_t done, int64_t total, int& shown) {
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    if (percent == shown) return;
    shown = percent;
    char bar[41];
    const int filled = percent * 40 / 100;
    for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    if (percent == 100) std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        usage();
        return 2;
    }
    if (options.info) return tolvanek::print_bundle_info(options.bundle);
    int preset_row = -1;
    std::vector<tolvanek::TimedSetting> preset_settings;  // the preset as parameter points for the bundle
    if (options.list_presets || !options.preset.empty()) {
        tolvanek::OfflineHost catalogue(48000);
        if (options.list_presets) {
            std::fputs(tolvanek::factory_preset_list(catalogue.program()).c_str(), stdout);
            return 0;
        }
        preset_row = tolvanek::find_factory_preset(catalogue.program(), options.preset);
        if (preset_row < 0) {
            std::fprintf(stderr, "tolvanek-render: no factory preset \"%s\" (see --list-presets)\n",
                         options.preset.c_str());
            return 2;
        }
        catalogue.program().load_factory_preset(preset_row);
        const jsfx::ProgramDescriptor& d = *TOLVANEK_Program::get_descriptor();
        for (int32_t i = 0; i < d.slider_count; ++i)
            preset_settings.push_back({d.sliders[i].number, catalogue.program().slider_var(d.sliders[i].number), 0});
    }

    jsfx::platform::DecodedAudio in;
    switch (jsfx::platform::decode_audio_file(options.in_path, max_channels, max_samples, in)) {
        case jsfx::platform::DecodeResult::decoded:
            break;
        case jsfx::platform::DecodeResult::ends_early:
            std::fprintf(stderr, "tolvanek-render: %s ends before its header says (a truncated file)\n",
                         options.in_path.c_str());
            return 1;
        case jsfx::platform::DecodeResult::refused:
            std::fprintf(stderr, "tolvanek-render: cannot read %s as audio (at most %d channels, %llu samples)\n",
                         options.in_path.c_str(), max_channels, static_cast<unsigned long long>(max_samples));
            return 1;
    }

    std::unique_ptr<tolvanek::OfflineHost> direct;
    std::unique_ptr<tolvanek::BundleRenderer> bundle;
    if (options.direct) {
        direct = std::make_unique<tolvanek::OfflineHost>(in.sample_rate, options.block);
        if (preset_row >= 0) direct->program().load_factory_preset(preset_row);
        for (const tolvanek::TimedSetting& s : options.settings) direct->set_slider(s.number, s.value);
    } else {
        std::string error;
        bundle = tolvanek::BundleRenderer::open(options.bundle, in.sample_rate, options.block,
                                                *TOLVANEK_Program::get_descriptor(), error);
        if (!bundle) {
            std::fprintf(stderr, "tolvanek-render: %s\n", error.c_str());
            return 1;
        }
        if (!options.load_state.empty()) {
            std::string chunk;
            if (!read_small_file(options.load_state, chunk)) {
                std::fprintf(stderr, "tolvanek-render: cannot read %s\n", options.load_state.c_str());
                return 1;
            }
            if (!bundle->load_state(chunk)) {
                std::fprintf(stderr, "tolvanek-render: the plug-in refused the state in %s\n", options.load_state.c_str());
                return 1;
            }
        }
        preset_settings.insert(preset_settings.end(), options.settings.begin(), options.settings.end());
        bundle->schedule(preset_settings);
    }

    const int64_t channels = in.channels;
    const int64_t frames = static_cast<int64_t>(in.samples.size()) / channels;
    const bool show_bar = frames > progress_min_seconds * in.sample_rate && isatty(STDERR_FILENO);  // not into logs
    std::vector<double> left(chunk_frames), right(chunk_frames);
    std::vector<float> out(static_cast<size_t>(frames * 2));
    int shown = -1;
    double cpu_seconds = 0;
    for (int64_t start = 0; start < frames; start += chunk_frames) {
        const int64_t count = std::min<int64_t>(chunk_frames, frames - start);
        for (int64_t i = 0; i < count; ++i) {
            const double* frame = &in.samples[static_cast<size_t>((start + i) * channels)];
            left[i] = frame[0];
            right[i] = channels > 1 ? frame[1] : frame[0];
        }
        const std::clock_t begun = std::clock();
        if (direct)
            direct->process(left.data(), right.data(), left.data(), right.data(), count);
        else
            bundle->process(left.data(), right.data(), count);
        cpu_seconds += static_cast<double>(std::clock() - begun) / CLOCKS_PER_SEC;
        for (int64_t i = 0; i < count; ++i) {
            out[static_cast<size_t>(2 * (start + i))] = to_float(left[i]);
            out[static_cast<size_t>(2 * (start + i) + 1)] = to_float(right[i]);
        }
        if (show_bar) show_progress(start + count, frames, shown);
    }

    const std::vector<unsigned char> wav = float_wav(in.sample_rate, out);
    if (!write_output(options.out_path, wav.data(), wav.size())) return 1;
    if (bundle && !options.save_state.empty()) {
        std::string chunk;
        if (!bundle->save_state(chunk)) {
            std::fprintf(stderr, "tolvanek-render: the plug-in gave no state for %s\n", options.save_state.c_str());
            return 1;
        }
        if (!write_output(options.save_state, chunk.data(), chunk.size())) return 1;
    }
    const double audio_seconds = static_cast<double>(frames) / in.sample_rate;
    const double latency = direct ? direct->program().pdc_delay : static_cast<double>(bundle->latency());
    std::printf("latency=%.0f cpu_per_audio_second=%.4f\n", latency,
                audio_seconds > 0 ? cpu_seconds / audio_seconds : 0.0);
    return 0;
}
