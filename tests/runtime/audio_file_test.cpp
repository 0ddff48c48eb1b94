// Audio files: WAV fixtures built here byte by byte for our reader, 8-bit WAV and FLAC through the
// platform decoder, refusals, the handle table and the resampler behind file_riff.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/audio_file.h"
#include "runtime/serialize_stream.h"
#include "builtin_test_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestProgram;
namespace b = jsfx::builtins;

void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
std::string chunk(const char* id, const std::string& data, bool pad = true) {
    std::string c(id, 4);
    put32(c, static_cast<uint32_t>(data.size()));
    c += data;
    if (pad && data.size() % 2) c.push_back('\0');
    return c;
}
std::string fmt_chunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t sub_format = 0) {
    std::string d;
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    put16(d, tag);
    put16(d, channels);
    put32(d, rate);
    put32(d, rate * align);
    put16(d, align);
    put16(d, bits);
    if (tag == 0xFFFE) {
        put16(d, 22);        // extension size
        put16(d, bits);      // valid bits
        put32(d, 0);         // channel mask
        put16(d, sub_format);  // sub-format GUID, first two bytes
        d += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return chunk("fmt ", d);
}
std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(::testing::TempDir()) / ("audio-" + std::to_string(getpid()) + "-" + info->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    double open(const std::string& path) {
        p.set(100, path);
        double h = 100;
        return b::file_open(p, &h);
    }
    std::vector<double> read_all(double handle) {
        std::vector<double> values;
        double v = 0;
        while (b::file_var(p, &handle, &v) == 1) values.push_back(v);
        return values;
    }
    // A mono WAV whose data chunk of `data_size` bytes is a hole in a sparse file.
    std::string sparse_wav(const std::string& name, uint16_t bits, uint32_t data_size) {
        std::string head = riff(fmt_chunk(1, 1, 8000, bits)) + "data";
        put32(head, data_size);
        const std::string path = write(name, head);
        fs::resize_file(path, head.size() + data_size);
        return path;
    }
    const jsfx::AudioFile& file(int h) const { return *p.audio_files.at(static_cast<std::size_t>(h)); }

    fs::path folder;
    TestProgram p;
};

TEST_F(AudioFiles, OurReaderTakesEveryPlainFormat) {
    struct Case {
        const char* name;
        uint16_t tag, bits, sub_format;
        std::string samples;  // two channels, two frames
        std::vector<double> want;
    };
    auto f32 = [](float v) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &v, 4);
        return s;
    };
    auto f64 = [](double v) {
        std::string s(8, '\0');
        std::memcpy(s.data(), &v, 8);
        return s;
    };
    const Case cases[] = {
        {"pcm16", 1, 16, 0, std::string("\x00\x40\x00\x80\xff\x7f\x01\x00", 8),
         {0.5, -1.0, 32767.0 / 32768.0, 1.0 / 32768.0}},
        {"pcm24", 1, 24, 0, std::string("\x00\x00\x40\x00\x00\x80\xff\xff\xff\x01\x00\x00", 12),
         {0.5, -1.0, -1.0 / 8388608.0, 1.0 / 8388608.0}},
        {"pcm32", 1, 32, 0, std::string("\x00\x00\x00\x40\x00\x00\x00\x80\x00\x00\x00\xc0\xff\xff\xff\x7f", 16),
         {0.5, -1.0, -0.5, 1.0}},
        {"float32", 3, 32, 0, f32(0.25f) + f32(-0.75f) + f32(0.1f) + f32(2.0f), {0.25, -0.75, 0.1f, 2.0}},
        {"float64", 3, 64, 0, f64(0.25) + f64(-0.75) + f64(0.1) + f64(1e-3), {0.25, -0.75, 0.1f, 1e-3f}},
        {"extensible-float", 0xFFFE, 32, 3, f32(0.5f) + f32(-0.5f) + f32(0.25f) + f32(0.0f), {0.5, -0.5, 0.25, 0.0}},
        {"extensible-pcm", 0xFFFE, 16, 1, std::string("\x00\x40\x00\xc0\x00\x20\x00\x00", 8),
         {0.5, -0.5, 0.25, 0.0}},
    };
    for (const Case& c : cases) {
        const std::string path =
            write(std::string(c.name) + ".wav", riff(fmt_chunk(c.tag, 2, 22050, c.bits, c.sub_format) + chunk("data", c.samples)));
        const double h = open(path);
        ASSERT_GE(h, 1) << c.name;
        EXPECT_EQ(file(static_cast<int>(h)).channels, 2) << c.name;
        EXPECT_EQ(file(static_cast<int>(h)).sample_rate, 22050) << c.name;
        double hh = h;
        EXPECT_EQ(b::file_avail(p, &hh), 4) << c.name;
        EXPECT_EQ(read_all(h), c.want) << c.name;
        EXPECT_EQ(b::file_avail(p, &hh), 0) << c.name;
        EXPECT_EQ(b::file_close(p, &hh), 0);
    }
}

