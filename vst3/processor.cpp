// Processor setup and lifecycle: construction, initialize, connection message, bus and sample-size
// negotiation, setupProcessing, activation, latency and tail, destruction. Audio is in
// processor_process.cpp.
#include "vst3/processor.h"

#include <cmath>
#include <new>
#include <thread>

#include "platform/folders.h"
#include "vst3/base/strings.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "vst3/state_chunk.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The labels name the channel pairs after the main pair 1-2, so entry 0 is the second pair.
// add_buses limits its count to 7 to stay inside this array; the two have to change together.
constexpr const char* aux_input_names[7] = {"Input 3-4",   "Input 5-6",   "Input 7-8",  "Input 9-10",
                                            "Input 11-12", "Input 13-14", "Input 15-16"};

// Hosts read the latency at setup and activation, before any block has run the block section.
void publish_coming_latency(Shared& s) {
    const double lat = s.host.program().coming_latency();
    s.latency.exchange(lat > 0.0 ? lat : 0.0);  // not a number gives 0
}

// Gives the smallest power of two that holds two seconds plus one block, so that positions can
// wrap with a bit mask. At 48000 Hz and 1024 samples, 97024 are wanted and 131072 are returned.
// The largest accepted rate and block want 4120576 and get 4194304, which still fits the int32_t
// positions used on the ring.
std::size_t ring_length_for(double rate, int32_t block) {
    const double wanted = std::trunc(2.0 * rate) + block;  // both bounded by setupProcessing's checks
    std::size_t length = 1;
    while (static_cast<double>(length) < wanted) length <<= 1;
    return length;
}

}  // namespace

// The record and its descriptor are held by reference, so both must outlive the processor.
Processor::Processor(const PluginRecord& record) : record_(record), d_(*record.descriptor()) {
    setControllerClass(record.controller_cid);
    process_context_requirements_ = IProcessContextRequirements::kNeedTempo |
                                    IProcessContextRequirements::kNeedTimeSignature |
                                    IProcessContextRequirements::kNeedTransportState |
                                    IProcessContextRequirements::kNeedProjectTimeMusic;
}

Processor::~Processor() { erase_registry_entry(); }

// Does nothing while there is no instance, so the failure path of initialize can call it at any
// stage. It leaves `shared` itself alone; a caller that drops the instance must call this first,
// because the id is read from it.
void Processor::erase_registry_entry() {
    if (shared) SharedRegistry::instance().erase(shared->registry_id);
}

bool Processor::add_buses() {
    // A repeated initialize would otherwise add a second set of buses behind the first.
    removeAllBusses();
    // The main input is added whatever the program's input count is, and process_block feeds
    // program channels 0 and 1 from it.
    if (!addAudioInput(u"Stereo In", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive)) return false;
    if (d_.inputs >= 5) {
        // An odd count rounds up to a whole pair, and the main bus takes one pair away: 5 inputs
        // give (5 + 1) / 2 - 1 = 2 auxiliary buses, 16 give 7. More inputs than that add no bus,
        // matching the 16 channels that process_block reads from the host.
        const int32_t aux = std::min((d_.inputs + 1) / 2 - 1, 7);
        for (int32_t i = 0; i < aux; ++i)
            if (!addAudioInput(utf8_to_utf16(aux_input_names[i]), SpeakerArr::kStereo, kAux, 0)) return false;
    } else if (d_.inputs >= 3) {
        // With 3 or 4 inputs there is just one extra pair. Like the other auxiliary buses it is
        // not marked active by default.
        if (!addAudioInput(u"Sidechain", SpeakerArr::kStereo, kAux, 0)) return false;
    }
    if (!addAudioOutput(u"Stereo Out", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive)) return false;
    if (d_.midi_input == 1 && !addEventInput(u"MIDI In", 16, kMain, BusInfo::kDefaultActive)) return false;
    if (d_.midi_output == 1 && !addEventOutput(u"MIDI Out", 16, kMain, BusInfo::kDefaultActive)) return false;
    return true;
}

