// The audio callback: transport, sample-accurate parameter points, chunked program runs, MIDI
// conversion, and the 10 ms bypass crossfade against the input delayed by the reported latency.
//
// [audio thread] Nothing here allocates: every list was reserved by setupProcessing and points or
// events beyond that capacity are dropped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/float_mode.h"
#include "runtime/block_runner.h"
#include "vst3/processor.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The 32 and 64 bit channel arrays share one union in AudioBusBuffers, so the sample type must
// match the call's symbolicSampleSize. process_call and busy_call choose it from that field.
template <typename Sample>
Sample** channels_of(const AudioBusBuffers& bus);
template <>
float** channels_of<float>(const AudioBusBuffers& bus) {
    return bus.channelBuffers32;
}
template <>
double** channels_of<double>(const AudioBusBuffers& bus) {
    return bus.channelBuffers64;
}

// The bus's channel array when it has channels and an array, else null.
template <typename Sample>
Sample** usable_channels(const AudioBusBuffers* buses, int32 count, int32 index) {
    // A missing bus and a bus without channels look the same to callers: they get null and use
    // silence instead.
    if (!buses || index >= count || buses[index].numChannels < 1) return nullptr;
    return channels_of<Sample>(buses[index]);
}

// Clamps to 0..1 first, so the result is a valid MIDI data byte: 0.5 gives 63.5, which rounds to
// 64, and anything from 1 up gives 127.
uint8_t scaled_7bit(float value) {
    const float v = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN -> 0
    return static_cast<uint8_t>(std::lround(127.0f * v));
}

// Fills only the three message bytes; the caller has already set the offset. False means the event
// has no counterpart here, and the caller drops it.
bool to_midi(const Event& e, MidiEvent& m) {
    switch (e.type) {
        case Event::kNoteOnEvent:
            // The low four bits of a status byte carry the channel, so the mask keeps a larger
            // channel number from changing the message kind.
            m.msg[0] = static_cast<uint8_t>(0x90 + (e.noteOn.channel & 15));
            m.msg[1] = static_cast<uint8_t>(e.noteOn.pitch);
            m.msg[2] = scaled_7bit(e.noteOn.velocity);
            return true;
        case Event::kNoteOffEvent:
            m.msg[0] = static_cast<uint8_t>(0x80 + (e.noteOff.channel & 15));
            m.msg[1] = static_cast<uint8_t>(e.noteOff.pitch);
            m.msg[2] = scaled_7bit(e.noteOff.velocity);
            return true;
        case Event::kPolyPressureEvent:
            m.msg[0] = static_cast<uint8_t>(0xA0 + (e.polyPressure.channel & 15));
            m.msg[1] = static_cast<uint8_t>(e.polyPressure.pitch);
            m.msg[2] = scaled_7bit(e.polyPressure.pressure);
            return true;
        case Event::kLegacyMIDICCOutEvent: {
            const LegacyMIDICCOutEvent& cc = e.midiCCOut;
            const uint8_t c = static_cast<uint8_t>(cc.channel & 15);
            const auto v1 = static_cast<uint8_t>(cc.value), v2 = static_cast<uint8_t>(cc.value2);
            // Controller numbers below 128 are real MIDI controllers. The special numbers above
            // them stand for messages of another kind and choose the status byte.
            if (cc.controlNumber < 128) {
                m.msg[0] = 0xB0 + c, m.msg[1] = cc.controlNumber, m.msg[2] = v1;
            } else if (cc.controlNumber == kAfterTouch) {
                // Channel pressure and program change carry a single data byte, so the third byte
                // is zeroed.
                m.msg[0] = 0xD0 + c, m.msg[1] = v1, m.msg[2] = 0;
            } else if (cc.controlNumber == kCtrlPitchBend) {
                // The two values keep their order, the low seven bits of the bend first. to_event
                // writes them back the same way.
                m.msg[0] = 0xE0 + c, m.msg[1] = v1, m.msg[2] = v2;
            } else if (cc.controlNumber == kCtrlProgramChange) {
                m.msg[0] = 0xC0 + c, m.msg[1] = v1, m.msg[2] = 0;
            } else if (cc.controlNumber == kCtrlPolyPressure) {
                m.msg[0] = 0xA0 + c, m.msg[1] = v1, m.msg[2] = v2;
            } else {
                return false;
            }
            return true;
        }
        default:
            return false;
    }
}

