#include "platform/audio_decoder.h"

#include <dlfcn.h>
#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace jsfx::platform {

namespace {

// libsndfile is opened on first use rather than linked, so the plug-in loads on a system without it
// (the fallback then refuses every file). Only the header's types are taken at build time.
struct SndFileApi {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_readf_float) readf_float = nullptr;
    decltype(&sf_close) close = nullptr;
    bool loaded() const { return open && readf_float && close; }
};

const SndFileApi& sndfile() {
    static const SndFileApi api = [] {
        SndFileApi a;
        void* library = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return a;
        a.open = reinterpret_cast<decltype(&sf_open)>(dlsym(library, "sf_open"));
        a.readf_float = reinterpret_cast<decltype(&sf_readf_float)>(dlsym(library, "sf_readf_float"));
        a.close = reinterpret_cast<decltype(&sf_close)>(dlsym(library, "sf_close"));
        return a;  // the library stays loaded for the life of the process
    }();
    return api;
}

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sndfile().close(f); }
};

constexpr sf_count_t frames_per_read = 4096;

bool decode(const std::string& path, int32_t max_channels, uint64_t max_samples, DecodedAudio& out) {
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
    const SndFileApi& api = sndfile();
    if (!api.loaded()) return false;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(api.open(path.c_str(), SFM_READ, &info));
    if (!file) return false;
    if (info.channels < 1 || info.channels > max_channels || info.samplerate < 1) return false;
    const auto channels = static_cast<uint64_t>(info.channels);
    if (info.frames > 0 && static_cast<uint64_t>(info.frames) > max_samples / channels) return false;
    if (info.frames > 0) out.samples.reserve(static_cast<std::size_t>(info.frames) * channels);

    std::vector<float> buffer(static_cast<std::size_t>(frames_per_read) * channels);
    for (;;) {
        const sf_count_t got = api.readf_float(file.get(), buffer.data(), frames_per_read);
        if (got <= 0) break;
        const uint64_t values = static_cast<uint64_t>(got) * channels;
        if (values > max_samples - out.samples.size()) return false;  // longer than announced and the cap
        out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(values));
    }
    if (out.samples.empty()) return false;
    out.channels = info.channels;
    out.sample_rate = info.samplerate;
    return true;
}

}  // namespace

bool decode_audio_file(const std::string& path, int32_t max_channels, uint64_t max_samples, DecodedAudio& out) {
    out = DecodedAudio();
    bool ok = false;
    try {
        ok = decode(path, max_channels, max_samples, out);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) out = DecodedAudio();
    return ok;
}

}  // namespace jsfx::platform
