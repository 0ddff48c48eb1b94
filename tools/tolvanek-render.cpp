// tolvanek-render: renders an audio file through TOLVANEK offline.
//
//   tolvanek-render [--preset NAME] [--set SLIDER=VALUE[@SAMPLE]]... [--block N] [--direct | --bundle PATH]
//                   IN.wav OUT.wav
//   tolvanek-render --list-presets
//   tolvanek-render --info [BUNDLE]
//
// --preset loads a factory preset by its name (any case) before the first block; --set settings apply
// after it.
// Reads any file libsndfile reads (mono is fed to both channels, channels past the second are
// dropped). By default it loads TOLVANEK.vst3 (beside this build's tools, or --bundle) as a host does
// and drives it through IAudioProcessor, each --set reaching the plug-in as a parameter point at its
// sample (0 without @SAMPLE); --direct runs TOLVANEK_Program block by block as the plug-in shell does,
// without the bundle (settings at a later sample are refused there). It writes a stereo 32-bit
// float WAV at the input's rate (by temporary file and rename). Standard error shows a progress bar for
// inputs longer than a few seconds; standard output ends with
// "latency=<samples> cpu_per_audio_second=<seconds>". Exit status: 0 done, 1 file error, 2 usage error.
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "effect/audio/offline_host.h"
#include "effect/audio/render_settings.h"
#include "effect/presets/factory_catalogue.h"
#include "tools/bundle_renderer.h"
#include "platform/atomic_file.h"

namespace {

constexpr sf_count_t chunk_frames = 4096;
constexpr double progress_min_seconds = 5.0;

void usage() {
    std::fprintf(stderr,
                 "usage: tolvanek-render [--preset NAME] [--set SLIDER=VALUE[@SAMPLE]]... [--block N]\n"
                 "                       [--direct | --bundle PATH] IN.wav OUT.wav\n"
                 "       tolvanek-render --list-presets\n"
                 "       tolvanek-render --info [BUNDLE]\n"
                 "  --preset NAME: a factory preset by its name (\"Bass\", \"twin lead e minor\")\n"
                 "  SLIDER: a slider number or its name (\"pitch\", \"engine\", \"low cut\")\n"
                 "  VALUE:  a number or an option name (\"Studio\", \"Oct\")\n"
                 "  SAMPLE: the file sample at which the change reaches the plug-in (default 0)\n"
                 "  --block N: largest block in samples (1..65536, default 1024)\n"
                 "  --direct: run the program without the bundle; --info: print what a host reads\n");
}

struct Options {
    std::vector<tolvanek::TimedSetting> settings;
    std::string preset;
    bool list_presets = false;
    bool direct = false;
    bool info = false;
    std::string bundle = tolvanek::default_bundle_path();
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
        if ((arg == "--set" || arg == "--block" || arg == "--bundle" || arg == "--preset") && i + 1 >= argc) {
            std::fprintf(stderr, "tolvanek-render: %s needs a value\n", arg.c_str());
            return false;
        }
        if (arg == "--set") {
            std::string text = argv[++i], error;
            int64_t sample = 0;
            const std::size_t at = text.rfind('@');
            if (at != std::string::npos) {
                char* end = nullptr;
                const long long n = std::strtoll(text.c_str() + at + 1, &end, 10);
                if (at + 1 == text.size() || *end != '\0' || n < 0) {
                    std::fprintf(stderr, "tolvanek-render: \"%s\": @ wants a sample number of 0 or more\n", argv[i]);
                    return false;
                }
                sample = n;
                text.resize(at);
            }
            const auto setting = tolvanek::parse_slider_setting(*TOLVANEK_Program::get_descriptor(), text, error);
            if (!setting) {
                std::fprintf(stderr, "tolvanek-render: %s\n", error.c_str());
                return false;
            }
            o.settings.push_back(tolvanek::TimedSetting{setting->number, setting->value, sample});
        } else if (arg == "--preset") {
            o.preset = argv[++i];
        } else if (arg == "--list-presets") {
            o.list_presets = true;
        } else if (arg == "--bundle") {
            o.bundle = argv[++i];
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

// libsndfile writes the output into memory; the finished file goes to disk in one atomic write.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
};

sf_count_t mem_length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? mem_length(user) : 0;
    if (base + offset < 0) return -1;
    f.position = base + offset;
    return f.position;
}
sf_count_t mem_read(void* out, sf_count_t count, void* user) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const sf_count_t available = std::max<sf_count_t>(0, mem_length(user) - f.position);
    const sf_count_t n = std::min(count, available);
    if (n > 0) std::memcpy(out, f.bytes.data() + f.position, static_cast<size_t>(n));
    f.position += n;
    return n;
}
sf_count_t mem_write(const void* in, sf_count_t count, void* user) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const size_t end = static_cast<size_t>(f.position + count);
    if (end > f.bytes.size()) f.bytes.resize(end);
    std::memcpy(f.bytes.data() + f.position, in, static_cast<size_t>(count));
    f.position += count;
    return count;
}
sf_count_t mem_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