// The reverse of to_midi for channel messages. It sets neither bus nor sample offset;
// process_block fills those in before the call.
bool to_event(const MidiEvent& m, Event& e) {
    const uint8_t status = m.msg[0], c = status & 15, hi = status & 0xF0;
    // Refuses bytes that are no status byte and all system messages, from 0xF0 up.
    if (status < 0x80 || status >= 0xF0) return false;
    // A note-on with velocity 0 means note-off in MIDI, so it falls through to the next branch,
    // which accepts both 0x80 and 0x90.
    if (hi == 0x90 && m.msg[2] != 0) {
        e.type = Event::kNoteOnEvent;
        // The velocity goes back to 0..1, so 64 becomes about 0.504, which scaled_7bit turns into
        // 64 again. The -1 says that the note has no id.
        e.noteOn = NoteOnEvent{c, m.msg[1], 0.0f, m.msg[2] / 127.0f, 0, -1};
    } else if (hi == 0x80 || hi == 0x90) {
        e.type = Event::kNoteOffEvent;
        e.noteOff = NoteOffEvent{c, m.msg[1], m.msg[2] / 127.0f, -1, 0.0f};
    } else {
        e.type = Event::kLegacyMIDICCOutEvent;
        uint8_t number = 0;
        switch (hi) {
            case 0xB0: number = m.msg[1]; break;
            case 0xA0: number = kCtrlPolyPressure; break;
            case 0xC0: number = kCtrlProgramChange; break;
            case 0xD0: number = kAfterTouch; break;
            default: number = kCtrlPitchBend; break;  // 0xE0
        }
        // For a controller the first data byte has become the number, so the value is the second
        // one. The other kinds pass their data bytes on from the first.
        if (hi == 0xB0)
            e.midiCCOut = LegacyMIDICCOutEvent{number, static_cast<int8>(c), static_cast<int8>(m.msg[2]), 0};
        else
            e.midiCCOut = LegacyMIDICCOutEvent{number, static_cast<int8>(c), static_cast<int8>(m.msg[1]),
                                               static_cast<int8>(m.msg[2])};
    }
    return true;
}

}  // namespace

// The first two cases touch only atomics, so busy_call may use them without the instance mutex.
// The slider case below changes the program and needs the mutex held.
void Processor::apply_param_change(const ParamChange& change) {
    if (change.id == bypass_param_id) {
        set_bypass(change.value >= 0.5);
        return;
    }
    if (change.id == edit_state_param_id) {
        // Maps 0..1 onto 0..65535, so 0.5 gives 32767.5, which rounds to 32768. A newer value
        // replaces one that has not been picked up yet.
        const double v = change.value > 0.0 ? std::fmin(change.value, 1.0) : 0.0;  // NaN -> 0
        shared->pending_edit.exchange(static_cast<int32_t>(std::lround(v * 65535.0)));
        return;
    }
    const ParamDesc* desc = find_param_desc(param_descs, change.id);
    // Ids that belong to no known parameter are ignored.
    if (!desc) return;
    shared->forget_host_value(change.id);  // the host's newest word on this slider
    apply_normalized_value(shared->host, *desc, change.value);
}