TEST_F(AudioFiles, ChunkWalkSkipsPadBytesAndUsesTheLastDataChunk) {
    // An odd-sized chunk with its pad byte before "fmt ", a first data chunk replaced by a later one,
    // and a trailing fragment shorter than a chunk header.
    const std::string wav = riff(chunk("LIST", "odd") + chunk("data", std::string("\x00\x10", 2)) +
                                 fmt_chunk(1, 1, 8000, 16) + chunk("data", std::string("\x00\x40\x00\xc0\x00\x20", 6)) +
                                 "junk");
    const double h = open(write("walk.wav", wav));
    ASSERT_EQ(h, 1);
    EXPECT_EQ(read_all(h), (std::vector<double>{0.5, -0.5, 0.25}));

    // An odd data chunk that ends the file without its pad byte is whole.
    const std::string last = riff(fmt_chunk(1, 1, 8000, 24) + chunk("data", std::string("\x00\x00\x40", 3), false));
    const double h2 = open(write("nopad.wav", last));
    ASSERT_EQ(h2, 2);
    EXPECT_EQ(read_all(h2), (std::vector<double>{0.5}));

    // A block align wider than the samples: each frame's extra bytes are skipped.
    std::string wide = fmt_chunk(1, 1, 8000, 16);
    wide[8 + 12] = 4;  // block align 4 for one 16-bit channel
    const double h3 = open(write("wide.wav", riff(wide + chunk("data", std::string("\x00\x40\xff\xff\x00\xc0\xff\xff\x00", 9)))));
    ASSERT_EQ(h3, 3);
    EXPECT_EQ(read_all(h3), (std::vector<double>{0.5, -0.5}));  // two whole frames; the odd byte is no frame
}

TEST_F(AudioFiles, MalformedAndOversizedFilesAreRefused) {
    // A data chunk that claims more bytes than the file holds.
    std::string truncated = riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", std::string(64, '\x01')));
    truncated.resize(truncated.size() - 10);
    EXPECT_EQ(open(write("truncated.wav", truncated)), -1);

    // Far more samples than the cap, in sparse files: refused from the header, nothing is read. 16-bit
    // PCM is ours; 8-bit PCM goes to the platform decoder, which refuses it from its announced length.
    EXPECT_EQ(open(sparse_wav("huge.wav", 16, 0xFFFFFFF0u)), -1);
    EXPECT_EQ(open(sparse_wav("huge8.wav", 8, 0x10000000u)), -1);

    EXPECT_EQ(open(write("noise.bin", std::string(100, 'x'))), -1);
    EXPECT_EQ(open(write("empty.wav", "")), -1);
    EXPECT_EQ(open((folder / "missing.wav").string()), -1);
    EXPECT_EQ(open(folder.string()), -1);  // a folder
    EXPECT_EQ(open(""), -1);
    double none = -3;
    EXPECT_EQ(b::file_open(p, &none), -1);
    EXPECT_TRUE(p.audio_files.empty() || p.audio_files.size() == 1);
}

TEST_F(AudioFiles, PlatformDecoderTakesWhatOurReaderLeaves) {
    // 8-bit PCM WAV: unsigned bytes around 128.
    const std::string eight = riff(fmt_chunk(1, 1, 11025, 8) + chunk("data", std::string("\x80\xc0\x40\x00", 4)));
    const double h = open(write("eight.wav", eight));
    ASSERT_EQ(h, 1);
    EXPECT_EQ(file(1).sample_rate, 11025);
    EXPECT_EQ(read_all(h), (std::vector<double>{0.0, 0.5, -0.5, -1.0}));

    // An extensible WAV with 8-bit PCM goes the same way.
    const std::string ext8 = riff(fmt_chunk(0xFFFE, 1, 11025, 8, 1) + chunk("data", std::string("\x80\xc0", 2)));
    const double h8 = open(write("ext8.wav", ext8));
    ASSERT_EQ(h8, 2);
    EXPECT_EQ(read_all(h8), (std::vector<double>{0.0, 0.5}));

    // FLAC, stereo, 16-bit.
    const std::string flac = (folder / "tone.flac").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(flac.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<short> frames;
    for (int i = 0; i < 10000; ++i) {
        frames.push_back(static_cast<short>(i % 2 ? 16384 : -16384));
        frames.push_back(static_cast<short>(i % 100));
    }
    ASSERT_EQ(sf_writef_short(out, frames.data(), 10000), 10000);
    sf_close(out);
    const double hf = open(flac);
    ASSERT_EQ(hf, 3);
    EXPECT_EQ(file(3).channels, 2);
    EXPECT_EQ(file(3).sample_rate, 44100);
    const std::vector<double> values = read_all(hf);
    ASSERT_EQ(values.size(), 20000u);
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], frames[i] / 32768.0) << i;
}

