/*
 * Decodes a RIFF/WAVE file into interleaved samples held in an AudioFile. The chunk walk first
 * collects the format fields and the position of the sample data in a Layout without reading any
 * samples. That Layout must then pass the format test and the sample cap, because the later steps
 * divide by its block size and index by its sample width without checking again. Only then are the
 * frames read piecewise and each sample converted to a float-precision value. Failures after the
 * output has begun to fill reset it to empty.
 */
#include "runtime/wav_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/files.h"

namespace jsfx {

namespace {

uint16_t u16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
// Each byte is widened before shifting, so a top byte of 0x80 or more does not shift into the sign
// of an int. Assembling from bytes also makes the result independent of host byte order.
uint32_t u32(const unsigned char* b) {
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

bool seek(FILE* f, uint64_t pos) {
    return pos <= static_cast<uint64_t>(INT64_MAX) && fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
}
bool read_exact(FILE* f, void* to, std::size_t n) { return std::fread(to, 1, n, f) == n; }

constexpr uint16_t tag_pcm = 1;
constexpr uint16_t tag_float = 3;
constexpr uint16_t tag_extensible = 0xFFFE;

// Filled by walk_chunks. If a chunk kind occurs twice, the later one overwrites the earlier.
struct Layout {
    bool have_format = false;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t block_align = 0;
    uint16_t bits = 0;
    bool have_data = false;
    uint64_t data_pos = 0;
    uint64_t data_size = 0;
};

// Walks the chunks from offset 12; false when a chunk's data runs past the end of the file.
bool walk_chunks(FILE* f, uint64_t file_size, Layout& l) {
    // The first 12 bytes are the RIFF tag, its size and the WAVE tag; that size is not consulted,
    // as the real file length bounds the walk.
    uint64_t pos = 12;
    while (pos + 8 <= file_size) {
        unsigned char header[8];
        if (!seek(f, pos) || !read_exact(f, header, 8)) return false;
        const uint64_t size = u32(header + 4);
        const uint64_t data = pos + 8;
        if (data + size > file_size) return false;
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[40];
            // A format chunk of 16 to 39 bytes yields just the 16 basic bytes; the extension is
            // read only when all 40 are there.
            const std::size_t n = size >= 40 ? 40 : 16;
            if (!read_exact(f, fmt, n)) return false;
            l.have_format = true;
            l.tag = u16(fmt);
            l.channels = u16(fmt + 2);
            l.rate = u32(fmt + 4);
            l.block_align = u16(fmt + 12);
            l.bits = u16(fmt + 14);
            // In the extensible form the actual format tag is the first two bytes of the
            // sub-format field at offset 24.
            if (n == 40 && l.tag == tag_extensible) l.tag = u16(fmt + 24);
        } else if (std::memcmp(header, "data", 4) == 0) {
            l.have_data = true;
            l.data_pos = data;
            l.data_size = size;
        }
        // A 5-byte chunk at 12 has its data at 20, so the next header is at 26.
        pos = data + size + (size & 1);  // chunks are padded to an even length
    }
    return true;
}

bool format_is_ours(const Layout& l) {
    if (!l.have_format || !l.have_data) return false;
    if (l.channels < 1 || l.channels > AudioFile::max_channels) return false;
    if (l.rate == 0 || l.rate > INT32_MAX) return false;
    // Guarantees a nonzero divisor for the frame count and that all channels fit in one frame.
    // 24-bit stereo needs at least 6 bytes; with 8, the last two of each frame are skipped.
    if (l.block_align == 0 || l.block_align < (l.bits / 8) * l.channels) return false;
    if (l.tag == tag_float) return l.bits == 32 || l.bits == 64;
    if (l.tag == tag_pcm) return l.bits == 16 || l.bits == 24 || l.bits == 32;
    return false;
}

double convert(const unsigned char* b, const Layout& l) {
    if (l.tag == tag_float) {
        if (l.bits == 32) {
            const uint32_t bits = u32(b);
            float f = 0.0f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        const uint64_t bits = uint64_t{u32(b)} | uint64_t{u32(b + 4)} << 32;
        double d = 0.0;
        std::memcpy(&d, &bits, 8);
        return static_cast<float>(d);
    }
    switch (l.bits) {
        case 16:
            return static_cast<float>(static_cast<int16_t>(u16(b)) * 0x1p-15);
        case 24: {
            // The three bytes fill the top of the word so that the shift back down extends the
            // sign: 00 00 80 becomes -8388608, which scales to -1.0.
            const int32_t v = static_cast<int32_t>((uint32_t{b[0]} << 8 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 24)) >> 8;
            return static_cast<float>(v * 0x1p-23);
        }
        // Only 32-bit PCM gets here, since format_is_ours admits no other width.
        default:
            return static_cast<float>(static_cast<int32_t>(u32(b)) * 0x1p-31);
    }
}

// Reads the frames of the data chunk in pieces into out.samples.
bool read_frames(FILE* f, const Layout& l, uint64_t frames, AudioFile& out) {
    constexpr std::size_t piece_bytes = 1 << 18;
    const std::size_t align = l.block_align;
    // A piece holds whole frames, so no sample straddles two reads: 6-byte frames give 43690 per
    // piece.
    const uint64_t frames_per_piece = align < piece_bytes ? piece_bytes / align : 1;
    const std::size_t sample_bytes = l.bits / 8;
    std::vector<unsigned char> piece(frames_per_piece * align);
    // Allocates everything at once, so the caller must have applied the sample cap; an allocation
    // failure is caught in read_wav_file.
    out.samples.resize(frames * l.channels);
    if (!seek(f, l.data_pos)) return false;
    std::size_t next = 0;
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = frames - done < frames_per_piece ? frames - done : frames_per_piece;
        if (!read_exact(f, piece.data(), n * align)) return false;
        for (uint64_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < l.channels; ++c)
                out.samples[next++] = convert(piece.data() + i * align + c * sample_bytes, l);
        done += n;
    }
    return true;
}

}  // namespace

WavResult read_wav_file(const std::string& path, AudioFile& out) {
    out = AudioFile();
    try {
        const platform::ReadFile f = platform::open_regular_file(path);
        if (!f) return WavResult::not_for_us;
        unsigned char head[12];
        if (fseeko(f.get(), 0, SEEK_END) != 0) return WavResult::not_for_us;
        const off_t end = ftello(f.get());
        // 44 bytes is the 12-byte header, a 24-byte format chunk and an empty data chunk's 8-byte
        // header. The test also catches the -1 of a failed ftello.
        if (end <= 43 || !seek(f.get(), 0) || !read_exact(f.get(), head, 12)) return WavResult::not_for_us;
        if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return WavResult::not_for_us;
        const auto file_size = static_cast<uint64_t>(end);

        Layout l;
        // Runs before the format test, so a file with an overrunning chunk is refused even if its
        // format would have been left to another decoder.
        if (!walk_chunks(f.get(), file_size, l)) return WavResult::refused;
        if (!format_is_ours(l)) return WavResult::not_for_us;
        // A trailing partial frame is dropped: 10 bytes of 4-byte frames make 2 frames.
        const uint64_t frames = l.data_size / l.block_align;
        if (frames > AudioFile::max_samples / l.channels) return WavResult::refused;

        if (!read_frames(f.get(), l, frames, out)) {
            out = AudioFile();
            return WavResult::refused;
        }
        out.channels = l.channels;
        out.sample_rate = static_cast<int32_t>(l.rate);
        out.read_position = 0;
        return WavResult::decoded;
    } catch (const std::exception&) {  // allocation of the samples
        out = AudioFile();
        return WavResult::refused;
    }
}

}  // namespace jsfx