// Every point of the call is read. A point at or past the call's end is the value the host ends the
// block at: it is applied at the last sample. Past the reserved capacity every queue still delivers
// its last point, so the block ends at the host's values.
void Processor::collect_param_points(ProcessData& data) {
    param_queue.clear();
    IParameterChanges* changes = data.inputParameterChanges;
    if (!changes) return;
    const std::size_t capacity = param_queue.capacity();
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        const std::size_t later = static_cast<std::size_t>(queues - q - 1);  // a place kept for each
        for (int32 k = 0; k < points; ++k) {
            const std::size_t room = capacity - param_queue.size();
            if (room == 0) return;  // never grow on this thread
            const bool last = k == points - 1;
            // A point that is not the last of its queue is taken only while room remains for this
            // queue's last point and one for each later queue. With three queues, the first takes
            // such points while more than 3 places are free, which leaves at least 3 afterwards.
            if (!last && room <= later + 1) continue;
            int32 offset = 0;
            ParamValue value = 0;
            if (queue->getPoint(k, offset, value) != kResultOk) continue;
            // The block loop in process_call starts at 0 and moves on to the next point's offset,
            // so a negative one would send it backwards.
            if (offset < 0) continue;
            // In a call of 512 samples, offset 512 becomes 511. With no samples there is nothing
            // to clamp to, and process_call applies the points without looking at offsets.
            if (data.numSamples > 0 && offset >= data.numSamples) offset = data.numSamples - 1;
            param_queue.push_back(ParamChange{offset, static_cast<int32_t>(id), value});
        }
    }
}

// A slider point of a busy call waits for the next call that owns the instance. When the reserved
// queue is full, a newer value of a slider already waiting replaces it.
void Processor::carry_point(const ParamChange& change) {
    // The offset belonged to a block that is over; the next owning call applies the point before
    // its first sample.
    const ParamChange carried{0, change.id, change.value};
    if (param_carry.size() < param_carry.capacity()) {
        param_carry.push_back(carried);
        return;
    }
    // The search runs from the back because the newest entry of a slider is applied last and so
    // decides its value.
    for (auto it = param_carry.rbegin(); it != param_carry.rend(); ++it)
        if (it->id == change.id) {
            it->value = change.value;
            return;
        }
}

// Stable by offset, in the reserved scratch space: insertion for short runs, bottom-up merge above.
void Processor::sort_param_points() {
    const std::size_t n = param_queue.size();
    const auto before = [](const ParamChange& a, const ParamChange& b) { return a.offset < b.offset; };
    constexpr std::size_t run = 16;
    // Each run of 16 is sorted in place. An item moves only past strictly later offsets, so points
    // at the same offset keep the order they arrived in.
    for (std::size_t lo = 0; lo < n; lo += run) {
        const std::size_t hi = std::min(lo + run, n);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const ParamChange item = param_queue[i];
            std::size_t j = i;
            for (; j > lo && before(item, param_queue[j - 1]); --j) param_queue[j] = param_queue[j - 1];
            param_queue[j] = item;
        }
    }
    if (n <= run) return;
    param_scratch.resize(n);  // within the reserved capacity
    ParamChange* from = param_queue.data();
    ParamChange* to = param_scratch.data();
    // Each pass merges neighbouring runs into the other array and the two swap roles. 40 points
    // take two passes, widths 16 and 32, and end in param_queue; 20 points take one and end in the
    // scratch space.
    for (std::size_t width = run; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds stop at n, so a run without a partner merges with an empty one and is
            // simply copied. On equal offsets std::merge takes from the first range, which keeps
            // the sort stable.
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, before);
        }
        std::swap(from, to);
    }
    // After an odd number of passes the sorted points lie in the scratch space and have to be
    // copied back, since callers read param_queue.
    if (from != param_queue.data()) std::copy(from, from + n, param_queue.data());
}

void Processor::silence_outputs(ProcessData& data, bool all_buses) {
    if (!data.outputs || data.numOutputs < 1 || data.numSamples <= 0) return;
    // Without `all_buses` only the first output bus is cleared, the one that the normal path
    // writes.
    const int32 buses = all_buses ? data.numOutputs : 1;
    const bool wide = data.symbolicSampleSize == kSample64;
    const std::size_t bytes = static_cast<std::size_t>(data.numSamples) * (wide ? sizeof(double) : sizeof(float));
    for (int32 b = 0; b < buses; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        // The sample type matters only for the byte count, as all bits zero is 0.0 in either
        // width. Null channel arrays and null channels are skipped.
        void** ch = wide ? reinterpret_cast<void**>(bus.channelBuffers64) : reinterpret_cast<void**>(bus.channelBuffers32);
        if (!ch) continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
            if (ch[c]) std::memset(ch[c], 0, bytes);
    }
}

