// The state chunk: the reader's limits against outside input, getState / setState through the
// processor, and the controller's setComponentState reading the same bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "controller_fixture.h"
#include "vst3/edit_history.h"
#include "vst3/state_chunk.h"

namespace {

using namespace ctl_test;
using jsfx::vst3::SliderValues;

// Builds chunk bytes in field order. Each call returns the object, so a whole layout reads as one
// chain. Numbers are copied with memcpy, in the byte order of the machine that runs the test.
struct Chunk {
    std::string bytes;
    Chunk& raw(const std::string& s) {
        bytes += s;
        return *this;
    }
    Chunk& i32(int32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);
        bytes.append(b, 4);
        return *this;
    }
    Chunk& f64(double v) {
        char b[8];
        std::memcpy(b, &v, 8);
        bytes.append(b, 8);
        return *this;
    }
};

// "JSFXVST3", version, two entries, 3 state bytes, bypass 1.
Chunk sound_chunk(int32_t version = 1) {
    // The result is 51 bytes: 16 for magic, version and entry count, 24 for two entries of 12, 4
    // for the state size, 3 of state and 4 of bypass. Tests that cut bytes off the end rely on
    // this: minus 4 removes just the bypass field, minus 6 leaves one of the three state bytes.
    Chunk c;
    c.raw("JSFXVST3").i32(version).i32(2).i32(1).f64(0.5).i32(3).f64(42.0).i32(3).raw("abc").i32(1);
    return c;
}

struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
};

TEST(ParseState, RefusesDamagedChunksAndAcceptsTheLimits) {
    const std::string head = "JSFXVST3";
    // Stops right after the entry count, so each case adds the rest itself. The N = 4097 case adds
    // all 4097 * 12 entry bytes and a state size, so its refusal comes from the count and not from
    // running out of data.
    const auto n_entries = [&](int32_t n) { return Chunk().raw(head).i32(1).i32(n).bytes; };
    const std::vector<Case> cases = {
        {"sound", sound_chunk().bytes, true},
        {"version 2 reads like 1", sound_chunk(2).bytes, true},
        {"negative version is non-zero", sound_chunk(-7).bytes, true},
        {"version 0", sound_chunk(0).bytes, false},
        {"wrong magic", "JSFXVST4" + sound_chunk().bytes.substr(8), false},
        {"short magic", "JSFX", false},
        {"empty", "", false},
        {"no version", head, false},
        {"N = 4097", n_entries(4097) + std::string(4097 * 12, '\0') + Chunk().i32(0).bytes, false},
        {"N = -1", n_entries(-1), false},
        {"N = 0, B = 0, no bypass", Chunk().raw(head).i32(1).i32(0).i32(0).bytes, true},
        {"truncated entry", n_entries(2) + Chunk().i32(1).f64(0.5).i32(3).bytes, false},
        {"no B", n_entries(0), false},
        {"B = 2^26 + 1", n_entries(0) + Chunk().i32((1 << 26) + 1).bytes, false},
        {"B = -1", n_entries(0) + Chunk().i32(-1).bytes, false},
        {"state shorter than B", n_entries(0) + Chunk().i32(10).raw("abc").bytes, false},
        {"ends after the state", sound_chunk().bytes.substr(0, sound_chunk().bytes.size() - 4), true},
        {"half a bypass field", sound_chunk().bytes.substr(0, sound_chunk().bytes.size() - 2), true},
        {"trailing garbage", sound_chunk().bytes + "garbage", true},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.bytes);
        SliderValues values;
        std::string state;
        bool bypass = true;
        EXPECT_EQ(jsfx::vst3::parse_state(&stream, values, state, &bypass), c.accepted) << c.name;
    }
}

// The entry already in the list must survive in front of the parsed ones, so a caller that wants
// only the chunk's values has to pass an empty list.
TEST(ParseState, ReadsEveryFieldAndAppendsToTheList) {
    MemoryStream stream(sound_chunk().bytes);
    SliderValues values{{9, 9.0}};
    std::string state;
    bool bypass = false;
    ASSERT_TRUE(jsfx::vst3::parse_state(&stream, values, state, &bypass));
    EXPECT_EQ(values, (SliderValues{{9, 9.0}, {1, 0.5}, {3, 42.0}}));
    EXPECT_EQ(state, "abc");
    EXPECT_TRUE(bypass);

    MemoryStream no_bypass(sound_chunk().bytes.substr(0, sound_chunk().bytes.size() - 4));
    values.clear();
    // Starts as true so that the false below proves the parser writes the flag even when the field
    // is absent.
    bypass = true;
    ASSERT_TRUE(jsfx::vst3::parse_state(&no_bypass, values, state, &bypass));
    EXPECT_FALSE(bypass);
}

