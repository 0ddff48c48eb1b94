/*
 * Captures, compares, restores and trims snapshots of the program, each a serialized blob plus the
 * plain slider values. The controller takes one when a gesture starts and another when it ends,
 * stores the second under a new index if the two differ, and then trims. Restoring writes the
 * sliders first, loads the blob over them and settles the program before the index becomes
 * current.
 */
#include "vst3/edit_history.h"

#include <cmath>

#include "runtime/slots.h"
#include "vst3/state_chunk.h"

namespace jsfx::vst3 {

namespace {

// Runs `body` with the program's quick-serialize flag raised, when the program has one.
template <typename Body>
void with_quick_serialize(Program& p, Body&& body) {
    double* quick = p.find_var("ser_quick");
    if (quick) *quick = 1.0;
    try {
        body();
    } catch (...) {
        // Lowered before rethrowing, so a failed save or load does not leave the flag raised for
        // later runs.
        if (quick) *quick = 0.0;
        throw;
    }
    if (quick) *quick = 0.0;
}

}  // namespace

EditState take_edit_state(Shared& s) {
    EditState state;
    Program& p = s.host.program();
    with_quick_serialize(p, [&] { state.blob = s.host.save_state(); });
    const ProgramDescriptor& d = s.host.descriptor();
    state.values.reserve(static_cast<std::size_t>(std::max(d.slider_count, 0)));
    for (int32_t i = 0; i < d.slider_count; ++i)
        state.values.emplace_back(d.sliders[i].number, script::load_shared(p.slider_var(d.sliders[i].number)));
    return state;
}

bool restore_edit_state(Shared& s, int32_t index) {
    const auto it = s.edit_states.find(index);
    if (it == s.edit_states.end()) return false;
    const EditState& snapshot = it->second;
    Program& p = s.host.program();
    for (const auto& [number, value] : snapshot.values)
        if (number >= 1 && number <= Program::slider_count) script::store_shared(p.slider[number - 1], value);
    with_quick_serialize(p, [&] { s.host.load_state(snapshot.blob); });
    settle_restored_program(s);
    // Moves only after the load has returned; if a step above throws, the former index stays
    // current.
    s.current_edit.exchange(index);
    return true;
}

namespace {
std::size_t bytes_of(const EditState& e) { return e.blob.size() + e.values.size() * sizeof(e.values[0]); }
}  // namespace

void trim_edit_history(Shared& s, std::size_t max_bytes) {
    std::size_t total = 0;
    for (const auto& [index, e] : s.edit_states) total += bytes_of(e);
    const int32_t current = s.current_edit.load();
    // With 30 MiB each under 0, 1 and 2, and 2 current, the default limit of 64 MiB drops index 0
    // and stops at 60. A current snapshot above the limit stays, and the loop then ends at the
    // map's end.
    for (auto it = s.edit_states.begin(); total > max_bytes && it != s.edit_states.end();) {
        if (it->first == current) {
            ++it;
            continue;
        }
        total -= bytes_of(it->second);
        it = s.edit_states.erase(it);
    }
}

bool same_edit_state(const EditState& a, const EditState& b) {
    if (a.blob != b.blob || a.values.size() != b.values.size()) return false;
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i].first != b.values[i].first || !(a.values[i].second == b.values[i].second)) return false;
    return true;
}

double edit_index_to_normalized(int32_t index) { return static_cast<double>(index) / max_edit_index; }

int32_t normalized_to_edit_index(double normalized) {
    if (!(normalized > 0.0)) return 0;
    if (normalized >= 1.0) return max_edit_index;
    // Rounds because index / 65535 * 65535 may land just below the index, where a plain cast would
    // give the one before. An input of 0.5 gives 32767.5 and so 32768.
    return static_cast<int32_t>(std::round(normalized * max_edit_index));
}

}  // namespace jsfx::vst3