// Reads the program, so the instance mutex must be held. The change flag is raised only when the
// value differs from the one last published, not after every block.
void Processor::publish_latency() {
    Program& p = shared->host.program();
    shared->tail.exchange(p.ext_tail_size);
    const double lat = published_latency(p);
    if (lat != shared->latency.load()) {
        shared->latency.exchange(lat);
        shared->latency_changed.exchange(true);
    }
}

tresult Processor::process(ProcessData& data) {
    try {
        process_call(data);
    } catch (...) {  // nothing in the call is meant to throw; the host must never see it if it does
        silence_outputs(data, true);
    }
    return kResultOk;
}

void Processor::process_call(ProcessData& data) {
    if (data.numSamples < 0 || !shared) return;
    // Stays in force until the call returns, whichever way it leaves.
    platform::DenormalsOff denormals_off;
    Shared& s = *shared;
    // Only tries, so that a holder on another thread cannot block the audio thread without limit.
    std::unique_lock<std::mutex> lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        const auto asked = std::chrono::steady_clock::now();
        if (data.processMode == kOffline) {
            lock.lock();  // nothing plays live in an offline render: waiting costs nothing there
        } else if (s.wait.load() > 0) {
            // A waiting holder is brief: wait for it, but never past a tenth of this call's period,
            // after which the call passes the input on as a busy call does.
            const double rate = wait_rate_.load(std::memory_order_relaxed);
            // 512 samples at 48000 Hz last about 10.67 ms, so the wait ends after about 1.07 ms.
            // The rate comes from an atomic because sample_rate belongs to whoever holds the
            // mutex.
            const auto limit = asked + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(0.1 * data.numSamples / rate));
            // The lock is tried before the clock is read, so at least one more attempt is made
            // even when the limit has already passed.
            while (!lock.try_lock() && std::chrono::steady_clock::now() < limit) {
            }
        }
        if (!lock.owns_lock()) {
            busy_calls_.fetch_add(1, std::memory_order_relaxed);
            busy_call(data);
            return;
        }
        // Reached only by calls that found the instance taken and then got it; a lock won at the
        // first try is not measured.
        const int64_t waited =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - asked).count();
        if (waited > longest_wait_ns_.load(std::memory_order_relaxed))
            longest_wait_ns_.store(waited, std::memory_order_relaxed);
    }
    if (!prepared_) {  // process before setupProcessing: nothing is sized yet
        silence_outputs(data, true);
        return;
    }

    // Carried points are older than anything in this call, so they go first and this call's points
    // for the same slider override them.
    for (const ParamChange& change : param_carry) apply_param_change(change);
    param_carry.clear();

    if (const ProcessContext* ctx = data.processContext) {
        // Fields that the host does not mark valid get neutral values: 120 beats per minute, 4/4
        // and beat 0. The position in seconds comes from the context's own rate, so 96000 samples
        // at 48000 Hz give 2 seconds.
        const double tempo = (ctx->state & ProcessContext::kTempoValid) ? ctx->tempo : 120.0;
        const double seconds =
            ctx->sampleRate > 0.0 ? static_cast<double>(ctx->projectTimeSamples) / ctx->sampleRate : 0.0;
        const double beats = (ctx->state & ProcessContext::kProjectTimeMusicValid) ? ctx->projectTimeMusic : 0.0;
        const bool sig = (ctx->state & ProcessContext::kTimeSigValid) != 0;
        const int32 playing = (ctx->state & ProcessContext::kPlaying) ? 1 : 0;
        s.host.set_transport(playing, sig ? ctx->timeSigNumerator : 4, sig ? ctx->timeSigDenominator : 4, tempo,
                             seconds, beats);
    }

    collect_param_points(data);
    sort_param_points();

    const bool has_outputs = data.numOutputs > 0 && data.outputs;
    // Hosts may send a call without audio just to deliver parameters. All points are applied at
    // once and the program does not run.
    if (data.numSamples == 0 || !has_outputs) {
        for (const ParamChange& change : param_queue) apply_param_change(change);
        return;
    }

    int32_t p = 0;
    std::size_t i = 0;
    // Cuts the call at each parameter point. With 512 samples and points at 0, 100 and 100, the
    // first is applied before samples 0 to 99 and the other two before 100 to 511. This relies on
    // the offsets being sorted and inside the call: each round uses up those at p, so the next end
    // lies beyond it.
    while (p < data.numSamples) {
        while (i < param_queue.size() && param_queue[i].offset == p) apply_param_change(param_queue[i++]);
        const int32_t end = i < param_queue.size() ? param_queue[i].offset : data.numSamples;
        if (data.symbolicSampleSize == kSample64)
            process_block64(data, p, end);
        else
            process_block32(data, p, end);
        p = end;
    }
    publish_latency();
    return;
}

