// jsfx::vst3::Controller: the edit controller of an instance. It publishes one host parameter per
// slider plus "Bypass" (1000) and "Edit state" (1001), finds the processor's shared instance through
// the "jsfx.shared" message, keeps the host's parameter values in step with the program (which changes
// its sliders itself, from the editor or the script), reports the program's own changes to the host,
// forwards latency changes and applies host-requested edit states.
//
// Invariants:
// - Every host call comes on the host's main thread; the timer runs there too, or on the controller's
//   own thread (below). Without an instance every program-related operation does nothing.
// - restartComponent is never called from inside setComponentState: a restart due there waits for
//   the next timer tick, as the host may be in the middle of loading a preset.
// - The timer runs on the host's run loop: the one of the host context given to initialize, else the
//   one of the factory's host context, else an editor frame's once attach_run_loop lends one. Without
//   any (Ardour with no editor open), a private thread started at initialize runs the same jobs every
//   period while no run loop timer exists; it is stopped and joined by terminate before anything it
//   uses goes. The thread asks the host for restarts only after letting go of every lock.
// - `state_mutex_` keeps the controller's own state (parameter values, host marks, open edits, the
//   instance pointer) whole between the host's threads and the private timer thread. It is taken
//   before the instance mutex, never after.
// - The program's slider variables are read without the instance mutex (each value is written whole);
//   the masks are taken with atomic exchanges.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vst3/base/edit_controller.h"
#include "vst3/base/timer.h"
#include "vst3/param_desc.h"
#include "vst3/plugin_record.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

class Editor;

// A host change of a slider parameter that the program has not shown yet.
struct HostSetMark {
    bool pending = false;
    double program_value = 0.0;  // the slider's normalized program value when the host set it
    double host_value = 0.0;     // the normalized value the host set
};

// A host edit this controller has begun.
struct OpenEdit {
    bool open = false;         // beginEdit sent, endEdit not yet
    double last_change = 0.0;  // steady-clock seconds of the last change reported
};

class Controller : public Steinberg::Vst::EditControllerEx1, public Steinberg::ITimerCallback {
public:
    static constexpr Steinberg::uint32 timer_period_ms = 30;
    // An edit left open without a gesture is ended this long after its last change.
    static constexpr double open_edit_timeout = 0.25;

    using Clock = double (*)();  // steady-clock seconds

    // The record names the program's descriptor; tests give their own.
    explicit Controller(const PluginRecord& record = plugin_record());
    ~Controller() override;

