// Test doubles for the VST3 shell: a small program whose sections record what the shell did, a
// record naming it, and host-side parameter and event lists.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "vst3/abi/ivstaudioprocessor.h"
#include "runtime/program.h"
#include "vst3/plugin_record.h"
#include "vst3/processor.h"

namespace vst3_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Knobs of the next EchoProgram made by the test record (set before initialize).
struct EchoSettings {
    double latency = 0.0;        // pdc_delay set by the init section
    double output_offset = 0.0;  // added to every output sample
    bool output_nan = false;     // output NaN instead
    // EchoProcessor copies these and the two MIDI flags into the shared descriptor, so that the
    // descriptor and the program agree on the channel count.
    int inputs = 2, outputs = 2;
    uint8_t midi_in = 0, midi_out = 0;
    int send_count = 0;        // events the block section sends, from `send`
    // Holds 16 events, so send_count has to stay between 0 and 16.
    jsfx::MidiEvent send[16] = {};
};
// make_echo takes no settings argument, so this one shared object carries them to the EchoProgram
// constructor.
inline EchoSettings& echo_settings() {
    static EchoSettings s;
    return s;
}

// Output = input x (1 + slider 1) + output_offset. Records each block's length and slider 1 value,
// and the number of init runs, without allocating.
class EchoProgram final : public jsfx::Program {
public:
    static constexpr int max_blocks = 256;
    // Copies the settings, so a later change to echo_settings() does not reach a program that
    // already exists.
    EchoProgram() : jsfx::Program(nullptr, 0, nullptr, 0, 0, 4096), settings(echo_settings()) {}

    void run_init() override {
        ++init_runs;
        pdc_delay = settings.latency;
    }
    void run_slider() override { ++slider_runs; }
    void run_block() override {
        // Only the first 256 blocks are recorded, but block_count keeps counting. A test that
        // reads the arrays up to block_count has to stay within max_blocks.
        if (block_count < max_blocks) {
            block_lengths[block_count] = static_cast<int>(samplesblock);
            // Sliders are indexed from 0 here: slider[0] is slider 1.
            block_slider1[block_count] = slider[0];
            block_slider2[block_count] = slider[1];
        }
        ++block_count;
        // Reset on each block, so received holds the latest block's events alone, and at most the
        // first 16 of them.
        received_count = 0;
        for (const jsfx::MidiEvent& e : midi_in)
            if (received_count < 16) received[received_count++] = e;
        // Runs on every block, so the same events are sent again each time.
        for (int i = 0; i < settings.send_count; ++i) midi_out.push_back(settings.send[i]);
    }
    void run_sample() override {
        // With slider 1 at 0.5, an input of 0.2 and an offset of 0.1, the output is 0.2 x 1.5 +
        // 0.1 = 0.4. Channels from settings.outputs upwards are left as they were.
        for (int c = 0; c < settings.outputs; ++c)
            spl[c] = settings.output_nan ? std::nan("") : spl[c] * (1.0 + slider[0]) + settings.output_offset;
    }
    void run_gfx() override {}
    void run_serialize() override {}
    void clear_vars() override {}
    void enum_vars(VarCallback, void*) override {}

    EchoSettings settings;
    int init_runs = 0, slider_runs = 0, block_count = 0;
    int block_lengths[max_blocks] = {};
    double block_slider1[max_blocks] = {};
    double block_slider2[max_blocks] = {};
    jsfx::MidiEvent received[16] = {};  // the last block's MIDI input
    int received_count = 0;
};

inline const jsfx::SliderDescriptor echo_sliders[2] = {
    {1, 0.0, 0.0, 1.0, 0.0, "", nullptr, "Gain"},
    {2, 0.0, 0.0, 100.0, 1.0, "", nullptr, "Steps"},
};

// Returned as non-const because EchoProcessor rewrites the channel counts and MIDI flags for each
// test. The values stay until the next EchoProcessor sets them.
inline jsfx::ProgramDescriptor& echo_descriptor() {
    static jsfx::ProgramDescriptor d{"Echo", 2, 2, 100, 100, 30, echo_sliders, 2, 1, "", 4096, 0, 0};
    return d;
}

inline void make_echo(std::unique_ptr<jsfx::Program>& out) { out = std::make_unique<EchoProgram>(); }

inline const jsfx::vst3::PluginRecord& echo_record() {
    // The record holds a function returning the descriptor's address, not a copy, so it sees those
    // per-test changes although the record itself is built once.
    static const jsfx::vst3::PluginRecord r{jsfx::vst3::class_ids().processor, jsfx::vst3::class_ids().controller,
                                            [] { return static_cast<const jsfx::ProgramDescriptor*>(&echo_descriptor()); },
                                            make_echo, "1.6.0", nullptr};
    return r;
}

// The cast is unchecked: p must have been built from echo_record(), because a processor over
// another program would be read as the wrong type.
inline EchoProgram& echo_of(jsfx::vst3::Processor& p) {
    return static_cast<EchoProgram&>(p.instance()->host.program());
}

