// jsfx::Program: the base of every generated program.
//
// Invariants:
// - Every script value is a double at a fixed place in the object: spl[], slider[], the 40 built-in
//   variables here, then the generated class's named and unnamed variables.
// - `memory` points at `memory_slots` doubles from an anonymous mapping (zero at start); every access
//   outside it reaches `dummy`, so generated code never faults (see runtime/slots.h).
// - Only the two slider masks and the group-edit byte change with atomic operations; the script side
//   ORs bits in, the shell takes them back with exchanges.
// - Nothing here throws after construction: built-ins refuse instead.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jsfx {

class GfxContext;
class GMem;
class AudioFile;

// One MIDI message with its sample offset in the block and its bus.
struct MidiEvent {
    int32_t offset;
    uint8_t msg[3];
    uint8_t bus;
};
static_assert(sizeof(MidiEvent) == 8);

// A file compiled into the program (the sprite sheets).
struct EmbeddedFile {
    int64_t id;
    const char* name;
    const uint8_t* data;
    uint64_t size;
};

// A string literal of the program: `length` bytes from `text` (zero bytes included).
struct StringLiteral {
    const char* text;
    int32_t length;
};

// A named variable of the generated class: its name and its byte offset in the class's variable struct.
struct VariableEntry {
    const char* name;
    std::size_t position;
};

// Monotonic clock in seconds: the default source of time_precise().
double steady_clock_seconds();

class Program {
public:
    using Clock = std::function<double()>;
    using VarCallback = void (*)(const char* name, double* address, void* user);

    static constexpr uint32_t default_memory_slots = 8388608;
    static constexpr uint32_t max_memory_slots = 33554432;
    static constexpr int sample_channels = 64;
    static constexpr int slider_count = 256;
    static constexpr int string_slot_count = 1024;
    static constexpr std::size_t midi_event_capacity = 4096;  // reserved in midi_in and midi_out

    // Builds the variable block and maps `memory_slots` slots (0 or too many: the default count).
    // Throws std::bad_alloc when the mapping fails; nothing else throws.
    Program(const StringLiteral* literals, int literal_count, const char* const* string_names,
            int string_name_count, int extra_pool_size, uint32_t memory_slots);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    virtual ~Program();

    // The program's sections; the generated class overrides all of them.
    virtual void run_init() = 0;
    virtual void run_slider() = 0;
    virtual void run_block() = 0;
    virtual void run_sample() = 0;
    virtual void run_gfx() = 0;
    virtual void run_serialize() = 0;
    // Sets every script variable (named and unnamed) to 0; sliders, built-ins and memory stay.
    virtual void clear_vars() = 0;
    // The address of the variable of that name, or null. The base answers built-ins, splN and sliderN.
    virtual double* find_var(const char* name);
    // Calls callback(name, address, user) for each named script variable in table order.
    virtual void enum_vars(VarCallback callback, void* user) = 0;
    // The latency the block section will publish when it next runs, worked out from the sliders and the
    // state the init section left, so a host can read the right value before any block. The base
    // answers the last published one.
    virtual double coming_latency() { return pdc_delay; }
    // Clears what the audio sections carry from one block to the next (delay lines, rings, queues),
    // so audio from before a pause never comes out after it. The base has nothing to clear.
    virtual void reset_audio_state() {}
    // State reads that also bring files into step (a preset bank) do their file work in two steps
    // outside the caller's locks: before_state_read gathers what the files hold, after_state_read
    // writes what the read left to write. The read itself, between them, then touches memory only.
    virtual void before_state_read() {}
    virtual void after_state_read() {}

    void clear_memory();
    // Writes every page of the memory once (the values stay), so the audio thread never takes a page
    // fault on first touch. Safe beside a thread that writes the memory meanwhile.
    void touch_memory();
    // The 1-based number of the slider whose variable lies at `address`, 0 for any other address.
    int slider_number_of(const double* address) const;

