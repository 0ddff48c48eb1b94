#include "platform/audio_decoder.h"

#include <dlfcn.h>
#include <sndfile.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/files.h"

namespace jsfx::platform {

namespace {

// libsndfile is opened on first use rather than linked, so the plug-in loads on a system without it
// (the fallback then refuses every file). Only the header's types are taken at build time.
struct SndFileApi {
    decltype(&sf_open_fd) open_fd = nullptr;
    decltype(&sf_readf_float) readf_float = nullptr;
    decltype(&sf_close) close = nullptr;
    bool loaded() const { return open_fd && readf_float && close; }
};

const SndFileApi& sndfile() {
    static const SndFileApi api = [] {
        SndFileApi a;
        void* library = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return a;
        a.open_fd = reinterpret_cast<decltype(&sf_open_fd)>(dlsym(library, "sf_open_fd"));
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

uint32_t le32(const unsigned char* b) { return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24; }
uint32_t be32(const unsigned char* b) { return uint32_t{b[3]} | uint32_t{b[2]} << 8 | uint32_t{b[1]} << 16 | uint32_t{b[0]} << 24; }

// True when a RIFF (little-endian) or AIFF (big-endian) file has a chunk that runs past its end: the
// decoder would give the frames that are there and say nothing of the rest.
bool chunks_run_past_end(int fd) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    unsigned char head[12];
    if (end < 12 || ::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    if (!riff && std::memcmp(head, "FORM", 4) != 0) return false;
    const auto file_size = static_cast<uint64_t>(end);
    for (uint64_t pos = 12; pos + 8 <= file_size;) {
        unsigned char chunk[8];
        if (::pread(fd, chunk, sizeof chunk, static_cast<off_t>(pos)) != static_cast<ssize_t>(sizeof chunk)) return true;
        const uint64_t size = riff ? le32(chunk + 4) : be32(chunk + 4);
        if (pos + 8 + size > file_size) return true;
        pos += 8 + size + (size & 1);  // chunks are padded to an even length
    }
    return false;
}

DecodeResult decode(const std::string& path, int32_t max_channels, uint64_t max_samples, DecodedAudio& out) {
    const SndFileApi& api = sndfile();
    if (path.empty() || !api.loaded()) return DecodeResult::refused;
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } const descriptor{open_regular_descriptor(path)};  // closed after the decoder, which leaves it open
    if (descriptor.fd < 0) return DecodeResult::refused;
    if (chunks_run_past_end(descriptor.fd)) return DecodeResult::ends_early;
    if (::lseek(descriptor.fd, 0, SEEK_SET) != 0) return DecodeResult::refused;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(api.open_fd(descriptor.fd, SFM_READ, &info, SF_FALSE));
    if (!file) return DecodeResult::refused;
    if (info.channels < 1 || info.channels > max_channels || info.samplerate < 1) return DecodeResult::refused;
    const auto channels = static_cast<uint64_t>(info.channels);
    if (info.frames > 0 && static_cast<uint64_t>(info.frames) > max_samples / channels) return DecodeResult::refused;
    if (info.frames > 0) out.samples.reserve(static_cast<std::size_t>(info.frames) * channels);

    std::vector<float> buffer(static_cast<std::size_t>(frames_per_read) * channels);
    for (;;) {
        const sf_count_t got = api.readf_float(file.get(), buffer.data(), frames_per_read);
        if (got <= 0) break;
        const uint64_t values = static_cast<uint64_t>(got) * channels;
        if (values > max_samples - out.samples.size()) return DecodeResult::refused;  // longer than announced and the cap
        out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(values));
    }
    const bool length_known = info.frames > 0 && info.frames < SF_COUNT_MAX;
    if (length_known && out.samples.size() / channels < static_cast<uint64_t>(info.frames)) return DecodeResult::ends_early;
    if (out.samples.empty()) return DecodeResult::refused;
    out.channels = info.channels;
    out.sample_rate = info.samplerate;
    return DecodeResult::decoded;
}

}  // namespace

DecodeResult decode_audio_file(const std::string& path, int32_t max_channels, uint64_t max_samples,
                               DecodedAudio& out) {
    out = DecodedAudio();
    DecodeResult result = DecodeResult::refused;
    try {
        result = decode(path, max_channels, max_samples, out);
    } catch (const std::exception&) {
        result = DecodeResult::refused;
    }
    if (result != DecodeResult::decoded) out = DecodedAudio();
    return result;
}

}  // namespace jsfx::platform
