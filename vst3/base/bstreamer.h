// IBStreamer: typed reads and writes over a host's IBStream in a fixed byte order.
//
// Every read and write loops until all bytes went through or the stream stops giving or taking
// any; a short transfer is a failure (false), and a failed read leaves its output untouched.
#pragma once

#include <cstddef>

#include "vst3/abi/ibstream.h"

namespace Steinberg {

enum ByteOrder : int16 { kLittleEndian = 0, kBigEndian = 1 };

class IBStreamer {
public:
    explicit IBStreamer(IBStream* stream, int16 byte_order = kLittleEndian) : stream_(stream), order_(byte_order) {}

    bool writeInt8(int8 v) { return write_number(&v, sizeof v); }
    bool writeInt16(int16 v) { return write_number(&v, sizeof v); }
    bool writeInt32(int32 v) { return write_number(&v, sizeof v); }
    bool writeInt64(int64 v) { return write_number(&v, sizeof v); }
    bool writeFloat(float v) { return write_number(&v, sizeof v); }
    bool writeDouble(double v) { return write_number(&v, sizeof v); }
    bool readInt8(int8& v) { return read_number(&v, sizeof v); }
    bool readInt16(int16& v) { return read_number(&v, sizeof v); }
    bool readInt32(int32& v) { return read_number(&v, sizeof v); }
    bool readInt64(int64& v) { return read_number(&v, sizeof v); }
    bool readFloat(float& v) { return read_number(&v, sizeof v); }
    bool readDouble(double& v) { return read_number(&v, sizeof v); }

    // Bytes actually moved (less than `size` when the stream ran out or failed).
    TSize writeRaw(const void* data, TSize size);
    TSize readRaw(void* data, TSize size);

    IBStream* getStream() const { return stream_; }

private:
    bool write_number(const void* value, std::size_t size);
    bool read_number(void* value, std::size_t size);

    IBStream* stream_;
    int16 order_;
};

}  // namespace Steinberg
