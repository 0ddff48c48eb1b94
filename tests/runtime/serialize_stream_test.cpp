// The serialize stream on handle 0: exact bytes, reading past the end and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/serialize_stream.h"
#include "builtin_test_program.h"

namespace {

using testing_support::TestProgram;
namespace b = jsfx::builtins;

// Holds the bytes while the program keeps only a pointer to them, so a Stream must stay in place
// and outlive the calls made on it. Mode 1 writes and mode 0 reads.
struct Stream {
    std::string bytes;
    // Starts from an empty string, so sizes checked later count only what was written after this
    // call.
    void write(TestProgram& p) {
        bytes.clear();
        p.serialize_mode = 1;
        p.serialize_stream = &bytes;
        p.serialize_pos = 0;
    }
    // Keeps the bytes and returns the position to 0, so a test can read back what it has just
    // written.
    void read(TestProgram& p) {
        p.serialize_mode = 0;
        p.serialize_stream = &bytes;
        p.serialize_pos = 0;
    }
};

TEST(SerializeStream, ThreeValuesAreTwelveLittleEndianBytes) {
    TestProgram p;
    Stream s;
    s.write(p);
    double h = 0, a = 1.0, c = 0.1, d = -2.5;
    // In write mode the answer is -1, which tells a script the direction; when reading it is 1
    // while bytes remain and 0 at the end.
    EXPECT_EQ(b::file_avail(p, &h), -1);
    EXPECT_EQ(b::file_var(p, &h, &a), 1);
    EXPECT_EQ(b::file_var(p, &h, &c), 1);
    EXPECT_EQ(b::file_var(p, &h, &d), 1);
    ASSERT_EQ(s.bytes.size(), 12u);
    // Each value is stored as a 32-bit float, so 1.0, which is 0x3f800000, appears as 00 00 80 3f.
    EXPECT_EQ(s.bytes, std::string("\x00\x00\x80\x3f\xcd\xcc\xcc\x3d\x00\x00\x20\xc0", 12));

    s.read(p);
    EXPECT_EQ(b::file_avail(p, &h), 1);
    double got[4] = {9, 9, 9, 9};
    EXPECT_EQ(b::file_var(p, &h, &got[0]), 1);
    EXPECT_EQ(b::file_var(p, &h, &got[1]), 1);
    EXPECT_EQ(b::file_var(p, &h, &got[2]), 1);
    // Reading past the end returns 0 and also overwrites the variable with 0, which is why the
    // array starts out as 9s.
    EXPECT_EQ(b::file_var(p, &h, &got[3]), 0);
    EXPECT_EQ(got[0], 1.0);
    // 0.1 went through a float, so the nearest float value comes back and not the original double.
    EXPECT_EQ(got[1], 0.10000000149011612);
    EXPECT_EQ(got[2], -2.5);
    EXPECT_EQ(got[3], 0.0);
    EXPECT_EQ(b::file_avail(p, &h), 0);
}

TEST(SerializeStream, ShortTailMovesToTheEnd) {
    TestProgram p;
    Stream s;
    s.bytes = std::string("\x00\x00\x80\x3f\x01\x02", 6);
    s.read(p);
    double h = 0, v = 7;
    EXPECT_EQ(b::file_var(p, &h, &v), 1);
    EXPECT_EQ(b::file_avail(p, &h), 1);  // two bytes are left, too few for a value
    EXPECT_EQ(b::file_var(p, &h, &v), 0);
    EXPECT_EQ(v, 0.0);
    // The failed read uses up the two odd bytes. Without that, file_avail would stay at 1 and a
    // loop waiting for the end would not finish.
    EXPECT_EQ(p.serialize_pos, 6u);
    EXPECT_EQ(b::file_avail(p, &h), 0);
}

TEST(SerializeStream, MemoryBlocks) {
    TestProgram p(16);
    for (int i = 0; i < 16; ++i) p.memory[i] = i + 0.5;
    Stream s;
    s.write(p);
    double h = 0, offset = 14, count = 4;
    EXPECT_EQ(b::file_mem(p, &h, &offset, &count), 4);  // slots 16 and 17 lie past the memory: 0
    ASSERT_EQ(s.bytes.size(), 16u);

    for (int i = 0; i < 16; ++i) p.memory[i] = 0;
    s.read(p);
    double to = 13, more = 10;
    // The stream holds 14.5, 15.5, 0 and 0. Starting at slot 13 they fill 13 to 15, and the fourth
    // falls on slot 16, past the memory. The result counts floats taken from the stream, not slots
    // stored.
    EXPECT_EQ(b::file_mem(p, &h, &to, &more), 4);  // four floats, then the stream ends
    EXPECT_EQ(p.memory[13], 14.5);
    EXPECT_EQ(p.memory[14], 15.5);
    EXPECT_EQ(p.memory[15], 0.0);
    EXPECT_EQ(p.dummy, 0.0);  // the float for a slot past the memory is dropped

    // An offset is refused if it is still negative after truncation, as -1.5 is, and a count if it
    // truncates to less than 1 or is NaN. A refusal writes no bytes.
    struct Refusal {
        double offset, count;
    } refusals[] = {{-1.5, 1}, {0, 0}, {0, 0.5}, {0, std::nan("")}, {0, -3}};
    s.write(p);
    for (const Refusal& r : refusals) {
        double o = r.offset, c = r.count;
        EXPECT_EQ(b::file_mem(p, &h, &o, &c), 0) << r.offset << " " << r.count;
    }
    EXPECT_TRUE(s.bytes.empty());
    double almost_zero = -0.5, one = 0.9999;  // +0.0001 truncated: slot 0, count 1
    EXPECT_EQ(b::file_mem(p, &h, &almost_zero, &one), 1);
    // An offset near the top of the range adds the count without overflowing.
    double huge = 9e18, two = 2;
    EXPECT_EQ(b::file_mem(p, &h, &huge, &two), 2);
    // One float from the call before and two zeros for the slots far past the memory: 3 * 4 bytes.
    EXPECT_EQ(s.bytes.size(), 12u);
}

TEST(SerializeStream, NoStreamOrNegativeHandle) {
    TestProgram p;
    double h = 0, v = 3, negative = -1.5, offset = 0, count = 1;
    EXPECT_EQ(b::file_avail(p, &h), 0);
    EXPECT_EQ(b::file_var(p, &h, &v), 0);
    // With no stream the variable keeps its value, unlike a read at the end of a stream, which
    // sets it to 0.
    EXPECT_EQ(v, 3);
    EXPECT_EQ(b::file_mem(p, &h, &offset, &count), 0);
    Stream s;
    s.write(p);
    EXPECT_EQ(b::file_var(p, &negative, &v), 0);
    EXPECT_EQ(b::file_avail(p, &negative), 0);
    EXPECT_TRUE(s.bytes.empty());
    double nan_handle = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(b::file_var(p, &nan_handle, &v), 1);  // NaN counts as handle 0
    EXPECT_EQ(s.bytes.size(), 4u);
}

}  // namespace
