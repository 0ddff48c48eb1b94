// The controller's lifecycle and host-facing calls: parameters, timer and run loop, the connection
// message, component state, texts and values. Host sync is in controller_sync.cpp, the edit history
// calls in controller_edits.cpp.
#include "vst3/controller.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "runtime/slots.h"
#include "vst3/base/strings.h"
#include "vst3/edit_history.h"
#include "vst3/factory.h"
#include "vst3/state_chunk.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The steady clock does not jump when the wall clock is set, so differences between two readings
// are true durations. Only differences mean anything; the starting point is arbitrary.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TitleAndUnits {
    std::string title;
    std::string units;
};

// A label's final "(units)" becomes the units; the rest, without trailing blanks, the title.
TitleAndUnits split_label(const SliderDescriptor& row) {
    const std::string label = row.label ? row.label : "";
    TitleAndUnits out{label, ""};
    const std::size_t open = label.rfind('(');
    // Parentheses count only at the very end of the label. "Gain (dB)" has 9 characters and its
    // last '(' at 5, so the units are the 9 - 5 - 2 = 2 characters from 6, "dB", and the title
    // "Gain " is trimmed to "Gain". "Mix (wet) level" stays whole as the title.
    if (open != std::string::npos && !label.empty() && label.back() == ')') {
        out.units = label.substr(open + 1, label.size() - open - 2);
        out.title = label.substr(0, open);
        while (!out.title.empty() && (out.title.back() == ' ' || out.title.back() == '\t')) out.title.pop_back();
    }
    // An empty label, or one that is nothing but units such as "(dB)", would leave the host a
    // nameless parameter.
    if (out.title.empty()) out.title = "Slider " + std::to_string(row.number);
    return out;
}

// The run loop the host lends through its context, or through the factory's host context.
IPtr<Linux::IRunLoop> host_run_loop(FUnknown* context) {
    if (IPtr<Linux::IRunLoop> loop = query<Linux::IRunLoop>(context)) return loop;
    IPluginFactory* factory = get_plugin_factory();
    if (!factory) return {};
    // The cast relies on get_plugin_factory handing out a CPluginFactory. The loop is queried
    // before the factory is released, since the host context is held by the factory.
    IPtr<Linux::IRunLoop> loop = query<Linux::IRunLoop>(static_cast<CPluginFactory*>(factory)->hostContext());
    factory->release();
    return loop;
}

// A parameter of the shell's own (no units, default 0).
ParameterInfo host_parameter(ParamID id, const char* title, int32 steps, int32 flags) {
    ParameterInfo info{};
    info.id = id;
    copy_utf8_to_utf16(title, info.title);
    copy_utf8_to_utf16(title, info.shortTitle);
    info.stepCount = steps;
    info.unitId = kRootUnitId;
    info.flags = flags;
    return info;
}

// Throws std::bad_alloc when the parameter could not be kept.
void add_parameter(ParameterContainer& container, const ParameterInfo& info) {
    // A refused parameter is no error when its id is already in the container, as when two
    // descriptions share a slider number. Only an id that is missing afterwards counts as a
    // failure.
    if (!container.addParameter(std::make_unique<Parameter>(info)) && !container.getParameter(info.id))
        throw std::bad_alloc();
}

}  // namespace

// Both the record and its descriptor are kept by reference, so they must outlive the controller,
// and descriptor() must not be null here.
Controller::Controller(const PluginRecord& record)
    : record_(record), d_(*record.descriptor()), clock_(steady_seconds) {}

// Repeats the cleanup of terminate for a controller destroyed without it. The thread goes first
// because its ticks use the timer and the instance, and destroying a std::thread that is still
// joinable would end the process.
Controller::~Controller() {
    stop_timer_thread();
    stop_timer();
    shared.reset();
}

void Controller::start_timer_thread() {
    if (timer_thread_.joinable()) return;
    // Needs no lock, because no timer thread exists at this point. Without the reset, a thread
    // started after an earlier stop would quit at once.
    thread_stop_ = false;
    try {
        timer_thread_ = std::thread([this] { timer_thread_main(); });
    } catch (...) {
        // No thread to be had: latency and script changes then reach the host at its next restart.
    }
}