// Host objects without reference counting (they live on the test's stack).
class Queue final : public IParamValueQueue {
public:
    Queue(ParamID id, std::vector<std::pair<int32, double>> points) : id_(id), points_(std::move(points)) {}
    ParamID getParameterId() override { return id_; }
    int32 getPointCount() override { return static_cast<int32>(points_.size()); }
    tresult getPoint(int32 index, int32& offset, ParamValue& value) override {
        // An index out of range returns kResultFalse and leaves offset and value untouched.
        if (index < 0 || index >= getPointCount()) return kResultFalse;
        offset = points_[static_cast<std::size_t>(index)].first;
        value = points_[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }
    // The list is fixed by the constructor; attempts to add a point are refused.
    tresult addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

private:
    ParamID id_;
    std::vector<std::pair<int32, double>> points_;
};

class Changes final : public IParameterChanges {
public:
    std::vector<Queue> queues;
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override {
        // Points into the vector, so fill queues before processing: adding one later may move the
        // storage and leave this pointer dangling.
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<std::size_t>(index)] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID&, int32&) override { return nullptr; }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

class Events final : public IEventList {
public:
    std::vector<Event> events;
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Event& e) override {
        if (index < 0 || index >= getEventCount()) return kResultFalse;
        e = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    // Stores a copy of the event, so one list can serve as the input a test fills or as the output
    // it reads back.
    tresult addEvent(Event& e) override {
        events.push_back(e);
        return kResultOk;
    }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

// Host buffers for one input and one output bus of `channels` channels, n samples each.
template <typename Sample>
struct Buffers {
    // Both sample sets start as zeros. The pointer lists and buses refer to storage inside this
    // object, so it must outlive any ProcessData taken from it, and a copy's pointers would still
    // lead to the original's samples.
    Buffers(int channels, int n, bool in_place = false)
        : in(static_cast<std::size_t>(channels), std::vector<Sample>(static_cast<std::size_t>(n))),
          out(static_cast<std::size_t>(channels), std::vector<Sample>(static_cast<std::size_t>(n))) {
        for (int c = 0; c < channels; ++c) {
            in_ptrs.push_back(in[static_cast<std::size_t>(c)].data());
            // In place, the output pointers lead to the input samples: results then appear in
            // `in`, and `out` stays zero.
            out_ptrs.push_back(in_place ? in[static_cast<std::size_t>(c)].data() : out[static_cast<std::size_t>(c)].data());
        }
        // Set only after the loop, since push_back may move the pointer arrays while they grow.
        set_bus(in_bus, in_ptrs.data(), channels);
        set_bus(out_bus, out_ptrs.data(), channels);
    }
    static void set_bus(AudioBusBuffers& bus, Sample** ptrs, int channels) {
        bus = AudioBusBuffers{};
        bus.numChannels = channels;
        // The two fields have different pointer types, so the choice is made at compile time; an
        // ordinary if would not compile for either sample type.
        if constexpr (sizeof(Sample) == 8)
            bus.channelBuffers64 = ptrs;
        else
            bus.channelBuffers32 = ptrs;
    }
    // Process data for n samples from `first` of every buffer.
    ProcessData data(int n, IParameterChanges* changes = nullptr) {
        // Value-initialised, so the event lists and output changes stay null unless the test sets
        // them.
        ProcessData d{};
        d.processMode = kRealtime;
        d.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
        // n must not exceed the length given to the constructor; it is not checked here.
        d.numSamples = n;
        d.numInputs = 1;
        d.numOutputs = 1;
        d.inputs = &in_bus;
        d.outputs = &out_bus;
        d.inputParameterChanges = changes;
        return d;
    }
    std::vector<std::vector<Sample>> in, out;
    std::vector<Sample*> in_ptrs, out_ptrs;
    AudioBusBuffers in_bus{}, out_bus{};
};

// A processor over EchoProgram, initialised and set up; released at scope end.
struct EchoProcessor {
    explicit EchoProcessor(double rate = 48000.0, int32 max_block = 1024, EchoSettings settings = {}) {
        // The settings and descriptor have to be in place before the processor is created and
        // initialised, because EchoProgram copies its settings when it is built. All five
        // descriptor-related and remaining values are overwritten here, so nothing leaks in from
        // an earlier test.
        echo_settings() = settings;
        echo_descriptor().inputs = settings.inputs;
        echo_descriptor().outputs = settings.outputs;
        echo_descriptor().midi_input = settings.midi_in;
        echo_descriptor().midi_output = settings.midi_out;
        p = new jsfx::vst3::Processor(echo_record());
        // The results are kept rather than asserted, so a test can check a refused initialise or
        // setup itself.
        init_result = p->initialize(nullptr);
        ProcessSetup setup{kRealtime, kSample32, max_block, rate};
        setup_result = p->setupProcessing(setup);
        p->setActive(true);
    }
    ~EchoProcessor() { p->release(); }
    // The destructor releases p, so a copy would release the same processor twice.
    EchoProcessor(const EchoProcessor&) = delete;
    EchoProcessor& operator=(const EchoProcessor&) = delete;
    jsfx::vst3::Processor* operator->() { return p; }
    EchoProgram& program() { return echo_of(*p); }
    jsfx::vst3::Processor* p;
    tresult init_result, setup_result;
};

}  // namespace vst3_test
