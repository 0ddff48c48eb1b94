// MIDI conversion between VST3 events and the program's three-byte messages, both ways.
#include <gtest/gtest.h>

#include "tests/vst3/vst3_fixture.h"

namespace vst3_test {
namespace {

// Channel and pitch are narrowed but not masked or clamped, so a test can pass a channel outside 0
// to 15 and see what the processor makes of it.
Event note_on(int offset, int channel, int pitch, float velocity) {
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = static_cast<int16>(channel);
    e.noteOn.pitch = static_cast<int16>(pitch);
    e.noteOn.velocity = velocity;
    return e;
}

Event legacy(int offset, int number, int channel, int value, int value2) {
    Event e{};
    e.type = Event::kLegacyMIDICCOutEvent;
    e.sampleOffset = offset;
    // The controller number is unsigned because special codes such as kAfterTouch start at 128,
    // beyond int8; the two data values stay within 0 to 127.
    e.midiCCOut = LegacyMIDICCOutEvent{static_cast<uint8>(number), static_cast<int8>(channel),
                                       static_cast<int8>(value), static_cast<int8>(value2)};
    return e;
}

TEST(Midi, HostEventsBecomeProgramMessagesPerChunk) {
    EchoSettings s;
    s.midi_in = 1;
    EchoProcessor proc(48000.0, 64, s);
    Events events;
    events.events = {
        note_on(3, 17, 60, 1.0f),   // channel 17 AND 15 = 1
        [] { Event e{}; e.type = Event::kNoteOffEvent; e.sampleOffset = 5; e.noteOff.pitch = 61; e.noteOff.velocity = -0.5f; return e; }(),
        [] { Event e{}; e.type = Event::kPolyPressureEvent; e.sampleOffset = 6; e.polyPressure.channel = 2; e.polyPressure.pitch = 62; e.polyPressure.pressure = 0.5f; return e; }(),
        legacy(7, 7, 0, 100, 0),
        legacy(8, kAfterTouch, 3, 90, 0),
        legacy(9, kCtrlPitchBend, 0, 1, 64),
        legacy(10, kCtrlProgramChange, 0, 5, 0),
        legacy(11, kCtrlPolyPressure, 0, 60, 70),
        legacy(12, kCtrlQuarterFrame, 0, 1, 1),  // skipped
        note_on(70, 0, 64, 0.5f),                // second chunk, offset 6 there
    };
    // The processor was set up for 64 frames, so 128 frames run as two chunks. The program's
    // received list holds one chunk at a time, which leaves just the event at 70, moved to 70 - 64
    // = 6.
    Buffers<float> io(2, 128);
    ProcessData data = io.data(128);
    data.inputEvents = &events;
    proc->process(data);
    const EchoProgram& prog = proc.program();
    ASSERT_EQ(prog.received_count, 1);  // the last chunk [64, 128)
    EXPECT_EQ(prog.received[0].offset, 6);
    EXPECT_EQ(prog.received[0].msg[0], 0x90);
    EXPECT_EQ(prog.received[0].msg[2], 64);  // nearest of 63.5

    // Repeats the events with a 64-frame block to see the first chunk's messages. The note at 70
    // now lies outside the block and must not show up.
    ProcessData first = io.data(64);
    first.inputEvents = &events;
    proc->process(first);
    struct Row {
        int offset;
        uint8_t b0, b1, b2;
    };
    // The status byte joins the message type and the channel: 0x90 with channel 1 gives 0x91.
    // Velocity -0.5 clamps to 0, and pressure 0.5 becomes 64. Channel pressure and program change
    // use one data byte, so the last is 0. For pitch bend the low seven bits come first, then the
    // high seven.
    const std::vector<Row> expect = {
        {3, 0x91, 60, 127}, {5, 0x80, 61, 0}, {6, 0xA2, 62, 64}, {7, 0xB0, 7, 100},
        {8, 0xD3, 90, 0},   {9, 0xE0, 1, 64}, {10, 0xC0, 5, 0},  {11, 0xA0, 60, 70},
    };
    ASSERT_EQ(prog.received_count, static_cast<int>(expect.size()));
    for (std::size_t i = 0; i < expect.size(); ++i) {
        const jsfx::MidiEvent& m = prog.received[i];
        EXPECT_EQ(m.offset, expect[i].offset) << i;
        EXPECT_EQ(m.msg[0], expect[i].b0) << i;
        EXPECT_EQ(m.msg[1], expect[i].b1) << i;
        EXPECT_EQ(m.msg[2], expect[i].b2) << i;
        EXPECT_EQ(m.bus, 0) << i;
    }
}

TEST(Midi, ProgramMessagesBecomeHostEvents) {
    EchoSettings s;
    s.midi_out = 1;
    s.send_count = 7;
    // The last two have no host event: 0xF8 is a system message without a channel, and 0x40 lacks
    // the high bit that marks a status byte.
    const jsfx::MidiEvent sent[7] = {
        {1, {0x93, 60, 127}, 0}, {2, {0x90, 61, 0}, 0}, {3, {0x85, 62, 64}, 0}, {4, {0xB2, 7, 99}, 0},
        {5, {0xE1, 3, 64}, 0},   {6, {0xF8, 0, 0}, 0},  {7, {0x40, 0, 0}, 0},
    };
    // The settings must be complete before the processor is built from them.
    std::copy(sent, sent + 7, s.send);
    EchoProcessor proc(48000.0, 64, s);
    Events out;
    Buffers<float> io(2, 100);
    ProcessData data = io.data(100);
    data.outputEvents = &out;
    proc->process(data);  // two chunks: [0, 64) and [64, 100)
    // Five of the seven messages convert, and the program sends its list in both chunks: 2 x 5 =
    // 10.
    ASSERT_EQ(out.events.size(), 10u);
    const Event& on = out.events[0];
    EXPECT_EQ(on.type, Event::kNoteOnEvent);
    EXPECT_EQ(on.noteOn.channel, 3);
    EXPECT_EQ(on.noteOn.pitch, 60);
    EXPECT_EQ(on.noteOn.velocity, 1.0f);
    // A three-byte message has no note id, and -1 tells the host that there is none.
    EXPECT_EQ(on.noteOn.noteId, -1);
    EXPECT_EQ(out.events[1].type, Event::kNoteOffEvent);  // note-on with velocity 0
    EXPECT_EQ(out.events[1].noteOff.pitch, 61);
    EXPECT_EQ(out.events[2].type, Event::kNoteOffEvent);
    EXPECT_FLOAT_EQ(out.events[2].noteOff.velocity, 64.0f / 127.0f);
    EXPECT_EQ(out.events[3].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(out.events[3].midiCCOut.controlNumber, 7);
    EXPECT_EQ(out.events[3].midiCCOut.channel, 2);
    EXPECT_EQ(out.events[3].midiCCOut.value, 99);
    // Pitch bend travels as a legacy controller event, with its low and high data bytes in value
    // and value2.
    EXPECT_EQ(out.events[4].midiCCOut.controlNumber, kCtrlPitchBend);
    EXPECT_EQ(out.events[4].midiCCOut.value2, 64);
    EXPECT_EQ(out.events[5].sampleOffset, 64 + 1);  // the second chunk's events sit at its position
}

}  // namespace
}  // namespace vst3_test
