// Member declarations of TOLVANEK_Program for the audio side; included inside the class body.
//
// The channel routines take the channel's variable set (`left` or `right`); every buffer they touch is
// reached through that set's base variables, so the two channels never share state.

// The benchmarks' clock of the engine parts; null in the plug-in.
tolvanek::PartClock* part_clock = nullptr;

// ---- frames shared by identical channels (twin_frames.cpp) ----
// Whether both channels have had identical input since they were last reset together.
bool channels_twin = false;
// The left channel's queue read index after its frame of the current sample, for the right's copy.
double twin_oqi = 0;
bool twin_frame_now = false;
bool twin_studio_frame_now = false;
void note_channel_inputs(double l, double r);
bool twin_frame_ready();
void copy_twin_frame(double left_oqi_after_frame);
void copy_twin_studio_frame();

// ---- the right channel's frame put off to the start of the next sample (deferred_frame.cpp) ----
bool right_frame_pending = false;
double right_oqi_after = 0;
// Samples since an input of a channel was beyond any bound that keeps a frame's values finite.
double calm_input[2] = {};
bool defer_right_frame();
void run_pending_frame();
// With identical channels, the left channel's harmony voices put off the same way (the right channel
// copies them once they are made).
bool left_harmony_pending = false;
bool frame_first_sample_known(int32_t channel);
void first_samples_of_harmony(TolvanekChannel& ch);
void run_pending_harmony();
// A channel's tuner detection, due since its last decimated sample and put off until the next block
// section reads the result or the next decimated sample enters the ring, whichever comes first.
bool tuner_pending[2] = {};
void run_pending_tuner(TolvanekChannel& ch);

// ---- a reset's large clears, spread over the following samples (spread_clears.cpp) ----
struct ChannelClears {
    static constexpr int32_t max_runs = 16;
    struct Run {
        double base, length;
    } runs[max_runs] = {};
    int32_t count = 0, at = 0;  // runs queued, run being cleared
    double done = 0;            // slots of that run cleared
    double per_sample = 0;
    double steps = 0;           // channel-path samples since the reset
};
ChannelClears channel_clears[2];
ChannelClears& clears_of(const TolvanekChannel& ch) { return channel_clears[&ch == &right ? 1 : 0]; }
void queue_channel_clears(TolvanekChannel& ch);
void work_channel_clears(TolvanekChannel& ch);
void finish_channel_clears(TolvanekChannel& ch);

// ---- init section, engine part (init_engine.cpp, channel_reset.cpp, windows.cpp) ----
void init_engine();
void set_buffer_bases();
void set_sizes();
void fill_scale_table();
double define_scale(double row, double count, double d1, double d2, double d3, double d4, double d5,
                    double d6, double d7);
void measure_fft_conventions();
void compute_windows();
void set_tuner_sizes();
void init_channel(TolvanekChannel& ch, double offset);
void reset_channel(TolvanekChannel& ch);
void clear_shift_buffers(TolvanekChannel& ch);
void clear_studio_buffers(TolvanekChannel& ch);
double wrap_phase(double p);

// ---- filter design (filter_design.cpp) ----
void design_biquad(double slot, bool highpass, double freq, double q);
void design_crossover(double freq);
void design_tuner_lowpass();

// ---- block section (block_section.cpp) ----
double slider_in_range(int number);
void restart_on_transport();
void design_cut_filters();
void request_engine();
void set_pitch_and_octave();
void set_mix_and_harmony();
void track_key(TolvanekChannel& ch);

// ---- sample section and channel path (sample_section.cpp, channel_path.cpp) ----
void switch_engine_sample();
double process_channel_sample(TolvanekChannel& ch, double channel_index, double x);
void run_frame(TolvanekChannel& ch);
double mix_channel(TolvanekChannel& ch, double high_source, double d, double P, double O, double h);
double cut_filters(double channel_index, double y);
void feed_tuner(TolvanekChannel& ch, double x);

// ---- crossover and tuner (crossover.cpp, tuner.cpp) ----
double run_sections(double bank, double sections, double state, double x);
double crossover_filter(double bank, double state, double x);
// One bank run of one sample: coefficient bank, state base, input in, output out.
struct CrossoverRun {
    double bank, state, x;
};
static constexpr int32_t crossover_sections = 10;
static constexpr int32_t max_crossover_runs = 5;
void crossover_filters(CrossoverRun* runs, int32_t count);
double tuner_lowpass(TolvanekChannel& ch, double x);
void tuner_detect(TolvanekChannel& ch);
double tuner_pick_lag(double& highest);
void tuner_no_pitch(TolvanekChannel& ch);

// ---- frame engines (frame_analysis.cpp, peak_shift.cpp, octave_frame.cpp, harmony_frames.cpp,
//      pg_engine.cpp, studio_engine.cpp) ----
void analyze_frame(TolvanekChannel& ch, double phase_ref);
bool window_frame(double out_base, double ring, double window_base, int64_t oldest, int32_t frame);
void pick_peaks(TolvanekChannel& ch, double threshold);
void shift_frame(TolvanekChannel& ch, double ratio, double bin_limit, double rot_base, double ola_base,
                 double queue_base);
