// The edit history: snapshots of the whole program state, one per edit index, kept in the shared
// instance. The host sees the current index as the parameter "Edit state" (value = index / 65535);
// setting it back to an earlier index (the host's undo) restores that snapshot.
//
// Invariants: indices run 0..max_edit_index and are handed out once each; the history map and
// `next_edit` are touched only under the instance mutex; `current_edit` and `pending_edit` only with
// atomic exchanges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vst3/edit_state.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

inline constexpr int32_t max_edit_index = 65535;

// [caller holds the instance mutex] The program's state now: the serialize section's output in quick
// mode (the program's `ser_quick` raised for the run, when it has one) and every descriptor slider.
// Throws std::bad_alloc.
EditState take_edit_state(Shared& shared);

// [caller holds the instance mutex] Restores the snapshot under `index` (sliders as stored, then the
// serialized state), runs the program's sections as after a state load, makes `index` current and
// publishes the latency. False, with nothing changed, when no snapshot is stored under it.
bool restore_edit_state(Shared& shared, int32_t index);

// The history keeps at most this many bytes of snapshots (a full-bank snapshot is about 35 KB, so a
// count bound alone would allow gigabytes).
inline constexpr std::size_t max_edit_history_bytes = std::size_t{64} << 20;

// [caller holds the instance mutex] Drops the oldest snapshots, never the current one, until the
// history holds at most `max_bytes`.
void trim_edit_history(Shared& shared, std::size_t max_bytes = max_edit_history_bytes);

// True when both hold the same bytes and the same slider numbers and values (NaN is never equal).
bool same_edit_state(const EditState& a, const EditState& b);

// The parameter value of an index and back (nearest index; not a number gives 0).
double edit_index_to_normalized(int32_t index);
int32_t normalized_to_edit_index(double normalized);

}  // namespace jsfx::vst3