    // Takes the block's incoming MIDI events (runtime/builtins_midi.cpp): copies them into midi_in (unless
    // they are midi_in already; at most midi_event_capacity), sorts them stably by offset, empties
    // midi_out, rewinds the read index and stores the block length. Allocates nothing.
    void set_midi_input(const MidiEvent* events, std::size_t count, int32_t block_length);

    // Shared memory (runtime/gmem.cpp).
    void attach_gmem(const char* name);
    void save_gmem();

    // Strings (runtime/strings.cpp, runtime/format_string.cpp): handle resolution, embedded-file
    // lookup and the formatting engine behind sprintf. See runtime/strings.h.
    const std::string* read_string(double handle) const;
    std::string* write_string(double handle);
    const EmbeddedFile* find_embedded_file(double x) const;
    int format_string(const std::string& format, std::string& out, int value_count,
                      const double* const* values) const;
    // Audio files opened by file_open (runtime/audio_file.cpp). See runtime/audio_file.h.
    double audio_file_avail(int64_t handle) const;
    bool audio_file_read(int64_t handle, double& out);

    // Slider n (1..256) as a variable; any other n reaches the spare slot.
    double& slider_var(int n) { return n >= 1 && n <= slider_count ? slider[n - 1] : dummy; }

    // ---- the variable block (order matters: it is the object's layout) ----
    int32_t cursor_id = 0;
    double spl[sample_channels];
    double slider[slider_count];

    double srate, num_ch, samplesblock, trigger, tempo, play_state, play_position, beat_position;
    double ts_num, ts_denom, ext_noinit, ext_nodenorm, ext_midi_bus, midi_bus, ext_tail_size;
    double pdc_delay, pdc_bot_ch, pdc_top_ch, pdc_midi;
    double gfx_r, gfx_g, gfx_b, gfx_a, gfx_a2, gfx_w, gfx_h, gfx_x, gfx_y;
    double gfx_mode, gfx_clear, gfx_texth, gfx_dest, gfx_ext_retina, gfx_hq, gfx_hq_keys;
    double mouse_x, mouse_y, mouse_cap, mouse_wheel, mouse_hwheel;

    // ---- runtime state ----
    uint8_t serialize_mode = 0;                 // 1 while the serialize section writes, 0 while it reads
    std::string* serialize_stream = nullptr;    // null outside a serialize run
    uint64_t serialize_pos = 0;                 // read position in serialize_stream
    GfxContext* gfx = nullptr;                  // not owned; null: drawing built-ins do nothing
    Clock clock;

    std::array<std::atomic<uint64_t>, 4> automate_mask;
    std::array<std::atomic<uint64_t>, 4> changed_mask;
    std::atomic<uint8_t> group_edit_request{0};

    std::vector<std::shared_ptr<AudioFile>> audio_files;  // slot 0: the serialize stream

    const EmbeddedFile* embedded_files = nullptr;
    int32_t embedded_file_count = 0;

    std::vector<MidiEvent> midi_in;
    std::vector<MidiEvent> midi_out;
    uint64_t midi_in_read = 0;
    int32_t midi_block_length = 0;

    double* memory = nullptr;
    uint32_t memory_slots = 0;
    double dummy = 0.0;  // the spare slot every out-of-range access reaches

    std::shared_ptr<GMem> gmem;
    std::string gmem_name;

    std::vector<std::string> string_literals;
    std::vector<std::string> string_slots;
    std::vector<std::string> named_strings;
    std::vector<std::string> extra_strings;
    std::vector<std::string> named_string_names;

    // The 40 built-in variables in block order, for find_var and tools.
    struct BuiltinName {
        const char* name;
        double Program::*member;
    };
    static const std::array<BuiltinName, 40>& builtin_variables();
};

// Slider n lies at bit (n-1) % 64 of word (n-1) / 64 of a mask.
inline void mark_slider(std::array<std::atomic<uint64_t>, 4>& mask, int n) {
    if (n < 1 || n > Program::slider_count) return;
    const int bit = n - 1;
    mask[static_cast<std::size_t>(bit / 64)].fetch_or(uint64_t{1} << (bit % 64), std::memory_order_relaxed);
}

}  // namespace jsfx