// Must not be called with state_mutex_ held: a tick in progress may be waiting for that mutex, and
// the join would then never return.
void Controller::stop_timer_thread() {
    if (!timer_thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(thread_mutex_);
        // Set under the mutex so that the change cannot fall between the thread's check of the
        // flag and its going to sleep, where the wake-up would be lost.
        thread_stop_ = true;
    }
    thread_wake_.notify_all();
    timer_thread_.join();
}

void Controller::timer_thread_main() {
    std::unique_lock<std::mutex> wait_lock(thread_mutex_);
    for (;;) {
        // The flag is checked before sleeping as well as after, so a stop requested during a tick
        // ends the loop without waiting another 30 ms.
        thread_wake_.wait_for(wait_lock, std::chrono::milliseconds(timer_period_ms), [this] { return thread_stop_; });
        if (thread_stop_) return;
        // thread_mutex_ covers only the wait. Letting it go during the tick lets stop_timer_thread
        // set its flag meanwhile.
        wait_lock.unlock();
        int32 flags = 0;
        IPtr<IComponentHandler> handler;
        {
            auto state = lock_state();
            if (!timer) {  // while a run loop lends a timer, that timer does the job
                // Turns the restarts requested during this tick into flags that restart gathers,
                // so a latency change and a value change in one tick reach the host as a single
                // call. onTimer takes state_mutex_ again, which works because it is recursive.
                collecting_restarts_ = true;
                collected_restarts_ = 0;
                onTimer(nullptr);
                collecting_restarts_ = false;
                flags = collected_restarts_;
                // Fetched while the lock is held, because setComponentHandler replaces the handler
                // under the same lock.
                if (flags) handler = IPtr<IComponentHandler>(getComponentHandler());
            }
        }
        // Called with neither mutex held: the host may call back into the controller, or wait for
        // a main thread that is itself waiting for state_mutex_.
        if (flags && handler) handler->restartComponent(flags);
        wait_lock.lock();
    }
}

void Controller::restart(int32 flags) {
    if (collecting_restarts_)
        collected_restarts_ |= flags;
    else
        restartComponent(flags);
}

tresult Controller::setComponentHandler(IComponentHandler* handler) {
    auto state = lock_state();
    return EditControllerEx1::setComponentHandler(handler);
}

// Expects state_mutex_ to be held wherever other threads may be running. The timer is unregistered
// before its reference is dropped, and forgetting the frame's loop keeps a later detach from
// matching an old pointer.
void Controller::stop_timer() {
    if (!timer) return;
    timer->stop();
    timer->release();
    timer = nullptr;
    frame_run_loop_ = nullptr;
}

IPtr<IComponentHandler2> Controller::handler2() const { return query<IComponentHandler2>(getComponentHandler()); }

const ParamDesc* Controller::find_param_desc(int32_t slider_number) const {
    return jsfx::vst3::find_param_desc(param_descs, slider_number);
}

const ParamDesc* Controller::desc_of(ParamID id) const {
    // The range is checked before the narrowing cast, so ids such as 1000 and 1001 never get
    // looked up as slider numbers.
    return id >= 1 && id <= 256 ? find_param_desc(static_cast<int32_t>(id)) : nullptr;
}