void octave_frame(TolvanekChannel& ch);
void pg_frame(TolvanekChannel& ch, double ratio);
bool add_to_stream(TolvanekChannel& ch, double frame_base, int64_t first, int32_t frame);
double studio_output_sample(TolvanekChannel& ch, double t);
void harmony_frame(TolvanekChannel& ch);

// ---- spectral analysis, peak-locked shifting, octave and harmony voices, key tracking
//      (frame_analysis.cpp, peak_shift.cpp, octave_frame.cpp, harmony_frames.cpp, key_tracking.cpp) ----
void synthesize_frame(TolvanekChannel& ch, double time_shift, double ola_base, double queue_base);
bool overlap_add_frame(double ola_base, double frame_base, double window_base, int32_t span);
void ld_frame(TolvanekChannel& ch);

// ---- PG and Studio engines (pg_engine.cpp, studio_engine.cpp) ----
void heap_push(double priority, double code);
double heap_pop();
void pg_integrate_phases(TolvanekChannel& ch, double ratio);
// A channel's work buffers of a Studio frame and the frame's steps (studio_engine.cpp).
struct StudioWork {
    double frame, magnitude, phase, peaks, peak_phase;
};
StudioWork studio_work(const TolvanekChannel& ch) const;
void studio_output_phases(TolvanekChannel& ch, const StudioWork& work, double hs);
void studio_window_step(TolvanekChannel& ch, const StudioWork& work);
void studio_forward_step(const StudioWork& work);
void studio_analysis_bins(const StudioWork& work, int32_t from, int32_t to);
void studio_phases_step(TolvanekChannel& ch, const StudioWork& work, double hs);
int32_t studio_synthesis_bin_count(double ratio) const;
void studio_synthesis_bins(TolvanekChannel& ch, const StudioWork& work, int32_t from, int32_t to);
void studio_inverse_step(const StudioWork& work);
void studio_overlap_add_step(TolvanekChannel& ch, const StudioWork& work, double hs, double frame_end);

// ---- a Studio frame worked off over the samples of its hop (staged_studio_frame.cpp) ----
struct StudioStage {
    enum class Step : int32_t { idle, forward, analysis, phases, synthesis, inverse, overlap_add };
    Step step = Step::idle;
    int32_t next_bin = 0;         // of the analysis or synthesis step
    int32_t synthesis_bins = 0;   // synthesised bins run from 1 to this
    double hs = 0;                // the frame's synthesis hop
    double frame_end = 0;         // the channel's input count on the frame's sample
    double first_slot = 0;        // the first stream slot the frame adds to (not wrapped)
    double done = 0, total = 0;   // work done and planned (see staged_studio_frame.cpp for the unit)
    double elapsed = 0, span = 1; // samples since the frame's sample, samples it is spread over
    double due_at = 0;            // the sample count (`elapsed`) at which the next piece of work is due
    bool copy_to_right = false;   // identical channels: the right channel takes a copy when it is done
};
StudioStage studio_stages[2];
// Per channel, the last stream slot its reader read (not wrapped); -infinity until it reads after a reset.
double studio_reader_reach[2] = {};
// The share of the hop a frame is spread over; 0 works every frame off on its own sample.
double studio_spread_share = 0.75;
StudioStage& studio_stage(const TolvanekChannel& ch) { return studio_stages[&ch == &right ? 1 : 0]; }
void drop_studio_stage(TolvanekChannel& ch);
void begin_studio_frame(TolvanekChannel& ch, double ratio);
// Every sample of the channel: the frame's share of work, when a piece of it has come due.
void advance_studio_frame(TolvanekChannel& ch) {
    StudioStage& stage = studio_stage(ch);
    if (stage.step == StudioStage::Step::idle || ++stage.elapsed < stage.due_at) return;
    work_studio_frame(ch, stage.elapsed >= stage.span ? studio_all_work : stage.total * stage.elapsed / stage.span);
}
void finish_studio_frame(TolvanekChannel& ch) { work_studio_frame(ch, studio_all_work); }
void work_studio_frame(TolvanekChannel& ch, double target);
// Called by the reader before it reads stream slots up to `reach`: a frame in progress whose slots
// begin there is finished first (for the right channel that may be the left frame it copies).
void before_studio_read(TolvanekChannel& ch, double reach) {
    studio_reader_reach[&ch == &right ? 1 : 0] = reach;
    StudioStage& own = studio_stage(ch);
    if (own.step != StudioStage::Step::idle && reach >= own.first_slot) finish_studio_frame(ch);
    const StudioStage& copied = studio_stages[0];
    if (&ch == &right && copied.copy_to_right && reach >= copied.first_slot) finish_studio_frame(left);
}
static constexpr double studio_all_work = 1e300;