// The instance is busy: the host's points are kept, and the output is the input delayed by the
// reported latency (what a full bypass gives), so the block is neither lost nor silent.
void Processor::busy_call(ProcessData& data) {
    // Without a setup there is no ring to read, and the queues may have no room reserved.
    if (!prepared_) {
        silence_outputs(data, true);
        return;
    }
    // The points are not sorted here: their offsets are dropped when they are carried, and the
    // points of one parameter already stand in the host's order.
    collect_param_points(data);
    for (const ParamChange& change : param_queue) {
        if (change.id == bypass_param_id || change.id == edit_state_param_id)
            apply_param_change(change);  // touch no program state
        else
            carry_point(change);
    }
    if (data.numSamples == 0 || data.numOutputs < 1 || !data.outputs) return;
    int expected = 0;
    // The strong form fails only when the ring really is taken. The weak one may fail for no
    // reason, and here that would silence a block because there is no retry.
    if (!ring_gate_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        silence_outputs(data, false);  // setup is replacing the ring
        return;
    }
    if (data.symbolicSampleSize == kSample64)
        pass_delayed_input<double>(data);
    else
        pass_delayed_input<float>(data);
    give_ring();
}

// Limits the delay to what the ring still holds after n new samples were written. With a ring of
// 131072 and 1024 new samples the limit is 130047; a longer delay could read places that were just
// overwritten. A latency that is negative or not a number gives 0.
int32_t Processor::bypass_delay(int32_t n) const {
    const int32_t mask = static_cast<int32_t>(bypass_ring[0].size() - 1);
    const double rounded = std::round(shared->latency.load());
    const double room = static_cast<double>(mask - n);
    return static_cast<int32_t>(rounded > 0.0 ? std::fmin(rounded, std::fmax(room, 0.0)) : 0.0);
}

// The ring takes the input before any output is written: host buffers may be in place.
template <typename Sample>
void Processor::feed_bypass_ring(const ProcessData& data, int32_t pos, int32_t n) {
    const int32_t input_buses = data.inputs ? std::min(data.numInputs, int32_t{8}) : 0;
    Sample** main_in = usable_channels<Sample>(data.inputs, input_buses, 0);
    const int32_t main_in_count = main_in ? data.inputs[0].numChannels : 0;
    const int32_t mask = static_cast<int32_t>(bypass_ring[0].size() - 1);
    const Sample* src0 = main_in ? main_in[0] : nullptr;
    // A mono input fills both sides of the ring, so a bypassed stereo output carries it left and
    // right. Without a usable input the ring takes zeros, which keeps its timing intact.
    const Sample* src1 = main_in ? (main_in_count == 1 ? main_in[0] : main_in[1]) : nullptr;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t w = (ring_pos + k) & mask;
        bypass_ring[0][static_cast<std::size_t>(w)] = src0 ? static_cast<double>(src0[pos + k]) : 0.0;
        bypass_ring[1][static_cast<std::size_t>(w)] = src1 ? static_cast<double>(src1[pos + k]) : 0.0;
    }
}