void Controller::add_parameters() {
    // Emptying the container first lets a repeated initialize rebuild the list instead of meeting
    // its own earlier entries.
    parameters.removeAll();
    for (const ParamDesc& desc : param_descs) {
        const SliderDescriptor& row = *desc.slider;
        const TitleAndUnits names = split_label(row);
        ParameterInfo info{};
        // The parameter id is the slider number itself. desc_of, setParamNormalized and
        // setComponentState all convert between the two by a plain cast, so this must stay as it
        // is.
        info.id = static_cast<ParamID>(row.number);
        copy_utf8_to_utf16(names.title, info.title);
        copy_utf8_to_utf16(names.title, info.shortTitle);
        copy_utf8_to_utf16(names.units, info.units);
        info.stepCount = desc.steps;
        info.defaultNormalizedValue = to_normalized(desc, row.default_value);
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate | (desc.options.empty() ? 0 : ParameterInfo::kIsList);
        add_parameter(parameters, info);
    }
    // One step makes Bypass a two-state switch. The edit state below has max_edit_index steps and
    // no flags, so it is not offered for automation.
    add_parameter(parameters, host_parameter(bypass_param_id, "Bypass", 1,
                                             ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    add_parameter(parameters, host_parameter(edit_state_param_id, "Edit state", max_edit_index, ParameterInfo::kNoFlags));
}

tresult Controller::initialize(FUnknown* context) {
    const tresult base = EditControllerEx1::initialize(context);
    if (base != kResultOk) return base;
    try {
        param_descs = build_param_descs(d_);
        add_parameters();
    } catch (...) {
        return kOutOfMemory;
    }
    // Done before state_mutex_ is taken, as the join needs it free. It matters when initialize
    // runs again while an earlier thread is alive.
    stop_timer_thread();
    {
        auto state = lock_state();
        stop_timer();
        // With no run loop to be found, create gets a null pointer and returns null, which the
        // check below answers with the private thread.
        timer = Timer::create(this, timer_period_ms, host_run_loop(context).get());
    }
    if (!timer) start_timer_thread();
    return kResultOk;
}

tresult Controller::terminate() {
    stop_timer_thread();  // before anything the thread uses goes
    auto state = lock_state();
    stop_timer();
    shared.reset();
    return EditControllerEx1::terminate();
}

void Controller::attach_run_loop(Linux::IRunLoop* run_loop) {
    auto state = lock_state();
    // A timer that already runs is kept, whichever loop it is on. The private thread is not
    // stopped here: it goes on waking, but skips its work while a timer exists and takes over
    // again once that timer is gone.
    if (timer || !run_loop) return;
    timer = Timer::create(this, timer_period_ms, run_loop);
    // Remembered only to be compared in detach_run_loop; the timer holds the counted reference.
    if (timer) frame_run_loop_ = run_loop;
}

void Controller::detach_run_loop(Linux::IRunLoop* run_loop) {
    auto state = lock_state();
    // Only a timer made on this run loop is stopped; a timer on the host's own loop stays.
    if (timer && run_loop && run_loop == frame_run_loop_) stop_timer();
}

tresult Controller::notify(IMessage* message) {
    if (!message) return ComponentBase::notify(message);
    const char* id = message->getMessageID();
    // Messages with any other id, or none, are left to the base class.
    if (!id || std::strcmp(id, "jsfx.shared") != 0) return ComponentBase::notify(message);
    IAttributeList* attributes = message->getAttributes();
    int64 registry_id = 0;
    // The message is ours but carries no usable id; it counts as handled and the present instance
    // stays.
    if (!attributes || attributes->getInt("id", registry_id) != kResultOk) return kResultOk;
    auto state_lock = lock_state();
    shared = find_shared(registry_id);
    if (shared) sync_to_host(false);
    return kResultOk;
}

tresult Controller::setComponentState(IBStream* state) {
    if (!state) return kResultFalse;
    SliderValues values;
    std::string serialized;
    bool bypass = false;
    try {
        // The chunk is parsed into locals before any lock or change, so a refused one leaves the
        // parameters as they were.
        if (!parse_state(state, values, serialized, &bypass)) return kResultFalse;
    } catch (...) {
        return kOutOfMemory;
    }
    auto state_lock = lock_state();
    // Holds back restarts, and also ticks that arrive on this same thread, which the recursive
    // mutex would let through.
    loading_state_ = true;
    // Goes to the base class directly, because our own setParamNormalized would take the index as
    // a request to restore that snapshot. Without an instance the value shown is 0.
    EditController::setParamNormalized(edit_state_param_id,
                                       shared ? edit_index_to_normalized(shared->current_edit.load()) : 0.0);
    setParamNormalized(bypass_param_id, bypass ? 1.0 : 0.0);
    for (const auto& [number, value] : values) {
        const ParamDesc* desc = find_param_desc(number);
        if (!desc) continue;
        // The chunk's value replaces whatever the host set before, so an older mark must not be
        // held against it.
        host_set[index_of(number)].pending = false;
        // Again the base version: loading a state only shows values, and must not be recorded or
        // passed to the instance as a host change.
        EditController::setParamNormalized(static_cast<ParamID>(number), to_normalized(*desc, value));
    }
    // Comes after the chunk's values, so that the program's present values have the last word. It
    // runs before loading_state_ is cleared, so a restart requested here is deferred to a tick.
    if (shared) sync_to_host(false);
    loading_state_ = false;
    return kResultOk;
}

tresult Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    if (!string) return kInvalidArgument;
    if (id == bypass_param_id) {
        // The array parameter is really a pointer, so its size cannot be deduced and is passed
        // explicitly.
        copy_utf8_to_utf16(bypass_text(valueNormalized), string, string128_units);
        return kResultOk;
    }
    if (const ParamDesc* desc = desc_of(id)) {
        copy_utf8_to_utf16(value_to_text(*desc, to_plain(*desc, valueNormalized)), string, string128_units);
        return kResultOk;
    }
    return EditControllerEx1::getParamStringByValue(id, valueNormalized, string);
}

tresult Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    const ParamDesc* desc = desc_of(id);
    if (!desc) return EditControllerEx1::getParamValueByString(id, string, valueNormalized);
    if (!string) return kInvalidArgument;
    double plain = 0.0;
    // The read is bounded, as a full host array may lack its zero. Text that does not parse leaves
    // valueNormalized untouched.
    if (!text_to_value(*desc, utf16_to_utf8(string, string128_units), plain)) return kResultFalse;
    valueNormalized = to_normalized(*desc, plain);
    return kResultOk;
}

