// process() allocates nothing: every operator new on the audio thread is counted while a call runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/vst3/vst3_fixture.h"

namespace {
// Being per thread, the flag leaves out allocations made by other threads meanwhile. The
// replacements below serve the whole test program, so without it setup work would be counted too.
thread_local bool counting = false;
std::atomic<int> counted{0};
}  // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (counting) ++counted;
    // malloc may return null for a size of zero, whereas operator new must give a distinct pointer
    // or throw, so one byte is requested instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array allocation adds one and
// not two.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++counted;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Memory came from malloc and so goes back with free. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vst3_test {
namespace {

TEST(NoAllocation, ProcessWithPointsEventsAndBypassAllocatesNothing) {
    EchoSettings s;
    s.latency = 100;
    s.midi_in = s.midi_out = 1;
    EchoProcessor proc(48000.0, 128, s);
    Buffers<float> io(2, 1000);
    Changes changes;
    std::vector<std::pair<int32, double>> points;
    // Offsets run backwards from 999 to 24, so the points reach the processor out of time order.
    for (int k = 0; k < 40; ++k) points.emplace_back(999 - 25 * k, 0.01 * k);
    changes.queues.emplace_back(1, points);
    changes.queues.emplace_back(2, points);
    // Parameter 1000 is the bypass switch. It turns on at frame 500, inside a chunk, so the call
    // covers both normal and bypassed output.
    changes.queues.emplace_back(1000, std::vector<std::pair<int32, double>>{{500, 1.0}});
    Events in_events, out_events;
    for (int k = 0; k < 50; ++k) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = k * 20;
        e.noteOn.pitch = 60;
        e.noteOn.velocity = 0.5f;
        in_events.events.push_back(e);
    }
    // The output list belongs to the test, but its growth would happen inside process() and be
    // counted, so room is made beforehand.
    out_events.events.reserve(100);
    ProcessContext ctx{};
    ctx.state = ProcessContext::kTempoValid;
    ctx.tempo = 100;
    ProcessData data = io.data(1000, &changes);
    data.inputEvents = &in_events;
    data.outputEvents = &out_events;
    data.processContext = &ctx;
    // The copy shares the changes, events and context; the sample size and the buses are the parts
    // that differ.
    ProcessData doubles = data;
    doubles.symbolicSampleSize = kSample64;
    Buffers<double> wide(2, 1000);
    doubles.inputs = &wide.in_bus;
    doubles.outputs = &wide.out_bus;
    proc->process(data);  // a first call, as after activation
    counted = 0;
    counting = true;
    for (int n = 0; n < 4; ++n) proc->process(data);
    proc->process(doubles);
    // Counting stops before the checks, since the test framework may allocate.
    counting = false;
    EXPECT_EQ(counted.load(), 0);
    EXPECT_TRUE(proc->bypassed());
}

}  // namespace
}  // namespace vst3_test
