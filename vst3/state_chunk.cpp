#include "vst3/state_chunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "runtime/slots.h"
#include "vst3/base/bstreamer.h"

namespace jsfx::vst3 {

using namespace Steinberg;

namespace {

// State bytes are collected in pieces of this size, so the string grows only as bytes arrive.
constexpr std::size_t state_piece = 16 * 1024;

// Serialized states above this size, in a program that keeps its variables, are written without
// asking the audio thread to wait (it outputs silence meanwhile rather than stall for long).
constexpr int64_t large_state_bytes = 65535;

bool read_state_bytes(IBStreamer& in, uint32_t size, std::string& state) {
    state.clear();
    char piece[state_piece];
    std::size_t left = size;
    while (left > 0) {
        const std::size_t n = std::min(left, state_piece);
        if (in.readRaw(piece, static_cast<TSize>(n)) != static_cast<TSize>(n)) return false;
        state.append(piece, n);
        left -= n;
    }
    return true;
}

}  // namespace

bool parse_state(IBStream* stream, SliderValues& values, std::string& state, bool* bypass) {
    IBStreamer in(stream, kLittleEndian);
    char magic[8];
    if (in.readRaw(magic, sizeof magic) != sizeof magic || std::memcmp(magic, chunk_magic, sizeof magic) != 0) return false;
    int32 version = 0;
    if (!in.readInt32(version) || version == 0) return false;
    int32 count = 0;
    if (!in.readInt32(count) || static_cast<uint32_t>(count) > max_chunk_sliders) return false;
    values.reserve(values.size() + static_cast<std::size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        int32 number = 0;
        double value = 0.0;
        if (!in.readInt32(number) || !in.readDouble(value)) return false;
        values.emplace_back(number, value);
    }
    int32 size = 0;
    if (!in.readInt32(size) || static_cast<uint32_t>(size) > max_chunk_state_bytes) return false;
    if (!read_state_bytes(in, static_cast<uint32_t>(size), state)) return false;
    if (bypass) {
        int32 flag = 0;
        *bypass = in.readInt32(flag) && flag != 0;
    }
    return true;
}

SliderValues current_slider_values(Program& program, const std::vector<ParamDesc>& descs) {
    SliderValues values;
    values.reserve(descs.size());
    for (const ParamDesc& d : descs)
        values.emplace_back(d.slider->number, script::load_shared(program.slider_var(d.slider->number)));
    return values;
}

namespace {

// What the host last set on the controller goes into the chunk, even when no process call has
// carried it to the program yet (hosts send none while idle).
void take_host_values(Shared& s, const std::vector<ParamDesc>& descs) {
    for (const ParamDesc& d : descs) {
        const double v = s.take_host_value(d.slider->number);
        if (!std::isnan(v)) apply_normalized_value(s.host, d, v);
    }
}

}  // namespace

tresult write_state_chunk(Shared* shared, const std::vector<ParamDesc>& descs, bool bypass, IBStream* stream) {
    if (!stream || !shared) return kResultFalse;
    Shared& s = *shared;
    std::string state;
    SliderValues values;
    try {
        const bool large = s.host.descriptor().keep_vars_on_reinit == 1 && s.last_state_size.load() > large_state_bytes;
        if (large) {
            std::lock_guard<std::mutex> lock(s.mutex);
            take_host_values(s, descs);
            state = s.host.save_state();
            values = current_slider_values(s.host.program(), descs);
        } else {
            Shared::WaitingLock lock(s);
            take_host_values(s, descs);
            state = s.host.save_state();
            values = current_slider_values(s.host.program(), descs);
        }
    } catch (...) {
        return kOutOfMemory;
    }
    // A state this long cannot be described by the chunk's 32-bit size: refuse rather than write a
    // chunk that no reader accepts.
    if (state.size() > max_chunk_state_bytes || values.size() > max_chunk_sliders) return kResultFalse;
    s.last_state_size.exchange(static_cast<int64_t>(state.size()));

    IBStreamer out(stream, kLittleEndian);
    bool ok = out.writeRaw(chunk_magic, sizeof chunk_magic) == sizeof chunk_magic && out.writeInt32(chunk_version) &&
              out.writeInt32(static_cast<int32>(values.size()));
    for (const auto& [number, value] : values) ok = ok && out.writeInt32(number) && out.writeDouble(value);
    ok = ok && out.writeInt32(static_cast<int32>(state.size()));
    if (!state.empty()) ok = ok && out.writeRaw(state.data(), static_cast<TSize>(state.size())) == static_cast<TSize>(state.size());
    ok = ok && out.writeInt32(bypass ? 1 : 0);
    return ok ? kResultOk : kResultFalse;
}

void settle_restored_program(Shared& s) {
    ProgramHost& host = s.host;
    Program& p = host.program();
    // load_state has raised the sliders-changed flag; init (when armed) raises it again.
    if (host.init_pending()) host.run_init(false);
    if (host.sliders_changed()) p.run_slider();
    host.clear_sliders_changed();
    for (auto& word : p.automate_mask) word.exchange(0);
    for (auto& word : p.changed_mask) word.exchange(0);
    p.group_edit_request.exchange(0);
    s.latency.exchange(published_latency(p));
    s.latency_changed.exchange(true);
}

tresult read_state_chunk(Shared* shared, IBStream* stream, std::atomic<bool>& bypass) {
    if (!stream || !shared) return kResultFalse;
    SliderValues values;
    std::string state;
    bool bypass_on = false;
    try {
        if (!parse_state(stream, values, state, &bypass_on)) return kResultFalse;
    } catch (...) {
        return kOutOfMemory;
    }
    bypass.store(bypass_on);

    Shared& s = *shared;
    ProgramHost& host = s.host;
    Program& p = host.program();
    // File work (the preset bank) stays outside the instance lock, on both sides of the read.
    p.before_state_read();
    struct After {
        Program& p;
        ~After() { p.after_state_read(); }
    } after{p};
    std::lock_guard<std::mutex> lock(s.mutex);
    s.forget_host_values();  // the loaded state is the host's newest word on every slider
    s.edit_states.clear();
    if (s.next_edit <= 65535) {
        s.current_edit.exchange(s.next_edit);
        ++s.next_edit;
    }
    s.pending_edit.exchange(-1);

    if (host.init_pending()) host.run_init(false);
    host.apply_slider_defaults();
    for (const auto& [number, value] : values)
        if (number >= 1 && number <= Program::slider_count) script::store_shared(p.slider[number - 1], value);
    host.load_state(state);
    settle_restored_program(s);
    return kResultOk;
}

}  // namespace jsfx::vst3