tresult Processor::initialize(FUnknown* context) {
    const tresult base = AudioEffect::initialize(context);
    if (base != kResultOk) return base;
    try {
        if (!add_buses()) return kOutOfMemory;

        // The environment variable wins over the default folder. The folder is set only when it
        // could be made; otherwise the setting stays as it was.
        std::string gmem_folder = platform::env("JSFX_GMEM_DIR");
        if (gmem_folder.empty()) gmem_folder = platform::default_gmem_folder();
        if (!gmem_folder.empty() && platform::make_folders(gmem_folder)) set_gmem_folder(gmem_folder);
        preset_folder_ = platform::env("QUORVEL_PRESETS_DIR");
        if (preset_folder_.empty()) preset_folder_ = platform::default_preset_folder();
        set_preset_folder(preset_folder_);

        std::unique_ptr<Program> program;
        record_.program_factory(program);
        // The new instance and its parameter descriptions are complete before the registry is
        // touched, so other code can never look up a half-built one.
        auto fresh = std::make_shared<Shared>(std::move(program), d_);
        auto descs = build_param_descs(d_);

        // The old instance (a repeated initialize) leaves the registry before the new one enters.
        erase_registry_entry();
        shared.reset();
        // `shared` is still null here. If the insertion throws, the handler finds no instance to
        // erase and the new one is freed with `fresh`.
        SharedRegistry::instance().insert(fresh);
        shared = std::move(fresh);
        param_descs = std::move(descs);
    } catch (...) {
        erase_registry_entry();
        shared.reset();
        return kOutOfMemory;
    }

    // Until setupProcessing has sized the buffers for the new instance, process answers with
    // silence.
    prepared_ = false;
    // These are starting values that setupProcessing compares with the host's. A host that then
    // asks for exactly 48000 Hz and 1024 samples does not make init run a second time.
    sample_rate = 48000.0;
    max_block = 1024;
    Shared& s = *shared;
    // The instance is already in the registry, so others may reach it while its first init runs.
    // The lock is held until the return.
    std::lock_guard<std::mutex> lock(s.mutex);
    Program& p = s.host.program();
    // The graphics state lives in the shared instance and the program only points to it. Both this
    // pointer and gfx_hq are set before run_init, so init code already finds them.
    p.gfx = &s.gfx;
    try {
        // Any non-empty value of the variable gives 0; without it the program starts with 1.
        p.gfx_hq = platform::env("JSFX_GFX_EXACT").empty() ? 1.0 : 0.0;
        s.host.set_rate(sample_rate, max_block);
        s.host.run_init(false);
    } catch (...) {
        return kOutOfMemory;
    }
    s.latency.exchange(published_latency(p));
    s.tail.exchange(p.ext_tail_size);
    return kResultOk;
}

// The registry entry stays too, until the destructor or the next initialize erases it.
tresult Processor::terminate() { return AudioEffect::terminate(); }

tresult Processor::connect(IConnectionPoint* other) {
    tresult result = kResultFalse;
    try {
        result = AudioEffect::connect(other);
        if (result != kResultOk || !shared) return result;  // a refused connection sends nothing
        IMessage* message = allocateMessage();
        // Without a message the two halves are still connected, so the result of the connection is
        // returned rather than an error.
        if (!message) return result;
        message->setMessageID("jsfx.shared");
        // Only the registry id travels in the message, not a pointer to the instance.
        if (IAttributeList* attributes = message->getAttributes()) attributes->setInt("id", shared->registry_id);
        sendMessage(message);
        // allocateMessage hands over a reference, which has to be given back once the message is
        // sent.
        message->release();
    } catch (...) {
        // Out of memory while connecting or sending: the host must never see it; the controller then
        // stays without an instance, as for a message that never arrived.
        return result == kResultOk ? kResultOk : kOutOfMemory;
    }
    return result;
}

