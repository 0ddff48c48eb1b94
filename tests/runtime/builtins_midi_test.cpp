// MIDI lists: set_midi_input ordering and capacity, midisend clamping, midirecv bus skipping.
#include <gtest/gtest.h>

#include <vector>

#include "builtins_test_program.h"
#include "runtime/builtins_midi.h"

namespace {

using builtins_test::TestProgram;
using jsfx::MidiEvent;
namespace b = jsfx::builtins;

MidiEvent event(int32_t offset, uint8_t m1, uint8_t m2, uint8_t m3, uint8_t bus = 0) {
    return MidiEvent{offset, {m1, m2, m3}, bus};
}

TEST(MidiBuiltins, SetMidiInputSortsStablyAndResetsTheBlock) {
    TestProgram p(16);
    p.midi_out.push_back(event(0, 1, 2, 3));
    // The output list and the read position start out dirty, so the checks below can tell that the
    // call resets them.
    p.midi_in_read = 5;
    std::vector<MidiEvent> in;
    // The offsets run from -2 to 10 and repeat every 13 events, which gives many ties. With 250
    // events the index still fits the first message byte, so that byte records the arrival order.
    for (int i = 0; i < 250; ++i) in.push_back(event((i * 7919) % 13 - 2, static_cast<uint8_t>(i), 0, 0));
    const std::size_t capacity = p.midi_in.capacity();
    p.set_midi_input(in.data(), in.size(), 256);
    ASSERT_EQ(p.midi_in.size(), in.size());
    EXPECT_EQ(p.midi_in.capacity(), capacity);
    for (std::size_t i = 1; i < p.midi_in.size(); ++i) {
        const MidiEvent& a = p.midi_in[i - 1];
        const MidiEvent& c = p.midi_in[i];
        ASSERT_LE(a.offset, c.offset) << i;  // signed: negative offsets first
        if (a.offset == c.offset) {
            ASSERT_LT(a.msg[0], c.msg[0]) << i;  // arrival order kept
        }
    }
    EXPECT_EQ(p.midi_in.front().offset, -2);
    EXPECT_TRUE(p.midi_out.empty());
    EXPECT_EQ(p.midi_in_read, 0u);
    EXPECT_EQ(p.midi_block_length, 256);

    // Passing the list itself sorts it in place.
    p.midi_in[0].offset = 100;
    // Source and destination are the same storage here, so clearing the list before reading it
    // would lose the events. The event moved to 100 must end up last, since the others are at 10
    // or below.
    p.set_midi_input(p.midi_in.data(), p.midi_in.size(), 64);
    EXPECT_EQ(p.midi_in.size(), in.size());
    EXPECT_EQ(p.midi_in.back().offset, 100);
}

TEST(MidiBuiltins, SetMidiInputKeepsAtMostTheReservedCapacity) {
    TestProgram p(16);
    std::vector<MidiEvent> in(jsfx::Program::midi_event_capacity + 10, event(3, 0x90, 1, 2));
    // An unchanged data pointer after the call shows that the ten surplus events were dropped and
    // the list did not grow.
    const MidiEvent* storage = p.midi_in.data();
    p.set_midi_input(in.data(), in.size(), 128);
    EXPECT_EQ(p.midi_in.size(), jsfx::Program::midi_event_capacity);
    EXPECT_EQ(p.midi_in.data(), storage);  // never reallocated
}

TEST(MidiBuiltins, MidisendClampsAndPacks) {
    TestProgram p(16);
    // No input events; the call only sets the block length that midisend clamps offsets against.
    p.set_midi_input(nullptr, 0, 512);
    p.midi_bus = 3;
    // The three-argument form packs both data bytes into one number, low byte first: 60 + 256 *
    // 100 gives 60 and 100. The offset 5000 lies past the block and becomes 511, its last sample.
    double offset = 5000, msg1 = 144, msg23 = 60 + 256 * 100;
    double* three[] = {&offset, &msg1, &msg23};
    EXPECT_EQ(b::midisend(p, 3, three), 144);
    // The status and data values keep their low 8 bits, so 0x1b0 becomes 0xb0. The last value is
    // one past the int32 maximum: it saturates to 0x7fffffff and leaves 0xff, where wrapping
    // around would leave 0.
    double neg = -7, status = 0x1b0, m2 = 0x1ff, m3 = 2147483648.0;
    double* four[] = {&neg, &status, &m2, &m3};
    EXPECT_EQ(b::midisend(p, 4, four), 0xb0);
    // A negative bus is stored as 0.
    p.midi_bus = -2;
    msg23 = 1e12;  // saturates to 255, 255
    EXPECT_EQ(b::midisend(p, 3, three), 144);
    // Two arguments are too few: the call returns 0 and adds no event, which is why the list holds
    // three after four calls.
    EXPECT_EQ(b::midisend(p, 2, three), 0);
    ASSERT_EQ(p.midi_out.size(), 3u);
    const MidiEvent& a = p.midi_out[0];
    EXPECT_EQ(a.offset, 511);
    EXPECT_EQ(a.msg[0], 144);
    EXPECT_EQ(a.msg[1], 60);
    EXPECT_EQ(a.msg[2], 100);
    EXPECT_EQ(a.bus, 3);
    const MidiEvent& c = p.midi_out[1];
    EXPECT_EQ(c.offset, 0);
    EXPECT_EQ(c.msg[0], 0xb0);
    EXPECT_EQ(c.msg[1], 0xff);
    EXPECT_EQ(c.msg[2], 0xff);
    const MidiEvent& d = p.midi_out[2];
    EXPECT_EQ(d.bus, 0);
    EXPECT_EQ(d.msg[1], 255);
    EXPECT_EQ(d.msg[2], 255);

    // A block length of 0 leaves large offsets as they are.
    p.set_midi_input(nullptr, 0, 0);
    // Setting the input has emptied the output list, so this event is the one at index 0.
    b::midisend(p, 3, three);
    EXPECT_EQ(p.midi_out.at(0).offset, 5000);
}

TEST(MidiBuiltins, MidisendDropsEventsPastTheReservedCapacity) {
    TestProgram p(16);
    const MidiEvent* storage = p.midi_out.data();
    double offset = 0, msg1 = 0x90, msg23 = 0;
    double* args[] = {&offset, &msg1, &msg23};
    for (std::size_t i = 0; i < jsfx::Program::midi_event_capacity; ++i) ASSERT_EQ(b::midisend(p, 3, args), 0x90);
    // The list is full now. The return value 0 tells the script that the event was dropped, where
    // a stored one returns its status byte.
    EXPECT_EQ(b::midisend(p, 3, args), 0);
    EXPECT_EQ(p.midi_out.size(), jsfx::Program::midi_event_capacity);
    EXPECT_EQ(p.midi_out.data(), storage);
}

TEST(MidiBuiltins, MidirecvSkipsAndConsumesOtherBuses) {
    TestProgram p(16);
    const MidiEvent in[] = {event(0, 0x90, 60, 100, 0), event(1, 0x80, 60, 0, 0), event(2, 0x90, 64, 90, 1),
                            event(3, 0xb0, 7, 127, 0), event(4, 0x80, 64, 0, 1)};
    p.set_midi_input(in, 5, 128);
    p.midi_bus = 1;
    double o = 0, m1 = 0, m2 = 0, m3 = 0;
    double* three[] = {&o, &m1, &m2};
    ASSERT_EQ(b::midirecv(p, 3, three), 1);
    EXPECT_EQ(o, 2);
    EXPECT_EQ(m1, 0x90);
    // The two data bytes come back packed the way midisend takes them: 64 + 256 * 90 = 23104.
    EXPECT_EQ(m2, 64 + 256 * 90);
    EXPECT_EQ(p.midi_in_read, 3u);  // both bus-0 events before it consumed

    p.midi_bus = 0;
    double* four[] = {&o, &m1, &m2, &m3};
    // The four-argument form returns the data bytes separately. Reading goes on from index 3, so
    // the two bus-0 events skipped earlier are not found again.
    ASSERT_EQ(b::midirecv(p, 4, four), 1);
    EXPECT_EQ(o, 3);
    EXPECT_EQ(m2, 7);
    EXPECT_EQ(m3, 127);
    EXPECT_EQ(b::midirecv(p, 3, three), 0);  // the bus-1 event at 4 is passed over
    EXPECT_EQ(p.midi_in_read, 5u);
    EXPECT_EQ(b::midirecv(p, 2, three), 0);

    // A bus number past 255 matches nothing (it is not cut to 8 bits).
    p.set_midi_input(in, 5, 128);
    // Cut to 8 bits, 256 would become 0 and match the first event.
    p.midi_bus = 256;
    EXPECT_EQ(b::midirecv(p, 3, three), 0);
    EXPECT_EQ(p.midi_in_read, 5u);
}

}  // namespace