ParamValue Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const ParamDesc* desc = desc_of(id);
    return desc ? to_plain(*desc, valueNormalized) : EditControllerEx1::normalizedParamToPlain(id, valueNormalized);
}

ParamValue Controller::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    const ParamDesc* desc = desc_of(id);
    return desc ? to_normalized(*desc, plainValue) : EditControllerEx1::plainParamToNormalized(id, plainValue);
}

ParamValue Controller::getParamNormalized(ParamID id) {
    // The private timer thread may be changing parameter values at the same time.
    auto state = lock_state();
    return EditControllerEx1::getParamNormalized(id);
}

tresult Controller::setParamNormalized(ParamID id, ParamValue value) {
    auto state = lock_state();
    if (id == edit_state_param_id && shared) {
        const int32_t index = normalized_to_edit_index(value);
        {
            Shared::WaitingLock lock(*shared);
            // The current index is accepted even without a stored snapshot. The check needs the
            // instance lock for edit_states, and a refused index returns before anything is
            // stored, so the host's old value stays.
            if (index != shared->current_edit.load() && shared->edit_states.count(index) == 0) return kInvalidArgument;
        }
        // There is a single pending slot, so a newer request replaces one not yet applied. It is
        // applied on the next line instead of at the next tick.
        shared->pending_edit.exchange(index);
        apply_pending_edit_state();
    } else if (id >= 1 && id <= 256 && shared) {
        if (const ParamDesc* desc = desc_of(id)) {
            // Keeps the program's value at this moment beside the host's. If the program stands at
            // 0.25 and the host sets 0.5, the mark is {true, 0.25, 0.5}, and a program still at
            // 0.25 has simply not taken up the change yet. The id is at most 256 here, within the
            // 257 entries.
            host_set[id] = HostSetMark{true, to_normalized(*desc, program_slider(static_cast<int>(id))), value};
            shared->note_host_value(static_cast<int32_t>(id), value);
        }
    }
    // Reached by every accepted value, including those set while there is no instance, which are
    // then only stored.
    return EditControllerEx1::setParamNormalized(id, value);
}

void Controller::request_param_restart() {
    if (loading_state_) {
        // A flag and not a count: several requests during one load end in a single restart.
        restart_deferred_ = true;
        return;
    }
    restart(kParamValuesChanged);
}

void Controller::onTimer(Timer*) {
    auto state = lock_state();
    // The recursive mutex does not stop re-entry on the same thread, for example when the host
    // runs its loop inside a restart call; in_timer_ does.
    if (in_timer_ || loading_state_) return;
    in_timer_ = true;
    apply_pending_edit_state();
    if (shared) {
        // Reading and clearing in one atomic step means a latency change signalled just afterwards
        // is kept for the next tick.
        if (shared->latency_changed.exchange(false)) restart(kLatencyChanged);
        if (restart_deferred_) {
            // Cleared before the call, so that a request made while the host handles this restart
            // is not wiped out.
            restart_deferred_ = false;
            restart(kParamValuesChanged);
        }
        if (!editor) sync_to_host(false);
    }
    in_timer_ = false;
}

}  // namespace jsfx::vst3

namespace jsfx::vst3 {

// The caller must have checked that there is an instance, as shared is used here without a test.
double Controller::program_slider(int n) const {
    return script::load_shared(shared->host.program().slider_var(n));
}

}  // namespace jsfx::vst3