    // [main thread] Parameters from the descriptor, the 30 ms timer. kOutOfMemory when they could
    // not be made.
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
    // [main thread] Stops the timer, lets the instance go, then the base's terminate.
    Steinberg::tresult terminate() override;
    // [main thread] "jsfx.shared" with an "id": looks the instance up (an unknown id leaves none) and
    // brings the host's values in step.
    Steinberg::tresult notify(Steinberg::Vst::IMessage* message) override;
    // [main thread] Shows a state chunk: slider values, bypass, the instance's edit index.
    // kResultFalse for a null stream or a refused chunk.
    Steinberg::tresult setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                             Steinberg::Vst::String128 string) override;
    Steinberg::tresult getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::TChar* string,
                                             Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue plainValue) override;
    // [main thread] The host's value of a parameter.
    Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    // [main thread] "Edit state": restores the snapshot of that index at once (kInvalidArgument for an
    // index neither current nor stored). A slider: remembered so the next sync does not echo it back.
    Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    // [run loop, or the controller's own timer thread] Pending edit state, latency, deferred restart,
    // sync without an editor. On the own thread its restarts are asked for after the locks are let go.
    void onTimer(Steinberg::Timer* timer) override;

    // [main thread] Reports the program's own slider changes to the host: with gesture, as edits
    // inside a host group edit (ended when no mouse button is held); otherwise by setting the host's
    // values silently and asking for a restart. Does nothing without an instance.
    void sync_to_host(bool gesture);
    // [main thread] Edit history (the view calls these around a user gesture).
    void begin_edit_gesture();
    void end_edit_gesture();
    void apply_pending_edit_state();

    // [main thread] Lends the timer a run loop (an editor frame's); detach when it goes away.
    void attach_run_loop(Steinberg::Linux::IRunLoop* run_loop);
    void detach_run_loop(Steinberg::Linux::IRunLoop* run_loop);
    bool timer_on_run_loop() const { return timer != nullptr; }
    bool timer_on_own_thread() const { return timer_thread_.joinable(); }

    // The first description for a slider number, or null.
    const ParamDesc* find_param_desc(int32_t slider_number) const;
    const std::vector<ParamDesc>& descriptions() const { return param_descs; }
    const std::shared_ptr<Shared>& instance() const { return shared; }
    const ProgramDescriptor& descriptor() const { return d_; }
    bool group_edit_open() const { return group_open; }
    const OpenEdit& open_edit(int32_t slider_number) const { return open_edits[index_of(slider_number)]; }
    Editor* open_editor() const { return editor; }
    void set_clock(Clock clock) { clock_ = clock; }

    // ---- the editor, its size and zoom (controller_editor.cpp) ----
    // [main thread] A new editor for "editor" once the instance is known; null otherwise.
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;
    // [main thread] The editor closes: open slider edits and the group edit end.
    void editor_closed(Editor* e);
    // [main thread] Zoom limited to 0.5..2, written to the preference file, and the open editor resized.
    void set_zoom(double z);
    // [main thread] The program's base size; at least 100, acted on only when it changes.
    void set_base_width(double x);
    void set_base_height(double x);
    int base_width() const;
    int base_height() const;
    // The zoom, read from the preference file first while not yet known.
    double current_zoom();
    std::string ui_scale_file() const;

    int32_t editor_width = 0, editor_height = 0;  // the size the editor last had, 0 = none
    int32_t base_width_override = 0, base_height_override = 0;
    double zoom = 0.0;  // 0 = not yet read
    double os_scale = 1.0;

private:
    static std::size_t index_of(int32_t n) { return n >= 1 && n <= 256 ? static_cast<std::size_t>(n) : 0; }
    // The description of a host parameter id, or null (Bypass, Edit state, unknown ids).
    const ParamDesc* desc_of(Steinberg::Vst::ParamID id) const;
    double now() const { return clock_(); }
    // A slider of the program, read whole (the audio thread writes it meanwhile).
    double program_slider(int n) const;
    void add_parameters();
    void request_param_restart();
    // restartComponent, or, on the private timer thread, noted for after the locks are let go.
    void restart(Steinberg::int32 flags);
    void stop_timer();
    void start_timer_thread();
    void stop_timer_thread();
    void timer_thread_main();
    std::unique_lock<std::recursive_mutex> lock_state() const { return std::unique_lock(state_mutex_); }
    // The host's second component-handler interface, or empty.
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler2> handler2() const;

    const PluginRecord& record_;
    const ProgramDescriptor& d_;

    std::shared_ptr<Shared> shared;
    std::vector<ParamDesc> param_descs;
    Steinberg::Timer* timer = nullptr;  // counted reference; null while no run loop is known
    Steinberg::Linux::IRunLoop* frame_run_loop_ = nullptr;  // the editor frame's loop the timer runs on
    Editor* editor = nullptr;
    bool group_open = false;
    std::array<HostSetMark, 257> host_set{};
    std::array<OpenEdit, 257> open_edits{};

    Clock clock_;
    bool loading_state_ = false;     // inside setComponentState: restarts wait for the timer
    bool restart_deferred_ = false;  // a kParamValuesChanged restart is due at the next tick
    bool in_timer_ = false;          // onTimer is running (no re-entry)

    mutable std::recursive_mutex state_mutex_;
    std::thread timer_thread_;
    std::mutex thread_mutex_;  // guards thread_stop_ for the condition variable
    std::condition_variable thread_wake_;
    bool thread_stop_ = false;
    bool collecting_restarts_ = false;   // on the private thread: restarts are collected...
    Steinberg::int32 collected_restarts_ = 0;  // ...here, and asked for once the locks are let go
};

}  // namespace jsfx::vst3