TEST_F(AudioFiles, HandlesAreReusedLowestFirst) {
    const std::string wav = write("one.wav", riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", std::string("\x00\x40\x00\xc0", 4))));
    EXPECT_EQ(open(wav), 1);
    EXPECT_EQ(open(wav), 2);
    EXPECT_EQ(open(wav), 3);
    double one = 1, two = 2.00000001, zero = 0, nine = 9, nan_handle = std::nan("");
    EXPECT_EQ(b::file_close(p, &one), 0);
    EXPECT_EQ(b::file_close(p, &one), -1);
    EXPECT_EQ(b::file_close(p, &zero), -1);
    EXPECT_EQ(b::file_close(p, &nine), -1);
    EXPECT_EQ(b::file_close(p, &nan_handle), -1);
    EXPECT_EQ(open(wav), 1);
    EXPECT_EQ(b::file_close(p, &two), 0);
    EXPECT_EQ(open(wav), 2);
    EXPECT_EQ(open(wav), 4);
    EXPECT_EQ(p.audio_files[0], nullptr);  // slot 0 stays the serialize stream's
}

TEST_F(AudioFiles, FileMemReadsIntoMemoryUntilTheEnd) {
    TestProgram small(8);
    std::swap(p.memory, small.memory);  // a short memory, so that slots run past its end
    std::swap(p.memory_slots, small.memory_slots);
    const std::string wav =
        write("mem.wav", riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", std::string("\x00\x40\x00\xc0\x00\x20\x00\x10", 8))));
    double h = open(wav), offset = 6, count = 10;
    EXPECT_EQ(b::file_mem(p, &h, &offset, &count), 4);
    EXPECT_EQ(p.memory[6], 0.5);
    EXPECT_EQ(p.memory[7], -0.5);
    EXPECT_EQ(p.dummy, 0.125);  // slots 8 and 9 reach the spare slot
    EXPECT_EQ(b::file_avail(p, &h), 0);
    double v = 3;
    EXPECT_EQ(b::file_var(p, &h, &v), 0);
    EXPECT_EQ(v, 3);
    std::swap(p.memory, small.memory);
    std::swap(p.memory_slots, small.memory_slots);
}

// A mono sine of `frequency` Hz, `frames` long, at `rate`, as a 32-bit float WAV.
std::string sine_wav(double frequency, int rate, int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const float v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        put32(data, bits);
    }
    return riff(fmt_chunk(3, 1, static_cast<uint32_t>(rate), 32) + chunk("data", data));
}

// RMS difference between the file and the ideal sine, over the middle of the file (the ends lack taps).
double sine_error(const jsfx::AudioFile& f, double frequency) {
    const std::size_t n = f.samples.size();
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = n / 4; i < 3 * n / 4; ++i, ++count) {
        const double ideal = 0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / f.sample_rate);
        sum += (f.samples[i] - ideal) * (f.samples[i] - ideal);
    }
    return std::sqrt(sum / static_cast<double>(count));
}

TEST_F(AudioFiles, ResamplingKeepsTheFrequency) {
    double h = open(write("sine.wav", sine_wav(1000, 44100, 44100)));
    ASSERT_EQ(h, 1);
    double channels = 1920037746, rate = 48000;
    EXPECT_EQ(b::file_riff(p, &h, &channels, &rate), &channels);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(file(1).samples.size(), 48000u);
    EXPECT_LT(sine_error(file(1), 1000), 1e-3);

    // Down again, with the cutoff lowered.
    double down = 44100;
    channels = 1920037746;
    b::file_riff(p, &h, &channels, &down);
    ASSERT_EQ(file(1).samples.size(), 44100u);
    EXPECT_LT(sine_error(file(1), 1000), 1e-3);

    // Without the request code, or at the same rate, nothing changes; a missing file gives zeros.
    double plain = 2, other = 96000;
    b::file_riff(p, &h, &plain, &other);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(other, 44100);
    EXPECT_EQ(file(1).samples.size(), 44100u);
    double absurd = 1e15;
    channels = 1920037746;
    b::file_riff(p, &h, &channels, &absurd);  // the result would pass the sample cap
    EXPECT_EQ(absurd, 44100);
    double missing = 7, c = 1920037746, r = 48000;
    b::file_riff(p, &missing, &c, &r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
}

}  // namespace
