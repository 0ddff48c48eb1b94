/*
 * Builds and tears down the state each generated program runs on: its zeroed variable block, its
 * mapped script memory and its string tables. The constructor fills the variables, maps the
 * memory, then allocates the strings and MIDI buffers, so a failure in the last stage has to give
 * the mapping back. Variable lookup by name and the initial zeroing share one table of member
 * pointers, which keeps the two in step. The other methods work on the mapping or on the slider
 * array and assume construction has finished.
 */
#include "runtime/program.h"

#include <atomic>

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/gmem.h"

namespace jsfx {

double steady_clock_seconds() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1000000000.0;
}

// The table is built on first use and shared by all programs, since it holds pointers to members,
// not addresses. A built-in missing here would be neither zeroed by the constructor nor found by
// find_var.
const std::array<Program::BuiltinName, 40>& Program::builtin_variables() {
    static const std::array<BuiltinName, 40> table = {{
        {"srate", &Program::srate},
        {"num_ch", &Program::num_ch},
        {"samplesblock", &Program::samplesblock},
        {"trigger", &Program::trigger},
        {"tempo", &Program::tempo},
        {"play_state", &Program::play_state},
        {"play_position", &Program::play_position},
        {"beat_position", &Program::beat_position},
        {"ts_num", &Program::ts_num},
        {"ts_denom", &Program::ts_denom},
        {"ext_noinit", &Program::ext_noinit},
        {"ext_nodenorm", &Program::ext_nodenorm},
        {"ext_midi_bus", &Program::ext_midi_bus},
        {"midi_bus", &Program::midi_bus},
        {"ext_tail_size", &Program::ext_tail_size},
        {"pdc_delay", &Program::pdc_delay},
        {"pdc_bot_ch", &Program::pdc_bot_ch},
        {"pdc_top_ch", &Program::pdc_top_ch},
        {"pdc_midi", &Program::pdc_midi},
        {"gfx_r", &Program::gfx_r},
        {"gfx_g", &Program::gfx_g},
        {"gfx_b", &Program::gfx_b},
        {"gfx_a", &Program::gfx_a},
        {"gfx_a2", &Program::gfx_a2},
        {"gfx_w", &Program::gfx_w},
        {"gfx_h", &Program::gfx_h},
        {"gfx_x", &Program::gfx_x},
        {"gfx_y", &Program::gfx_y},
        {"gfx_mode", &Program::gfx_mode},
        {"gfx_clear", &Program::gfx_clear},
        {"gfx_texth", &Program::gfx_texth},
        {"gfx_dest", &Program::gfx_dest},
        {"gfx_ext_retina", &Program::gfx_ext_retina},
        {"gfx_hq", &Program::gfx_hq},
        {"gfx_hq_keys", &Program::gfx_hq_keys},
        {"mouse_x", &Program::mouse_x},
        {"mouse_y", &Program::mouse_y},
        {"mouse_cap", &Program::mouse_cap},
        {"mouse_wheel", &Program::mouse_wheel},
        {"mouse_hwheel", &Program::mouse_hwheel},
    }};
    return table;
}

