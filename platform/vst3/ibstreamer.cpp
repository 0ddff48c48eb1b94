/*
 * Moves raw bytes and 4- or 8-byte words between memory and a host stream. The typed calls go
 * through read_word or write_word, which put the bytes in the chosen order and rely on readRaw or
 * writeRaw to move them. Those two loop until the whole size is done or the stream fails; nothing
 * rewinds, so a failure can leave the stream partly advanced.
 */
#include "platform/vst3/ibstreamer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace Steinberg {

namespace {

// The largest request handed to the stream at once (its counts are 32-bit).
constexpr std::size_t max_request = static_cast<std::size_t>(std::numeric_limits<int32>::max());

// True when words need no swap. Both sides ask "is it little?", so a big-endian host with
// kBigEndian compares false with false and gets true.
bool host_is(ByteOrder order) {
    return (std::endian::native == std::endian::little) == (order == kLittleEndian);
}

}  // namespace

bool IBStreamer::readRaw(void* buffer, std::size_t size) {
    if (!stream_) return false;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const auto want = static_cast<int32>(std::min(size - done, max_request));
        int32 got = 0;
        if (stream_->read(out + done, want, &got) != kResultOk) return false;
        // A count of zero would loop forever and one above `want` would push `done` past `size`,
        // so both end the read.
        if (got <= 0 || got > want) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool IBStreamer::writeRaw(const void* buffer, std::size_t size) {
    if (!stream_) return false;
    // The interface takes a non-const pointer; streams do not write into it.
    auto* in = static_cast<char*>(const_cast<void*>(buffer));
    std::size_t done = 0;
    while (done < size) {
        const auto want = static_cast<int32>(std::min(size - done, max_request));
        int32 put = 0;
        if (stream_->write(in + done, want, &put) != kResultOk) return false;
        if (put <= 0 || put > want) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool IBStreamer::read_word(void* out, std::size_t size) {
    // Room for the widest word: `size` must not exceed 8.
    unsigned char bytes[8];
    if (!readRaw(bytes, size)) return false;
    // Reversed in the local copy, so `out` changes only after a full read.
    if (!host_is(order_)) std::reverse(bytes, bytes + size);
    std::memcpy(out, bytes, size);
    return true;
}

bool IBStreamer::write_word(const void* in, std::size_t size) {
    unsigned char bytes[8];
    std::memcpy(bytes, in, size);
    if (!host_is(order_)) std::reverse(bytes, bytes + size);
    return writeRaw(bytes, size);
}

bool IBStreamer::readInt32(int32& value) { return read_word(&value, sizeof value); }
bool IBStreamer::readInt64(int64& value) { return read_word(&value, sizeof value); }
bool IBStreamer::readDouble(double& value) { return read_word(&value, sizeof value); }
bool IBStreamer::writeInt32(int32 value) { return write_word(&value, sizeof value); }
bool IBStreamer::writeInt64(int64 value) { return write_word(&value, sizeof value); }
bool IBStreamer::writeDouble(double value) { return write_word(&value, sizeof value); }

}  // namespace Steinberg
