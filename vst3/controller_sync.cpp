// Controller::sync_to_host: the program's own slider changes to the host, as edits while the user
// drags (with gesture) and as silent value sets with one restart otherwise.
#include <cmath>

#include "vst3/controller.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double same_normalized = 1e-12;

// True when the host's normalized value stands for the program's plain value: equal as normalized
// values, or equal once the host's value has gone through the mapping the processor applies (which
// snaps continuous sliders to their increment, so comparing normalized values alone would take every
// snapped host value for a change of the program's own).
bool host_shows(const ParamDesc& desc, double program_plain, double host_normalized) {
    if (std::fabs(to_normalized(desc, program_plain) - host_normalized) <= same_normalized) return true;
    return std::fabs(to_plain(desc, host_normalized) - program_plain) <= plain_tolerance(desc);
}

// Left or right mouse button held, from the program's mouse_cap.
bool button_held(double mouse_cap) {
    if (!(std::fabs(mouse_cap) < 2147483648.0)) return false;
    return (static_cast<int64_t>(mouse_cap) & 3) != 0;
}

}  // namespace

void Controller::sync_to_host(bool gesture) {
    auto state = lock_state();
    if (!shared) return;
    Program& p = shared->host.program();
    uint64_t automated[4];
    for (int w = 0; w < 4; ++w) {
        automated[w] = p.automate_mask[w].exchange(0);
        p.changed_mask[w].exchange(0);
    }
    const double t = now();
    const bool group = p.group_edit_request.exchange(0) != 0;

    // Host changes the program has not shown yet, or has just taken, are not reported back.
    bool skip[257] = {};
    for (const ParamDesc& desc : param_descs) {
        const int32_t n = desc.slider->number;
        HostSetMark& mark = host_set[index_of(n)];
        if (index_of(n) == 0 || !mark.pending) continue;
        const double plain = program_slider(n);
        const double cur = to_normalized(desc, plain);
        if (host_shows(desc, plain, mark.host_value)) {
            mark.pending = false;
            skip[n] = true;
        } else if (std::fabs(cur - mark.program_value) < same_normalized) {
            skip[n] = true;
        } else {
            mark.pending = false;
        }
    }

    bool changed = group;
    if (gesture && !changed) {
        for (const ParamDesc& desc : param_descs) {
            const int32_t n = desc.slider->number;
            if (index_of(n) == 0 || skip[n]) continue;
            if (!host_shows(desc, program_slider(n), EditControllerEx1::getParamNormalized(static_cast<ParamID>(n)))) {
                changed = true;
                break;
            }
        }
    }

    IPtr<IComponentHandler2> h2 = handler2();
    if (h2 && changed && gesture && !group_open) {
        h2->startGroupEdit();
        group_open = true;
    }

    bool restart = false;
    for (const ParamDesc& desc : param_descs) {
        const int32_t n = desc.slider->number;
        if (index_of(n) == 0 || skip[n]) continue;
        const auto id = static_cast<ParamID>(n);
        const double plain = program_slider(n);
        const double cur = to_normalized(desc, plain);
        const double host = EditControllerEx1::getParamNormalized(id);
        const bool equal = host_shows(desc, plain, host);
        if (gesture) {
            const bool marked = (automated[(n - 1) / 64] >> ((n - 1) % 64)) & 1;
            if (!marked && equal) continue;
            OpenEdit& edit = open_edits[index_of(n)];
            if (!edit.open) {
                beginEdit(id);
                edit.open = true;
            }
            edit.last_change = t;
            if (cur != host) {
                EditControllerEx1::setParamNormalized(id, cur);
                performEdit(id, cur);
            }
        } else if (!equal) {
            EditControllerEx1::setParamNormalized(id, cur);
            restart = true;
        }
    }

    const bool held = button_held(p.mouse_cap);
    bool any_open = false;
    for (const ParamDesc& desc : param_descs) {
        OpenEdit& edit = open_edits[index_of(desc.slider->number)];
        if (index_of(desc.slider->number) == 0 || !edit.open) continue;
        if (gesture ? !held : t - edit.last_change > open_edit_timeout) {
            endEdit(static_cast<ParamID>(desc.slider->number));
            edit.open = false;
        }
    }
    for (const OpenEdit& edit : open_edits) any_open = any_open || edit.open;
    if (group_open && !any_open && h2) {
        h2->finishGroupEdit();
        group_open = false;
    }
    if (gesture && group && h2) h2->setDirty(true);
    if (restart && getComponentHandler()) request_param_restart();
}

}  // namespace jsfx::vst3