template <typename Sample>
void Processor::pass_delayed_input(ProcessData& data) {
    const AudioBusBuffers& out_bus = data.outputs[0];
    Sample** out = out_bus.numChannels > 0 ? channels_of<Sample>(out_bus) : nullptr;
    const int32_t mask = static_cast<int32_t>(bypass_ring[0].size() - 1);
    for (int32_t pos = 0; pos < data.numSamples;) {
        // Pieces of at most half the ring (the block size belongs to setup, which may be at work).
        const int32_t n = std::min((mask + 1) / 2, data.numSamples - pos);
        // Each piece is stored before the same samples of the output are written, and later pieces
        // are not touched yet, so this also works when input and output share their buffers.
        feed_bypass_ring<Sample>(data, pos, n);
        const int32_t delay = bypass_delay(n);
        for (int32_t c = 0; out && c < out_bus.numChannels; ++c) {
            Sample* target = out[c];
            if (!target) continue;
            for (int32_t k = 0; k < n; ++k) {
                // The index may be negative before the mask. With ring_pos 10, k 0, delay 100 and
                // a mask of 131071, -90 becomes 130982, which is 90 places back from the end.
                const std::size_t r = static_cast<std::size_t>((ring_pos + k - delay) & mask);
                // The ring keeps two channels; further output channels get silence.
                target[pos + k] = c < 2 ? static_cast<Sample>(bypass_ring[c][r]) : Sample(0);
            }
        }
        // Moves even when the output has no channels, so the ring's timeline matches the host's
        // for the next call.
        ring_pos = (ring_pos + n) & mask;
        pos += n;
    }
}

void Processor::process_block64(ProcessData& data, int32_t first, int32_t end) {
    process_block<double>(data, first, end);
}

void Processor::process_block32(ProcessData& data, int32_t first, int32_t end) {
    process_block<float>(data, first, end);
}