tresult Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) {
    const auto mono_or_stereo = [](SpeakerArrangement a) { return a == SpeakerArr::kMono || a == SpeakerArr::kStereo; };
    // The request is checked completely before the base class sees it, so a refusal leaves the
    // current arrangement as it was.
    if (numOuts != 1 || !outputs || !mono_or_stereo(outputs[0])) return kResultFalse;
    if (numIns < 0 || (numIns > 0 && !inputs)) return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (!mono_or_stereo(inputs[i])) return kResultFalse;
    // Only the first input is compared with the output: stereo into mono is refused, while mono
    // into stereo is accepted.
    if (numIns > 0 && outputs[0] == SpeakerArr::kMono && inputs[0] == SpeakerArr::kStereo) return kResultFalse;
    // The input bus cannot be taken away: agreeing to "no input" would report an arrangement the
    // plug-in does not have.
    if (numIns == 0 && getBusCount(kAudio, kInput) > 0) return kResultFalse;
    return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult Processor::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 Processor::getLatencySamples() {
    if (!shared) return 0;
    const double lat = std::round(shared->latency.load());
    // Written as a negation so that not a number also gives 0. 12.5 is rounded to 13, and values
    // too large for 32 bits give the largest one.
    if (!(lat > 0.0)) return 0;
    return lat >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32>(lat);
}

uint32 Processor::getTailSamples() {
    if (!shared) return 0;
    const double t = shared->tail.load();
    if (t < 0) return kInfiniteTail;
    // Rounds to the nearest sample, so 1.5 gives 2, while a tail from 0 up to but not including 1
    // counts as none. The upper limit stays one below kInfiniteTail, so a long finite tail is
    // never reported as endless.
    if (t >= 1) return static_cast<uint32>(std::fmin(t + 0.5, 4294967294.0));
    return 0;
}

uint32 Processor::getProcessContextRequirements() { return process_context_requirements_; }

tresult Processor::setupProcessing(ProcessSetup& setup) {
    if (!shared) return kNotInitialized;
    const double rate = setup.sampleRate;
    // The upper bound also keeps ring_length_for within the range of its result and of the ring
    // positions.
    if (!std::isfinite(rate) || rate <= 0.0 || rate > max_sample_rate) return kInvalidArgument;
    if (setup.maxSamplesPerBlock > max_block_limit) return kInvalidArgument;
    // A block size of zero or less becomes 1, so the buffers are never empty and process_block's
    // chunks always advance.
    const int32_t n = std::max(setup.maxSamplesPerBlock, 1);
    const std::size_t ins = static_cast<std::size_t>(std::max(d_.inputs, 0));
    const std::size_t outs = static_cast<std::size_t>(std::max(d_.outputs, 0));

    // Everything is made first, then swapped in under the lock: a failure changes nothing.
    std::vector<std::vector<double>> new_in, new_out;
    std::vector<double*> new_in_ptrs, new_out_ptrs;
    std::vector<double> ring[2];
    try {
        new_in.assign(ins, std::vector<double>(static_cast<std::size_t>(n), 0.0));
        new_out.assign(outs, std::vector<double>(static_cast<std::size_t>(n), 0.0));
        new_in_ptrs.assign(ins, nullptr);
        new_out_ptrs.assign(outs, nullptr);
        const std::size_t length = ring_length_for(rate, n);
        ring[0].assign(length, 0.0);
        ring[1].assign(length, 0.0);
        // The audio side treats these capacities as hard limits. reserve does nothing when the
        // room is already there, so a repeated setup leaves the lists alone.
        param_queue.reserve(queue_capacity);
        param_scratch.reserve(queue_capacity);
        param_carry.reserve(queue_capacity);
        midi_in_queue.reserve(queue_capacity);
        midi_out_queue.reserve(queue_capacity);
    } catch (...) {
        return kOutOfMemory;
    }

    Shared& s = *shared;
    {
        // The old buffers end up in the local vectors, which outlive this scope, so they are freed
        // after the lock is released and the audio thread does not wait for that.
        std::lock_guard<std::mutex> lock(s.mutex);
        Program& p = s.host.program();
        in_buffers.swap(new_in);
        out_buffers.swap(new_out);
        in_ptrs.swap(new_in_ptrs);
        out_ptrs.swap(new_out_ptrs);
        // The mutex is not enough for the ring: a busy audio call runs without the mutex and uses
        // the ring under the gate. The position is reset inside the gate because such a call moves
        // it too.
        take_ring();
        bypass_ring[0].swap(ring[0]);
        bypass_ring[1].swap(ring[1]);
        ring_pos = 0;
        give_ring();
        // Init is costly and resets the program, so an unchanged setup skips it. The buffers and
        // the ring have been renewed either way.
        if (rate != sample_rate || n != max_block) {
            const bool rate_changed = rate != sample_rate;
            sample_rate = rate;
            max_block = n;
            s.host.set_rate(rate, n);
            // Set only for the time of the init and only when the rate changed; both ways out of
            // run_init clear it again.
            s.gfx_suspended.exchange(rate_changed);
            try {
                s.host.run_init(rate_changed);
            } catch (...) {
                s.gfx_suspended.exchange(false);
                return kOutOfMemory;
            }
            s.gfx_suspended.exchange(false);
        }
        publish_coming_latency(s);
        p.touch_memory();
        wait_rate_.store(rate, std::memory_order_relaxed);
        // Set last, because a busy call reads it without the mutex and takes it to mean that the
        // ring and the queues have their sizes.
        prepared_ = true;
    }
    return AudioEffect::setupProcessing(setup);
}

void Processor::take_ring() {
    // A failed exchange stores the value it found in `expected`. Without the reset below, the next
    // try would accept 1 and take the ring away from a busy call. The acquire pairs with the
    // release in give_ring.
    int expected = 0;
    while (!ring_gate_.compare_exchange_weak(expected, 2, std::memory_order_acquire)) {
        expected = 0;
        std::this_thread::yield();  // a busy audio call is using it for one block at most
    }
}

tresult Processor::setActive(TBool state) {
    // Deactivation goes straight to the base class; the clearing is done when the processor is
    // switched on.
    if (state && shared) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        take_ring();
        for (std::vector<double>& channel : bypass_ring) std::fill(channel.begin(), channel.end(), 0.0);
        give_ring();
        // The mix starts at its goal, so the first block after activation does not begin with a
        // crossfade.
        bypass_mix = bypassed() ? 1.0 : 0.0;
        // Hosts reactivate around exports and rate changes: nothing from before may come out after.
        Program& p = shared->host.program();
        p.reset_audio_state();
        publish_coming_latency(*shared);
        p.touch_memory();
    }
    return AudioEffect::setActive(state);
}

tresult Processor::setState(IBStream* state) { return read_state_chunk(shared.get(), state, bypass); }

tresult Processor::getState(IBStream* state) { return write_state_chunk(shared.get(), param_descs, bypassed(), state); }

FUnknown* create_processor(void*) {
    Processor* p = new (std::nothrow) Processor;
    // The base classes contain FUnknown more than once, so the cast names the interface whose
    // pointer the caller receives.
    return p ? static_cast<IAudioProcessor*>(p) : nullptr;
}

}  // namespace jsfx::vst3
