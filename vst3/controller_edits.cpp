// The controller's edit-history calls: a snapshot at each gesture's start, a new index at the end of a
// gesture that changed something (reported to the host as an edit of "Edit state"), and the restore of
// an index the host asked for.
#include "vst3/controller.h"
#include "vst3/edit_history.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

void Controller::begin_edit_gesture() {
    auto state = lock_state();
    if (!shared) return;
    Shared& s = *shared;
    Shared::WaitingLock lock(s);
    try {
        s.edit_states[s.current_edit.load()] = take_edit_state(s);
    } catch (...) {
        // Out of memory: the gesture goes unrecorded (its end finds no snapshot to compare).
        s.edit_states.erase(s.current_edit.load());
    }
}

void Controller::end_edit_gesture() {
    auto state = lock_state();
    if (!shared) return;
    Shared& s = *shared;
    int32_t index = -1;
    {
        Shared::WaitingLock lock(s);
        try {
            EditState now_state = take_edit_state(s);
            const auto before = s.edit_states.find(s.current_edit.load());
            if (before == s.edit_states.end() || same_edit_state(before->second, now_state)) return;
            if (s.next_edit > max_edit_index) return;
            index = s.next_edit;
            s.edit_states[index] = std::move(now_state);
            ++s.next_edit;
            s.current_edit.exchange(index);
            trim_edit_history(s);
        } catch (...) {
            return;
        }
    }
    IPtr<IComponentHandler2> h2 = handler2();
    if (h2 && !group_open) {
        h2->startGroupEdit();
        group_open = true;
    }
    const double value = edit_index_to_normalized(index);
    beginEdit(edit_state_param_id);
    EditControllerEx1::setParamNormalized(edit_state_param_id, value);
    performEdit(edit_state_param_id, value);
    endEdit(edit_state_param_id);
    if (h2) h2->setDirty(true);
}

void Controller::apply_pending_edit_state() {
    auto state = lock_state();
    if (!shared) return;
    Shared& s = *shared;
    const int32_t index = s.pending_edit.exchange(-1);
    if (index < 0 || index == s.current_edit.load()) return;
    bool restored = false;
    Program& program = s.host.program();
    program.before_state_read();  // file work outside the instance lock
    {
        Shared::WaitingLock lock(s);
        restored = restore_edit_state(s, index);
    }
    program.after_state_read();
    if (!restored) return;
    for (HostSetMark& mark : host_set) mark.pending = false;
    for (const ParamDesc& desc : param_descs)
        EditControllerEx1::setParamNormalized(static_cast<ParamID>(desc.slider->number),
                                              to_normalized(desc, program_slider(desc.slider->number)));
    EditControllerEx1::setParamNormalized(edit_state_param_id, edit_index_to_normalized(index));
    if (getComponentHandler()) request_param_restart();
}

}  // namespace jsfx::vst3