TEST(ParseState, LoopsOverShortReads) {
    MemoryStream stream(sound_chunk().bytes);
    // With one byte per read, the 51-byte chunk needs far more reads than it has fields. A reader
    // that took a short read for the end of the stream would refuse it.
    stream.max_read = 1;
    SliderValues values;
    std::string state;
    bool bypass = false;
    ASSERT_TRUE(jsfx::vst3::parse_state(&stream, values, state, &bypass));
    EXPECT_EQ(state, "abc");
    EXPECT_TRUE(bypass);
    EXPECT_GT(stream.reads, 40);
}

TEST(ParseState, AShortChunkClaimingTheLargestStateAllocatesLittle) {
    // 20 bytes that claim 64 MiB of state.
    MemoryStream stream(Chunk().raw("JSFXVST3").i32(1).i32(0).i32(1 << 26).bytes);
    SliderValues values;
    std::string state;
    EXPECT_FALSE(jsfx::vst3::parse_state(&stream, values, state, nullptr));
    // Capacity is checked because size would not show memory reserved up front. The limit is 1 MiB
    // against the 64 MiB claimed, so the buffer may not be sized from the claim before the bytes
    // arrive.
    EXPECT_LT(state.capacity(), 1u << 20);
}

// The upper edge of the size limit: 2^26 is accepted here, while 2^26 + 1 is refused in the table
// of damaged chunks.
TEST(ParseState, AcceptsAStateOfExactly64MiB) {
    Chunk c;
    c.raw("JSFXVST3").i32(1).i32(0).i32(1 << 26);
    c.bytes.append(std::size_t{1} << 26, 'x');
    c.i32(0);
    MemoryStream stream(std::move(c.bytes));
    SliderValues values;
    std::string state;
    bool bypass = true;
    ASSERT_TRUE(jsfx::vst3::parse_state(&stream, values, state, &bypass));
    EXPECT_EQ(state.size(), std::size_t{1} << 26);
    EXPECT_FALSE(bypass);
}

TEST(ProcessorState, GetStateWritesTheLayout) {
    Pair pair;
    pair.memo().memo = 2.5;
    pair.program().slider[0] = 3.25;
    pair.processor->set_bypass(true);
    MemoryStream out;
    ASSERT_EQ(pair.processor->getState(&out), kResultOk);

    Chunk expected;
    // Entries carry slider numbers from 1, so slider[0] is saved under number 1. Sliders 2 and 3
    // were not touched and are saved at their defaults, 1.0 and 50.0.
    expected.raw("JSFXVST3").i32(1).i32(3).i32(1).f64(3.25).i32(2).f64(1.0).i32(3).f64(50.0).i32(8).f64(2.5).i32(1);
    EXPECT_EQ(out.data, expected.bytes);
    // 20 is the fixed part: magic 8, version 4, entry count 4, state size 4. With 36 for the
    // entries, 8 for the state and 4 for bypass the chunk has 68 bytes.
    EXPECT_EQ(out.data.size(), 20u + 12u * 3u + 8u + 4u);
    // Counts just the program's own state bytes, not the 68 of the whole chunk.
    EXPECT_EQ(pair.shared().last_state_size.load(), 8);
}

TEST(ProcessorState, RoundTripGivesIdenticalBytes) {
    std::string saved;
    {
        // The first pair is gone before the second one loads, so everything restored must come
        // from the saved bytes.
        Pair a;
        a.memo().memo = -1.5;
        a.program().slider[2] = 77.0;
        MemoryStream out;
        ASSERT_EQ(a.processor->getState(&out), kResultOk);
        saved = out.data;
    }
    Pair b;
    MemoryStream in(saved);
    ASSERT_EQ(b.processor->setState(&in), kResultOk);
    EXPECT_EQ(b.memo().memo, -1.5);
    EXPECT_EQ(b.program().slider[2], 77.0);
    MemoryStream again;
    ASSERT_EQ(b.processor->getState(&again), kResultOk);
    EXPECT_EQ(again.data, saved);
}