template <typename Sample>
void Processor::process_block(ProcessData& data, int32_t first, int32_t end) {
    constexpr int32_t max_input_buses = 8;
    const int32_t input_buses = data.inputs ? std::min(data.numInputs, max_input_buses) : 0;
    const int32_t program_inputs = static_cast<int32_t>(in_buffers.size());
    const int32_t program_outputs = static_cast<int32_t>(out_buffers.size());
    const AudioBusBuffers& out_bus = data.outputs[0];
    Sample** out_channels = out_bus.numChannels > 0 ? channels_of<Sample>(out_bus) : nullptr;
    const int32_t out_count = out_channels ? out_bus.numChannels : 0;
    const std::size_t ring_length = bypass_ring[0].size();
    const int32_t mask = static_cast<int32_t>(ring_length - 1);
    const bool midi_in = data.inputEvents && d_.midi_input == 1;
    const bool midi_out = data.outputEvents && d_.midi_output == 1;

    for (int32_t pos = first; pos < end;) {
        // The program's buffers hold max_block samples, so a host that sends more than it
        // announced is served in several chunks.
        const int32_t n = std::min(max_block, end - pos);

        for (int32_t c = 0; c < program_inputs; ++c) {
            double* buffer = in_buffers[static_cast<std::size_t>(c)].data();
            const Sample* source = nullptr;
            if (c < 16) {
                // Program channels come in pairs from the buses: channel 5 is the second channel
                // of bus 2. A mono bus supplies both channels of its pair, because the index is
                // limited to its last channel.
                if (Sample** bus = usable_channels<Sample>(data.inputs, input_buses, c / 2))
                    source = bus[std::min(c % 2, data.inputs[c / 2].numChannels - 1)];
            }
            if (source)
                for (int32_t k = 0; k < n; ++k) buffer[k] = static_cast<double>(source[pos + k]);
            else
                std::fill(buffer, buffer + n, 0.0);
            // The pointers are set again for each chunk, so whatever happened to the lists during
            // the last run has no effect on this one.
            in_ptrs[static_cast<std::size_t>(c)] = buffer;
        }
        for (int32_t c = 0; c < program_outputs; ++c)
            out_ptrs[static_cast<std::size_t>(c)] = out_buffers[static_cast<std::size_t>(c)].data();

        feed_bypass_ring<Sample>(data, pos, n);

        midi_in_queue.clear();
        midi_out_queue.clear();
        if (midi_in) {
            const int32 count = data.inputEvents->getEventCount();
            // The whole event list is read for each chunk and filtered by offset, so the events
            // need not be in order. The size check keeps push_back from allocating.
            for (int32 k = 0; k < count && midi_in_queue.size() < midi_in_queue.capacity(); ++k) {
                Event e{};
                if (data.inputEvents->getEvent(k, e) != kResultOk) continue;
                // Only events inside this chunk count; the others belong to another chunk or piece
                // of the call. An offset outside the call matches none.
                if (e.sampleOffset < pos || e.sampleOffset >= pos + n) continue;
                // The program sees offsets from the start of its own chunk: with pos 100, an event
                // at 130 becomes 30. The way out adds pos again.
                MidiEvent m{e.sampleOffset - pos, {0, 0, 0}, 0};
                if (to_midi(e, m)) midi_in_queue.push_back(m);
            }
        }

        // A null queue tells the runner that this direction of MIDI is not in use, either because
        // the program does not declare it or because the host gave no list.
        run_program_block(shared->host, in_ptrs.data(), program_inputs, out_ptrs.data(), program_outputs, n,
                          midi_in ? &midi_in_queue : nullptr, midi_out ? &midi_out_queue : nullptr);

        if (midi_out) {
            for (const MidiEvent& m : midi_out_queue) {
                Event e{};
                e.busIndex = 0;
                e.sampleOffset = pos + m.offset;
                if (to_event(m, e)) data.outputEvents->addEvent(e);
            }
        }

        for (int32_t c = 0; c < out_count; ++c) {
            Sample* target = out_channels[c];
            if (!target) continue;
            // Host channels beyond the program's outputs are cleared, as their buffers may hold
            // anything. Program outputs beyond the host's channels go nowhere.
            if (c < program_outputs) {
                const double* source = out_buffers[static_cast<std::size_t>(c)].data();
                for (int32_t k = 0; k < n; ++k) target[pos + k] = static_cast<Sample>(source[k]);
            } else {
                std::fill(target + pos, target + pos + n, Sample(0));
            }
        }

        // Bypass crossfade over the chunk.
        const int32_t delay = bypass_delay(n);
        // At 48000 Hz this is 1/480, so a full fade takes 480 samples. The lower bound of 1 keeps
        // the step at 1 or below for very low rates.
        const double step = 1.0 / std::fmax(sample_rate * 0.01, 1.0);
        // Read once per chunk, so a switch from another thread takes effect at the next chunk.
        // bypass_mix carries over, and a fade that is reversed halfway turns back from where it
        // is.
        const double target = bypassed() ? 1.0 : 0.0;
        Sample* out0 = out_count > 0 ? out_channels[0] : nullptr;
        Sample* out1 = out_count > 1 ? out_channels[1] : nullptr;
        for (int32_t k = 0; k < n; ++k) {
            if (bypass_mix < target)
                bypass_mix = bypass_mix + step < 1.0 ? bypass_mix + step : 1.0;
            else if (bypass_mix > target)
                bypass_mix = bypass_mix - step > 0.0 ? bypass_mix - step : 0.0;
            // While the mix is 0 the program's output stays untouched. The mix has already moved
            // by then, so a fade also runs its course when there is no channel to write.
            if (!(bypass_mix > 0.0) || out_count < 1) continue;
            const std::size_t r = static_cast<std::size_t>((ring_pos + k - delay) & mask);
            const double mix = bypass_mix;
            const auto blend = [&](Sample* out, const std::vector<double>& ring) {
                if (!out) return;
                const double dry = ring[r];
                // At full bypass the output is exactly the delayed input, whatever the program made.
                out[pos + k] = static_cast<Sample>(mix >= 1.0 ? dry : mix * dry + (1.0 - mix) * static_cast<double>(out[pos + k]));
            };
            // Only the first two channels are crossfaded, the ones the ring holds; other output
            // channels keep what was written above.
            blend(out0, bypass_ring[0]);
            blend(out1, bypass_ring[1]);
        }

        // Advances only after the crossfade, which reads relative to the position where this chunk
        // was stored.
        ring_pos = (ring_pos + n) & mask;
        pos += n;
    }
}

}  // namespace jsfx::vst3
