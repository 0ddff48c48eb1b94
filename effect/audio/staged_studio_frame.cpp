// A Studio frame worked off over the samples after its own, so that its cost spreads over the blocks of
// its hop instead of landing in the one block that holds the frame's sample.
//
// Why the output stays the same: a frame writes only its channel's output and previous phases, its run
// of the stream and of the window sum, its record and the counters it advances (`.nfc`, `.sw_pos`,
// `.sframe`), and its work buffers are the channel's own. It reads the input ring on its own sample
// only (the window step) and otherwise what it writes itself and sizes that change only at init, which
// resets. Until the frame is finished nothing else touches any of that:
// - the reader reads and clears the stream behind the new frame's slots, and the frame is finished at
//   once when the reader is about to reach them;
// - the reader never looks at the new record before it is due: its input time lies ns/2 ahead of the
//   reader's input time (`ds` behind the input) for another ns samples, and with no record yet the
//   reader reads 0, as it does before the first record's time;
// - the channel's next frame finishes this one before it begins;
// - a reset drops it, as the reset wipes everything the frame would have written (the first frame
//   after a reset writes every phase before reading one). Resets always come for both channels
//   together, so the right channel's copy of a left frame (identical channels) goes with it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "effect/audio/engine_layout.h"
#include "effect/audio/ring.h"
#include "effect/audio/slot_view.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::mem;

namespace {
using Step = TOLVANEK_Program::StudioStage::Step;

// Work in units of one bin's analysis (a square root and an arc tangent); a bin's synthesis (a sine and
// a cosine) costs about the same, a real transform of `ns` points about `ns` / 12 bins.
constexpr double transform_cost_per_point = 1.0 / 12;
constexpr double phases_cost_per_bin = 0.25;
constexpr double overlap_add_cost_per_point = 1.0 / 32;
// Bins are worked off in runs of at least this many, so that a run's set-up stays a small part of it.
constexpr int32_t least_bins_per_step = 128;
constexpr double never = -std::numeric_limits<double>::infinity();
}  // namespace

void TOLVANEK_Program::drop_studio_stage(TolvanekChannel& ch) {
    studio_stage(ch) = StudioStage{};
    studio_reader_reach[&ch == &right ? 1 : 0] = never;
}

// The frame of this sample: its input windowed now, the rest planned over the samples before the
// reader could reach its stream slots, at most `studio_spread_share` of the hop.
void TOLVANEK_Program::begin_studio_frame(TolvanekChannel& ch, double ratio) {
    StudioStage& stage = studio_stage(ch);
    stage = StudioStage{};
    const double reach = studio_reader_reach[&ch == &right ? 1 : 0];
    const StudioWork work = studio_work(ch);
    studio_window_step(ch, work);

    stage.step = Step::forward;
    stage.hs = std::floor(ha * ratio + 0.5);
    stage.frame_end = ch.s_n;
    stage.first_slot = ch.sw_pos;
    stage.synthesis_bins = studio_synthesis_bin_count(ratio);
    const double bins = loop_count(ks + 1);
    stage.total = 2 * ns * transform_cost_per_point + bins + bins * phases_cost_per_bin + stage.synthesis_bins +
                  ns * overlap_add_cost_per_point;

    double span = std::floor(ha * studio_spread_share);
    if (reach != never) {
        // The reader moves through the stream at the hop ratio of the record it is in.
        double speed = 1;
        const tolvanek::SlotView hops(*this, ch.fch, tolvanek::layout::record_slots);
        const int32_t records = loop_count(std::min(ch.nfc - ch.fci0, double{tolvanek::layout::record_slots}));
        for (int32_t r = 0; r < records; ++r)
            speed = std::max(speed, hops[tolvanek::ring_wrap(ch.fci0 + r, tolvanek::layout::record_slots - 1)] / ha);
        span = std::min(span, std::floor((stage.first_slot - reach - 1) / speed) - 1);
    }
    if (span < 1) {
        finish_studio_frame(ch);
        return;
    }
    stage.span = span;
    stage.due_at = 1;
}

// Works the frame's steps in order until the work done reaches `target`. A whole step runs once the
// target has passed its middle; the bin steps run as many bins as the target allows, in runs of at
// least `least_bins_per_step`. Where it stops, it notes the sample at which the next piece is due.
void TOLVANEK_Program::work_studio_frame(TolvanekChannel& ch, double target) {
    StudioStage& stage = studio_stage(ch);
    const StudioWork work = studio_work(ch);
    const int32_t analysis_bins = loop_count(ks + 1);
    // The work the target must reach before the next piece runs.
    auto pause_until = [&](double needed) {
        const double due = std::ceil((stage.done + needed) * stage.span / stage.total);
        stage.due_at = std::min(stage.span, std::max(stage.elapsed + 1, due));
    };
    auto whole_step = [&](double cost) {
        if (target - stage.done >= cost / 2) return true;
        pause_until(cost / 2);
        return false;
    };
    auto bin_run = [&](int32_t left) {
        const double room = std::ceil(target - stage.done);
        if (room >= left) return left;
        if (room >= least_bins_per_step) return static_cast<int32_t>(room);
        pause_until(std::min<double>(left, least_bins_per_step));
        return 0;
    };
    while (stage.step != Step::idle) {
        switch (stage.step) {
            case Step::forward:
            case Step::inverse: {
                const double cost = ns * transform_cost_per_point;
                if (!whole_step(cost)) return;
                if (stage.step == Step::forward) {
                    studio_forward_step(work);
                    stage.step = Step::analysis;
                } else {
                    studio_inverse_step(work);
                    stage.step = Step::overlap_add;
                }
                stage.done += cost;
                stage.next_bin = 0;
                break;
            }
            case Step::analysis: {
                const int32_t count = bin_run(analysis_bins - stage.next_bin);
                if (count == 0) return;
                studio_analysis_bins(work, stage.next_bin, stage.next_bin + count);
                stage.next_bin += count;
                stage.done += count;
                if (stage.next_bin == analysis_bins) stage.step = Step::phases;
                break;
            }
            case Step::phases: {
                const double cost = analysis_bins * phases_cost_per_bin;
                if (!whole_step(cost)) return;
                studio_phases_step(ch, work, stage.hs);
                stage.done += cost;
                stage.step = Step::synthesis;
                stage.next_bin = 1;
                break;
            }
            case Step::synthesis: {
                const int32_t left = stage.synthesis_bins + 1 - stage.next_bin;
                const int32_t count = left > 0 ? bin_run(left) : 0;
                if (count == 0 && left > 0) return;
                studio_synthesis_bins(ch, work, stage.next_bin, stage.next_bin + count);
                stage.next_bin += count;
                stage.done += count;
                if (stage.next_bin > stage.synthesis_bins) stage.step = Step::inverse;
                break;
            }
            case Step::overlap_add: {
                const double cost = ns * overlap_add_cost_per_point;
                if (!whole_step(cost)) return;
                studio_overlap_add_step(ch, work, stage.hs, stage.frame_end);
                stage.done += cost;
                stage.step = Step::idle;
                if (stage.copy_to_right) {
                    stage.copy_to_right = false;
                    copy_twin_studio_frame();
                }
                break;
            }
            case Step::idle: break;
        }
    }
}