TEST(ProcessorState, SetStateRestoresInOrderAndResetsTheHistory) {
    Pair pair;
    jsfx::vst3::Shared& s = pair.shared();
    pair.program().slider[2] = 10.0;  // not in the chunk: goes back to its default
    s.edit_states[0] = {};
    s.pending_edit.exchange(4);
    s.next_edit = 7;
    pair.memo().latency = 64.0;
    s.host.set_rate(44100.0, 512);  // arms the init section
    pair.program().automate_mask[1].exchange(5);
    pair.program().group_edit_request.exchange(1);
    // Taken after the setup above, so that a higher count later can come only from setState.
    const int slider_runs = pair.memo().slider_runs;

    Chunk c;
    // Number 300 must not make the load fail, and number 200 lands in slider[199]. The chunk ends
    // after the state, which is why bypass is expected to be off.
    c.raw("JSFXVST3").i32(1).i32(3).i32(1).f64(99.0).i32(300).f64(1.0).i32(200).f64(-4.0).i32(8).f64(6.0);
    MemoryStream in(c.bytes);
    ASSERT_EQ(pair.processor->setState(&in), kResultOk);
    jsfx::Program& p = pair.program();
    EXPECT_EQ(p.slider[0], 99.0);     // as stored, not limited to the slider's range
    EXPECT_EQ(p.slider[199], -4.0);   // a number the program does not describe
    EXPECT_EQ(p.slider[2], 50.0);     // default
    EXPECT_EQ(pair.memo().memo, 6.0);
    EXPECT_FALSE(pair.processor->bypassed());
    EXPECT_TRUE(s.edit_states.empty());
    // The load takes the next free index, 7, as the current one and moves next_edit on to 8. The
    // old history and the pending edit 4 are dropped.
    EXPECT_EQ(s.current_edit.load(), 7);
    EXPECT_EQ(s.next_edit, 8);
    EXPECT_EQ(s.pending_edit.load(), -1);
    EXPECT_GT(pair.memo().slider_runs, slider_runs);
    // The slider section has already run inside setState, so no run is left over for the next
    // block.
    EXPECT_FALSE(s.host.sliders_changed());
    EXPECT_EQ(p.automate_mask[1].load(), 0u);
    EXPECT_EQ(p.group_edit_request.load(), 0);
    // The program's latency is published by setState itself, with no process call in between.
    EXPECT_EQ(s.latency.load(), 64.0);
    EXPECT_TRUE(s.latency_changed.load());
}

TEST(ProcessorState, SetStateAtTheLastIndexKeepsIt) {
    Pair pair;
    jsfx::vst3::Shared& s = pair.shared();
    // Index 65535 is the last one. Taking next_edit as usual would make 65536 current, so both
    // values stay where they are.
    s.next_edit = 65536;
    s.current_edit.exchange(65535);
    MemoryStream in(sound_chunk().bytes);
    ASSERT_EQ(pair.processor->setState(&in), kResultOk);
    EXPECT_EQ(s.current_edit.load(), 65535);
    EXPECT_EQ(s.next_edit, 65536);
}

TEST(ProcessorState, ARefusedChunkChangesNothing) {
    Pair pair;
    pair.program().slider[0] = 4.0;
    pair.memo().memo = 3.0;
    pair.processor->set_bypass(true);
    std::string bytes = sound_chunk().bytes;
    // 45 of 51 bytes remain. Both entries are still readable, yet slider 1 must keep 4.0 instead
    // of taking 0.5: the chunk has to be parsed to its end before anything is applied.
    bytes.resize(bytes.size() - 6);  // cut inside the state
    MemoryStream in(bytes);
    EXPECT_EQ(pair.processor->setState(&in), kResultFalse);
    EXPECT_EQ(pair.program().slider[0], 4.0);
    EXPECT_EQ(pair.memo().memo, 3.0);
    EXPECT_TRUE(pair.processor->bypassed());
    EXPECT_EQ(pair.shared().current_edit.load(), 0);
    EXPECT_EQ(pair.processor->setState(nullptr), kResultFalse);
}

TEST(ProcessorState, GetStateReportsAStreamThatTakesTooLittle) {
    Pair pair;
    // The full chunk here is 68 bytes, so each limit falls short. A limit of 60 covers the 56
    // bytes before the state and only half of the state.
    for (int64 limit : {0, 10, 60}) {
        MemoryStream out;
        out.write_limit = limit;
        EXPECT_EQ(pair.processor->getState(&out), kResultFalse) << limit;
    }
    EXPECT_EQ(pair.processor->getState(nullptr), kResultFalse);
}

