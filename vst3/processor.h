// jsfx::vst3::Processor: the audio component of an instance.
//
// Invariants:
// - `shared` is null until initialize; every entry point copes with a null instance (refusal or
//   silence), so calls out of order never crash.
// - Buffers, queues and the bypass ring are sized by setupProcessing, under the instance mutex; the
//   audio thread (process) only uses memory that already exists and holds the same mutex for the
//   whole call, so a setup from another thread never resizes what process is reading. A call that
//   finds the instance busy touches only the bypass ring (behind `ring_gate_`), its own queues and
//   atomics.
// - The bypass ring holds doubles written only by process (cleared by setup and activation); its
//   length is a power of two.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vst3/base/audio_effect.h"
#include "vst3/param_desc.h"
#include "vst3/plugin_record.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

struct ParamChange {
    int32_t offset;
    int32_t id;
    double value;
};

class Processor : public Steinberg::Vst::AudioEffect {
public:
    static constexpr std::size_t queue_capacity = 4096;
    static constexpr double max_sample_rate = 1536000.0;
    static constexpr int32_t max_block_limit = 1 << 20;

    // The record names the program and its descriptor; tests give their own.
    explicit Processor(const PluginRecord& record = plugin_record());
    ~Processor() override;

    // [main thread] Buses, folders, program, shared instance, registry entry, first init at
    // 48000 Hz / 1024. A repeated call replaces the instance and its registry entry.
    // kOutOfMemory when anything could not be made (the processor then holds no instance).
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
    // [main thread] The component's terminate; the instance stays.
    Steinberg::tresult terminate() override;
    // [main thread] Connects, then tells the other half the instance's id ("jsfx.shared").
    Steinberg::tresult connect(Steinberg::Vst::IConnectionPoint* other) override;
    // [main thread, inactive] Zeroes the bypass ring and jumps the crossfade to the bypass state.
    Steinberg::tresult setActive(Steinberg::TBool state) override;
    // [host thread, not audio] Restores / saves the state chunk (vst3/state_chunk.h).
    Steinberg::tresult setState(Steinberg::IBStream* state) override;
    Steinberg::tresult getState(Steinberg::IBStream* state) override;
    // [main thread, inactive] One mono or stereo output; mono or stereo inputs; never mono out of
    // a stereo first input.
    Steinberg::tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    // [any thread] 32 and 64 bit.
    Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    // [any thread] The published latency, rounded; 0 without an instance.
    Steinberg::uint32 getLatencySamples() override;
    // [main thread, inactive] Sizes buffers and the bypass ring; re-runs init on a rate or block
    // change. kNotInitialized before initialize; kInvalidArgument for a rate that is not finite and
    // positive or above max_sample_rate, or a block above max_block_limit; kOutOfMemory.
    Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // [audio thread, active] Always kResultOk. When the instance is busy: the input delayed by the
    // latency, its points kept for the next call (offline calls wait instead); silence when not set up.
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) override;
    // [any thread] The published tail in samples; kInfiniteTail for a negative tail.
    Steinberg::uint32 getTailSamples() override;
    // Tempo, time signature, transport state and positions.
    Steinberg::uint32 getProcessContextRequirements() override;

    // [audio thread] One parameter point.
    void apply_param_change(const ParamChange& change);
    // Slider points of busy calls that wait for the next call that owns the instance.
    std::size_t carried_points() const { return param_carry.size(); }
    // The longest time a process call has waited for the instance, in nanoseconds, and the number of
    // calls that found it busy and passed the input on (both for tests and benchmarks).
    int64_t longest_wait_ns() const { return longest_wait_ns_.load(std::memory_order_relaxed); }
    int64_t busy_calls() const { return busy_calls_.load(std::memory_order_relaxed); }
    void reset_wait_measures() {
        longest_wait_ns_.store(0, std::memory_order_relaxed);
        busy_calls_.store(0, std::memory_order_relaxed);
    }

    const std::shared_ptr<Shared>& instance() const { return shared; }
    bool bypassed() const { return bypass.load(std::memory_order_relaxed); }
    void set_bypass(bool on) { bypass.store(on, std::memory_order_relaxed); }
    double sample_rate_value() const { return sample_rate; }
    int32_t max_block_value() const { return max_block; }
    std::size_t bypass_ring_length() const { return bypass_ring[0].size(); }
    const std::string& preset_folder() const { return preset_folder_; }

private:
    void process_call(Steinberg::Vst::ProcessData& data);
    template <typename Sample>
    void process_block(Steinberg::Vst::ProcessData& data, int32_t first, int32_t end);
    void process_block64(Steinberg::Vst::ProcessData& data, int32_t first, int32_t end);
    void process_block32(Steinberg::Vst::ProcessData& data, int32_t first, int32_t end);
    void collect_param_points(Steinberg::Vst::ProcessData& data);
    void carry_point(const ParamChange& change);
    void busy_call(Steinberg::Vst::ProcessData& data);
    template <typename Sample>
    void pass_delayed_input(Steinberg::Vst::ProcessData& data);
    template <typename Sample>
    void feed_bypass_ring(const Steinberg::Vst::ProcessData& data, int32_t pos, int32_t n);
    int32_t bypass_delay(int32_t n) const;
    void take_ring();
    void give_ring() { ring_gate_.store(0, std::memory_order_release); }
    void sort_param_points();
    void silence_outputs(Steinberg::Vst::ProcessData& data, bool all_buses);
    void publish_latency();
    bool add_buses();
    void erase_registry_entry();

    const PluginRecord& record_;
    const ProgramDescriptor& d_;

    std::shared_ptr<Shared> shared;
    std::vector<ParamDesc> param_descs;
    double sample_rate = 0.0;
    int32_t max_block = 0;
    std::vector<std::vector<double>> in_buffers;
    std::vector<std::vector<double>> out_buffers;
    std::vector<ParamChange> param_queue;
    std::vector<ParamChange> param_scratch;  // merge space of the stable sort, same capacity
    std::vector<ParamChange> param_carry;    // slider points of busy calls, applied by the next owning call
    std::vector<double*> in_ptrs;
    std::vector<double*> out_ptrs;
    std::vector<MidiEvent> midi_in_queue;
    std::vector<MidiEvent> midi_out_queue;
    std::atomic<bool> bypass{false};
    double bypass_mix = 0.0;
    std::vector<double> bypass_ring[2];
    int32_t ring_pos = 0;
    // Who uses the bypass ring outside the instance mutex: 0 nobody, 1 a busy audio call, 2 setup or
    // activation replacing or clearing it. The audio thread never waits on it (it goes silent).
    std::atomic<int> ring_gate_{0};
    std::atomic<bool> prepared_{false};
    std::atomic<int64_t> longest_wait_ns_{0};
    std::atomic<double> wait_rate_{48000.0};  // the rate the audio thread's wait bound is taken at
    std::atomic<int64_t> busy_calls_{0};  // setupProcessing has sized the buffers for this instance
    std::string preset_folder_;
};

// [any thread] A new processor as IAudioProcessor (one reference), or null when memory runs out.
Steinberg::FUnknown* create_processor(void* context);

}  // namespace jsfx::vst3