void show_progress(sf_count_t done, sf_count_t total, int& shown) {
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
    std::vector<tolvanek::TimedSetting> preset_settings;  // the preset's sliders, for the bundle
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

    SF_INFO in_info{};
    SNDFILE* in = sf_open(options.in_path.c_str(), SFM_READ, &in_info);
    if (!in) {
        std::fprintf(stderr, "tolvanek-render: cannot read %s: %s\n", options.in_path.c_str(), sf_strerror(nullptr));
        return 1;
    }
    if (in_info.samplerate <= 0 || in_info.channels <= 0) {
        std::fprintf(stderr, "tolvanek-render: %s has no usable audio\n", options.in_path.c_str());
        sf_close(in);
        return 1;
    }

    MemoryFile out_file;
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    SF_INFO out_info{};
    out_info.samplerate = in_info.samplerate;
    out_info.channels = 2;
    out_info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &out_info, &out_file);
    if (!out) {
        std::fprintf(stderr, "tolvanek-render: cannot encode the output: %s\n", sf_strerror(nullptr));
        sf_close(in);
        return 1;
    }

    std::unique_ptr<tolvanek::OfflineHost> direct;
    std::unique_ptr<tolvanek::BundleRenderer> bundle;
    if (options.direct) {
        direct = std::make_unique<tolvanek::OfflineHost>(in_info.samplerate, options.block);
        if (preset_row >= 0) direct->program().load_factory_preset(preset_row);
        for (const tolvanek::TimedSetting& s : options.settings) direct->set_slider(s.number, s.value);
    } else {
        std::string error;
        bundle = tolvanek::BundleRenderer::open(options.bundle, in_info.samplerate, options.block,
                                                *TOLVANEK_Program::get_descriptor(), error);
        if (!bundle) {
            std::fprintf(stderr, "tolvanek-render: %s\n", error.c_str());
            sf_close(in);
            sf_close(out);
            return 1;
        }
        // The preset's sliders first; a --set at the same sample follows them and wins.
        preset_settings.insert(preset_settings.end(), options.settings.begin(), options.settings.end());
        bundle->schedule(preset_settings);
    }

    const int channels = in_info.channels;
    const bool show_bar = in_info.frames > progress_min_seconds * in_info.samplerate;
    std::vector<double> interleaved(static_cast<size_t>(chunk_frames * channels));
    std::vector<double> left(chunk_frames), right(chunk_frames), stereo(static_cast<size_t>(chunk_frames * 2));
    sf_count_t done = 0;
    int shown = -1;
    double cpu_seconds = 0;
    for (;;) {
        const sf_count_t got = sf_readf_double(in, interleaved.data(), chunk_frames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            left[i] = interleaved[i * channels];
            right[i] = channels > 1 ? interleaved[i * channels + 1] : left[i];
        }
        const std::clock_t start = std::clock();
        if (direct)
            direct->process(left.data(), right.data(), left.data(), right.data(), got);
        else
            bundle->process(left.data(), right.data(), got);
        cpu_seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        for (sf_count_t i = 0; i < got; ++i) {
            stereo[2 * i] = left[i];
            stereo[2 * i + 1] = right[i];
        }
        if (sf_writef_double(out, stereo.data(), got) != got) {
            std::fprintf(stderr, "tolvanek-render: cannot encode the output: %s\n", sf_strerror(out));
            sf_close(in);
            sf_close(out);
            return 1;
        }
        done += got;
        if (show_bar) show_progress(done, in_info.frames, shown);
    }
    if (show_bar && shown != 100) show_progress(in_info.frames, in_info.frames, shown);
    sf_close(in);
    sf_close(out);

    if (!jsfx::platform::write_file_atomically(options.out_path, out_file.bytes.data(), out_file.bytes.size())) {
        std::fprintf(stderr, "tolvanek-render: cannot write %s\n", options.out_path.c_str());
        return 1;
    }
    const double audio_seconds = static_cast<double>(done) / in_info.samplerate;
    const double latency = direct ? direct->program().pdc_delay : static_cast<double>(bundle->latency());
    std::printf("latency=%.0f cpu_per_audio_second=%.4f\n", latency,
                audio_seconds > 0 ? cpu_seconds / audio_seconds : 0.0);
    return 0;
}
