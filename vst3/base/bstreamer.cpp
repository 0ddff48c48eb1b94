/*
 * Moves numbers and raw byte blocks through a host stream. The typed calls end in write_number and
 * read_number, which pass the value through an eight-byte buffer and reverse it when the stream's
 * order differs from the machine's. writeRaw and readRaw then split the block into chunks that an
 * int32 count can express.
 */
#include "vst3/base/bstreamer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Steinberg {

namespace {
constexpr bool host_is_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}

TSize IBStreamer::writeRaw(const void* data, TSize size) {
    if (!stream_ || !data || size <= 0) return 0;
    const auto* bytes = static_cast<const char*>(data);
    TSize done = 0;
    while (done < size) {
        const int32 chunk = static_cast<int32>(std::min<TSize>(size - done, std::numeric_limits<int32>::max()));
        int32 moved = 0;
        if (stream_->write(const_cast<char*>(bytes + done), chunk, &moved) != kResultOk || moved <= 0) break;
        // Clamping keeps done from passing size even if the stream reports more bytes than it was
        // offered.
        done += std::min(moved, chunk);
    }
    return done;
}

TSize IBStreamer::readRaw(void* data, TSize size) {
    if (!stream_ || !data || size <= 0) return 0;
    auto* bytes = static_cast<char*>(data);
    TSize done = 0;
    while (done < size) {
        const int32 chunk = static_cast<int32>(std::min<TSize>(size - done, std::numeric_limits<int32>::max()));
        int32 moved = 0;
        if (stream_->read(bytes + done, chunk, &moved) != kResultOk || moved <= 0) break;
        done += std::min(moved, chunk);
    }
    return done;
}

bool IBStreamer::write_number(const void* value, std::size_t size) {
    char bytes[8];
    std::memcpy(bytes, value, size);
    // On a little-endian machine with a big-endian stream, the int32 value 1 changes from 01 00 00
    // 00 to 00 00 00 01.
    if ((order_ == kLittleEndian) != host_is_little_endian) std::reverse(bytes, bytes + size);
    return writeRaw(bytes, static_cast<TSize>(size)) == static_cast<TSize>(size);
}

bool IBStreamer::read_number(void* value, std::size_t size) {
    char bytes[8];
    if (readRaw(bytes, static_cast<TSize>(size)) != static_cast<TSize>(size)) return false;
    if ((order_ == kLittleEndian) != host_is_little_endian) std::reverse(bytes, bytes + size);
    std::memcpy(value, bytes, size);
    return true;
}

}  // namespace Steinberg