Program::Program(const StringLiteral* literals, int literal_count, const char* const* string_names,
                 int string_name_count, int extra_pool_size, uint32_t slots) {
    for (double& v : spl) v = 0.0;
    // Zeroes each built-in through the table, so the non-zero defaults below must come after this
    // loop.
    for (const auto& b : builtin_variables()) this->*(b.member) = 0.0;
    tempo = 120.0;
    play_state = 1.0;
    ts_num = 4.0;
    ts_denom = 4.0;

    // A count of 0 or above 33554432 falls back to 8388608 slots, which at 8 bytes each is a 64
    // MiB mapping. The count is stored before the mapping because every munmap computes the size
    // from it.
    memory_slots = (slots >= 1 && slots <= max_memory_slots) ? slots : default_memory_slots;
    void* mapped = mmap(nullptr, std::size_t{memory_slots} * sizeof(double), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not null, so a null test would miss it.
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    memory = static_cast<double*>(mapped);

    try {
        string_literals.reserve(static_cast<std::size_t>(literal_count > 0 ? literal_count : 0));
        for (int i = 0; i < literal_count; ++i) {
            const StringLiteral& row = literals[i];
            string_literals.emplace_back(row.text ? row.text : "",
                                         static_cast<std::size_t>(row.length > 0 ? row.length : 0));
        }
        // The two vectors grow together: index i of one holds the contents and index i of the
        // other the name.
        for (int i = 0; i < string_name_count; ++i) {
            named_strings.emplace_back();
            named_string_names.emplace_back(string_names[i] ? string_names[i] : "");
        }
        extra_strings.resize(static_cast<std::size_t>(extra_pool_size > 0 ? extra_pool_size : 0));
        string_slots.resize(string_slot_count);
        // Reserved here so that filling the queues up to this capacity later needs no allocation.
        midi_in.reserve(midi_event_capacity);
        midi_out.reserve(midi_event_capacity);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the mapping must
        // be released here.
        munmap(memory, std::size_t{memory_slots} * sizeof(double));
        throw;
    }

    for (auto& w : automate_mask) w.exchange(0);
    for (auto& w : changed_mask) w.exchange(0);
    clock = steady_clock_seconds;
    for (double& v : slider) v = 0.0;
}

Program::~Program() {
    if (memory) munmap(memory, std::size_t{memory_slots} * sizeof(double));
}

namespace {
// Reads a decimal integer the way scanf's %d does (leading blanks and a sign accepted, anything after
// the digits ignored), saturating instead of overflowing. False when no digit follows.
bool read_decimal(const char* s, long long& out) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    if (*s < '0' || *s > '9') return false;
    long long v = 0;
    // Stops taking digits once v reaches 100000000000, so v stays below 1000000000000 and cannot
    // overflow. The remaining digits are still skipped, and the result is far outside any index
    // range.
    for (; *s >= '0' && *s <= '9'; ++s) v = v < 100000000000LL ? v * 10 + (*s - '0') : v;
    out = negative ? -v : v;
    return true;
}
}  // namespace

// Built-ins are matched by their whole name first, then the numbered arrays by prefix. Channels
// count from 0 and sliders from 1: "spl0" gives spl[0] and "slider1" gives slider[0]. Text after
// the digits is ignored, so "slider12x" also finds slider[11]. Names out of range, such as "spl64"
// or "slider0", give null.
double* Program::find_var(const char* name) {
    if (!name) return nullptr;
    for (const auto& b : builtin_variables()) {
        if (std::strcmp(b.name, name) == 0) return &(this->*(b.member));
    }
    long long n = 0;
    if (std::strncmp(name, "spl", 3) == 0 && read_decimal(name + 3, n) && n >= 0 && n < sample_channels)
        return &spl[n];
    if (std::strncmp(name, "slider", 6) == 0 && read_decimal(name + 6, n) && n >= 1 && n <= slider_count)
        return &slider[n - 1];
    return nullptr;
}

void Program::clear_memory() { std::memset(memory, 0, std::size_t{memory_slots} * sizeof(double)); }

void Program::touch_memory() {
    if (!memory) return;
    // 4096 / 8 = 512 slots, so one write per step reaches each 4 KiB page.
    constexpr uint32_t page_slots = 4096 / sizeof(double);
    for (uint32_t i = 0; i < memory_slots; i += page_slots) {
        // A compare-exchange of the value with itself: the page is written, a concurrent write is kept.
        std::atomic_ref<double> slot(memory[i]);
        double v = slot.load(std::memory_order_relaxed);
        slot.compare_exchange_strong(v, v, std::memory_order_relaxed);
    }
}

int Program::slider_number_of(const double* address) const {
    // Compares for equality instead of subtracting pointers, because the address may lie outside
    // the slider array, where a pointer difference is undefined.
    for (int i = 0; i < slider_count; ++i)
        if (address == &slider[i]) return i + 1;
    return 0;
}

}  // namespace jsfx
