/*
 * Gives scripts one set of file calls over two sources: handle 0 is the program's serialize
 * stream, and higher handles go to its audio files. For handle 0 the serialize mode picks the
 * direction, so the same script code saves and restores its state. Values travel as 4-byte floats,
 * which rounds doubles to single precision. Outside a serialize run the stream is null and handle
 * 0 yields 0.
 */
#include "runtime/serialize_stream.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "runtime/builtin_args.h"
#include "runtime/int_conversions.h"

namespace jsfx::builtins {

namespace {

static_assert(sizeof(float) == 4);

// Bytes go out lowest first whatever the machine's byte order: 1.0 becomes 00 00 80 3f.
void append_float(std::string& stream, double v) {
    const float f = static_cast<float>(v);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    const char bytes[4] = {static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                           static_cast<char>((bits >> 16) & 0xff), static_cast<char>((bits >> 24) & 0xff)};
    stream.append(bytes, 4);
}

// The next float of the stream; false (position at the end) when fewer than 4 bytes remain.
bool read_float(Program& p, double& v) {
    const std::string& s = *p.serialize_stream;
    // The first test keeps the unsigned subtraction from wrapping when the position is past the
    // end.
    if (p.serialize_pos > s.size() || s.size() - p.serialize_pos < 4) {
        // Drops 1 to 3 leftover bytes, so file_avail then reports the end.
        p.serialize_pos = s.size();
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(s.data() + p.serialize_pos);
    const uint32_t bits = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    v = f;
    p.serialize_pos += 4;
    return true;
}

bool writing(const Program& p) { return p.serialize_mode == 1; }

}  // namespace

double file_avail(Program& p, double* handle) {
    const int32_t h = builtin_index(*handle);
    if (h < 0) return 0.0;
    if (h >= 1) return p.audio_file_avail(h);
    if (!p.serialize_stream) return 0.0;
    if (writing(p)) return -1.0;
    return p.serialize_pos < p.serialize_stream->size() ? 1.0 : 0.0;
}

// A read past the end of the stream sets the variable to 0, unlike file_mem, which leaves its
// remaining slots alone.
double file_var(Program& p, double* handle, double* variable) {
    const int32_t h = builtin_index(*handle);
    if (h < 0) return 0.0;
    if (h >= 1) return p.audio_file_read(h, *variable) ? 1.0 : 0.0;
    if (!p.serialize_stream) return 0.0;
    if (writing(p)) {
        try {
            append_float(*p.serialize_stream, *variable);
        } catch (const std::exception&) {
            return 0.0;  // the stream could not grow
        }
        return 1.0;
    }
    double v = 0.0;
    const bool got = read_float(p, v);
    *variable = got ? v : 0.0;
    return got ? 1.0 : 0.0;
}

double file_mem(Program& p, double* handle, double* offset, double* count) {
    const int32_t h = builtin_index(*handle);
    // The small addend lifts a value just under a whole number: 2.99995 becomes 3.00005 before
    // conversion.
    const int64_t first = args::to_int64(*offset + 0.0001);
    const int64_t n = args::to_int64(*count + 0.0001);
    if (h < 0 || first < 0 || n < 1) return 0.0;
    const auto slots = static_cast<int64_t>(p.memory_slots);

    if (h >= 1) {
        int64_t moved = 0;
        for (; moved < n; ++moved) {
            const int64_t slot = first + moved;
            // Slots past the memory still consume a value, which lands in the spare slot, so the
            // file position advances by the full count.
            double& target = slot < slots ? p.memory[slot] : p.dummy;
            if (!p.audio_file_read(h, target)) break;
        }
        return static_cast<double>(moved);
    }
    if (!p.serialize_stream) return 0.0;
    std::string& stream = *p.serialize_stream;

    if (writing(p)) {
        try {
            // Room for the whole transfer first: it happens completely or not at all.
            if (static_cast<uint64_t>(n) > (stream.max_size() - stream.size()) / 4) return 0.0;
            stream.reserve(stream.size() + static_cast<std::size_t>(n) * 4);
        } catch (const std::exception&) {
            return 0.0;
        }
        for (int64_t i = 0; i < n; ++i) {
            const int64_t slot = first + i;
            // Slots past the memory are written as 0, so the stream holds n floats and a later
            // read of the same count stays aligned.
            append_float(stream, slot < slots ? p.memory[slot] : 0.0);
        }
        return static_cast<double>(n);
    }

    int64_t moved = 0;
    for (; moved < n; ++moved) {
        double v = 0.0;
        if (!read_float(p, v)) break;
        const int64_t slot = first + moved;
        // A value for a slot past the memory is dropped but still counted as moved.
        if (slot < slots) p.memory[slot] = v;
    }
    return static_cast<double>(moved);
}

}  // namespace jsfx::builtins