TEST(ProcessorState, LargeStatesOfAKeepingProgramAreSavedWithoutTheWaitFlag) {
    // Saves once and tells whether the wait flag was up while the program wrote its state. The
    // size check expects exactly one such write per save.
    const auto saves_with_wait = [](Pair& pair, std::size_t extra) {
        pair.memo().extra_bytes = extra;
        pair.memo().wait_flag = &pair.shared().wait;
        pair.memo().wait_seen.clear();
        MemoryStream out;
        EXPECT_EQ(pair.processor->getState(&out), kResultOk);
        EXPECT_EQ(pair.memo().wait_seen.size(), 1u);
        return !pair.memo().wait_seen.empty() && pair.memo().wait_seen[0];
    };
    // The size of the previous save decides, counting 8 bytes besides the extra ones. 70000 gives
    // 70008, so the next save does not wait. That one writes 108, so the third waits again. 65527
    // gives exactly 65535, which is not above the limit.
    Pair keeping(keeping_record());
    EXPECT_TRUE(saves_with_wait(keeping, 70000));   // the first save always waits
    EXPECT_FALSE(saves_with_wait(keeping, 100));    // the one before wrote more than 65,535 bytes
    EXPECT_TRUE(saves_with_wait(keeping, 100));
    EXPECT_TRUE(saves_with_wait(keeping, 65527));   // 65,535 bytes in all: still waits next time
    EXPECT_TRUE(saves_with_wait(keeping, 100));
    EXPECT_FALSE(keeping.shared().wait.load());

    Pair other;  // a program that clears its variables always waits
    EXPECT_TRUE(saves_with_wait(other, 70000));
    EXPECT_TRUE(saves_with_wait(other, 100));
}

TEST(ProcessorState, WithoutAnInstanceBothRefuse) {
    jsfx::vst3::Processor p(memo_record());
    MemoryStream s(sound_chunk().bytes);
    EXPECT_EQ(p.getState(&s), kResultFalse);
    EXPECT_EQ(p.setState(&s), kResultFalse);
}

TEST(ControllerState, SetComponentStateShowsTheChunk) {
    Pair pair;
    MemoryStream to_processor(sound_chunk().bytes);  // slider 1 = 0.5, slider 3 = 42, bypass on
    // The processor must load first, because the controller shows the program's current values.
    // Each side gets its own stream since reading moves the position.
    ASSERT_EQ(pair.processor->setState(&to_processor), kResultOk);
    // Empties the record of host calls, so the final check covers setComponentState alone.
    pair.handler.take();
    MemoryStream in(sound_chunk().bytes);
    ASSERT_EQ(pair.controller->setComponentState(&in), kResultOk);
    // Slider 1 runs from -12 over a span of 24, so 0.5 becomes 12.5 / 24. Slider 3 turns 42 into
    // 0.42. Parameter 1001 is the edit index over 65535, and the one load made it 1.
    EXPECT_DOUBLE_EQ(pair.host(1), (0.5 + 12.0) / 24.0);
    EXPECT_DOUBLE_EQ(pair.host(3), 0.42);
    EXPECT_EQ(pair.host(1000), 1.0);
    EXPECT_DOUBLE_EQ(pair.host(1001), 1.0 / 65535.0);
    EXPECT_TRUE(pair.handler.take().empty());
}

TEST(ControllerState, ARestartDueInsideSetComponentStateWaitsForTheTimer) {
    Pair pair;
    pair.handler.take();
    // The program still shows its defaults: the sync inside sets the host's values back to them and
    // owes the host a restart, which only the next timer tick sends.
    MemoryStream in(sound_chunk().bytes);
    ASSERT_EQ(pair.controller->setComponentState(&in), kResultOk);
    // The default 50 as 0.5, not the chunk's 42, because the processor never loaded this chunk.
    EXPECT_DOUBLE_EQ(pair.host(3), 0.5);
    EXPECT_TRUE(pair.handler.take().empty());
    pair.controller->onTimer(nullptr);
    EXPECT_EQ(pair.handler.take(), (std::vector<std::string>{"restart 4"}));
    // A second tick sends nothing more: the owed restart goes out once.
    pair.controller->onTimer(nullptr);
    EXPECT_TRUE(pair.handler.take().empty());

    std::string bytes = sound_chunk().bytes;
    bytes.resize(bytes.size() - 4);
    MemoryStream no_bypass(bytes);
    ASSERT_EQ(pair.controller->setComponentState(&no_bypass), kResultOk);
    // The earlier chunk had turned bypass on, so a missing field must actively set it back to off.
    EXPECT_EQ(pair.host(1000), 0.0);

    MemoryStream damaged("JSFXVST3");
    EXPECT_EQ(pair.controller->setComponentState(&damaged), kResultFalse);
    EXPECT_EQ(pair.controller->setComponentState(nullptr), kResultFalse);
}

TEST(ControllerState, SetStateThenComponentStateShowsTheFreshIndex) {
    Pair pair;
    MemoryStream out;
    ASSERT_EQ(pair.processor->getState(&out), kResultOk);
    MemoryStream in(out.data);
    ASSERT_EQ(pair.processor->setState(&in), kResultOk);
    MemoryStream again(out.data);
    ASSERT_EQ(pair.controller->setComponentState(&again), kResultOk);
    // The chunk holds no edit index. The value 1 comes from the processor, whose setState moved
    // the index on from 0.
    EXPECT_DOUBLE_EQ(pair.host(1001), 1.0 / 65535.0);
}

}  // namespace
