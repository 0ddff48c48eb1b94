// The audio-file table of a program and the built-ins that open, close, resample and read its files.
#include "runtime/audio_file.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/audio_decoder.h"
#include "runtime/int_conversions.h"
#include "runtime/resampler.h"
#include "runtime/wav_reader.h"

namespace jsfx {

namespace {

constexpr double resample_request = 1920037746.0;  // 'rqsr'

// The open file at slot h (h >= 1), or null.
AudioFile* file_at(const Program& p, int64_t h) {
    if (h < 1 || h >= static_cast<int64_t>(p.audio_files.size())) return nullptr;
    return p.audio_files[static_cast<std::size_t>(h)].get();
}

// file_close / file_riff take handle + 0.00001 truncated; NaN or below 1 names no file.
int64_t open_handle(double x) {
    const double h = x + 0.00001;
    if (!(h >= 1.0)) return 0;
    return args::to_int32(h);
}

// Decodes `path` into a new file: our WAV reader first, the platform decoder for what it leaves.
std::shared_ptr<AudioFile> decode(const std::string& path) {
    auto file = std::make_shared<AudioFile>();
    switch (read_wav_file(path, *file)) {
        case WavResult::decoded:
            return file;
        case WavResult::refused:
            return nullptr;
        case WavResult::not_for_us:
            break;
    }
    platform::DecodedAudio decoded;
    if (platform::decode_audio_file(path, AudioFile::max_channels, AudioFile::max_samples, decoded) !=
        platform::DecodeResult::decoded)
        return nullptr;
    file->channels = decoded.channels;
    file->sample_rate = decoded.sample_rate;
    file->samples = std::move(decoded.samples);
    file->read_position = 0;
    return file;
}

// Stores the file in the lowest free slot from 1 (the table gets its empty slot 0 first); its handle.
int64_t store(Program& p, std::shared_ptr<AudioFile> file) {
    if (p.audio_files.empty()) p.audio_files.emplace_back();
    for (std::size_t i = 1; i < p.audio_files.size(); ++i) {
        if (!p.audio_files[i]) {
            p.audio_files[i] = std::move(file);
            return static_cast<int64_t>(i);
        }
    }
    p.audio_files.push_back(std::move(file));
    return static_cast<int64_t>(p.audio_files.size() - 1);
}

}  // namespace

double Program::audio_file_avail(int64_t handle) const {
    const AudioFile* f = file_at(*this, handle);
    if (!f || f->read_position >= f->samples.size()) return 0.0;
    const uint64_t left = f->samples.size() - f->read_position;
    return static_cast<double>(left < 2147483647u ? left : 2147483647u);
}

bool Program::audio_file_read(int64_t handle, double& out) {
    AudioFile* f = file_at(*this, handle);
    if (!f || f->read_position >= f->samples.size()) return false;
    out = f->samples[static_cast<std::size_t>(f->read_position++)];
    return true;
}

namespace builtins {

double file_open(Program& p, double* name) {
    const std::string* path = p.read_string(*name);
    if (!path || path->empty()) return -1.0;
    try {
        std::shared_ptr<AudioFile> file = decode(*path);
        if (!file) return -1.0;
        return static_cast<double>(store(p, std::move(file)));
    } catch (const std::exception&) {
        return -1.0;
    }
}

double file_close(Program& p, double* handle) {
    const int64_t h = open_handle(*handle);
    if (!file_at(p, h)) return -1.0;
    p.audio_files[static_cast<std::size_t>(h)].reset();
    return 0.0;
}

double* file_riff(Program& p, double* handle, double* channels, double* rate) {
    AudioFile* f = file_at(p, open_handle(*handle));
    if (!f) {
        *channels = 0.0;
        *rate = 0.0;
        return channels;
    }
    if (*channels == resample_request && *rate > 0.0) {
        const int32_t wanted = std::max<int32_t>(1, args::to_int32(*rate));
        if (wanted != f->sample_rate) resample_audio_file(*f, wanted);
    }
    *channels = f->channels;
    *rate = f->sample_rate;
    return channels;
}

}  // namespace builtins
}  // namespace jsfx
