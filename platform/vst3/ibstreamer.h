// IBStreamer: typed reads and writes over a host's IBStream in a fixed byte order.
//
// Invariants: every read asks for exactly the bytes it needs and loops over short reads until they
// have all arrived, the stream reports an error, or it delivers nothing; a read that ends early
// reports false and its partial bytes are not used. Writes loop the same way. Nothing here allocates
// more than the caller's own buffer, so a stream that claims much and delivers little costs nothing.
#pragma once

#include <cstddef>

#include "platform/vst3/ibstream.h"

namespace Steinberg {

enum ByteOrder : int32 { kLittleEndian = 0, kBigEndian = 1 };

class IBStreamer {
public:
    // `stream` may be null: every operation then fails.
    explicit IBStreamer(IBStream* stream, ByteOrder order = kLittleEndian) : stream_(stream), order_(order) {}

    // Exactly `size` bytes into `buffer`; false when fewer arrived.
    bool readRaw(void* buffer, std::size_t size);
    bool readInt32(int32& value);
    bool readInt64(int64& value);
    bool readDouble(double& value);

    // All `size` bytes of `buffer`; false when the stream took fewer.
    bool writeRaw(const void* buffer, std::size_t size);
    bool writeInt32(int32 value);
    bool writeInt64(int64 value);
    bool writeDouble(double value);

    IBStream* stream() const { return stream_; }

private:
    bool read_word(void* out, std::size_t size);
    bool write_word(const void* in, std::size_t size);

    IBStream* stream_;
    ByteOrder order_;
};

}  // namespace Steinberg
