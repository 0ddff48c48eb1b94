// The controller's side of the editor: creating it, the base size, the zoom and its preference file,
// and ending open host edits when the editor closes.
#include <cstring>
#include <new>

#include "vst3/controller.h"
#include "vst3/editor.h"
#include "vst3/zoom.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Recomputed from the descriptor at each call, so the reads in `current_zoom` and `createView` and
// the write in `set_zoom` use the same path.
std::string Controller::ui_scale_file() const { return ui_scale_path(d_); }

int Controller::base_width() const {
    if (base_width_override > 0) return base_width_override;
    return d_.editor_width > 0 ? d_.editor_width : 640;
}

int Controller::base_height() const {
    if (base_height_override > 0) return base_height_override;
    return d_.editor_height > 0 ? d_.editor_height : 480;
}

double Controller::current_zoom() {
    // The negated test also catches a NaN. The preference file is read until `zoom` holds a
    // positive value and is left alone afterwards.
    if (!(zoom > 0.0)) zoom = read_ui_scale(ui_scale_file());
    return zoom;
}

void Controller::set_zoom(double z) {
    z = clamp_zoom(z);
    zoom = z;
    // These sizes are pixels with the zoom and `os_scale` already applied: a base width of 640 at
    // zoom 1.5 and `os_scale` 1 gives 960.
    const int w = round_size(base_width() * z * os_scale);
    const int h = round_size(base_height() * z * os_scale);
    write_ui_scale(ui_scale_file(), z);
    if (editor) editor->request_resize(w, h);
    editor_width = w;
    editor_height = h;
}

void Controller::set_base_width(double x) {
    const int a = round_size(x);
    // Sides under 100 and unchanged ones leave before `set_zoom`, so they cause no resize and no
    // file write.
    if (a < 100 || a == base_width()) return;
    base_width_override = a;
    set_zoom(current_zoom());
}

void Controller::set_base_height(double x) {
    const int a = round_size(x);
    if (a < 100 || a == base_height()) return;
    base_height_override = a;
    set_zoom(current_zoom());
}

IPlugView* Controller::createView(FIDString name) {
    auto state = lock_state();
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !shared) return nullptr;
    int w = editor_width, h = editor_height;
    double z = 1.0;
    // A size left by an earlier editor or by `set_zoom` is used as it is; applying the zoom again
    // would enlarge it twice.
    if (w <= 0) {
        z = read_ui_scale(ui_scale_file());
        w = round_size(base_width() * z * os_scale);
    }
    if (h <= 0) h = round_size(base_height() * z * os_scale);
    Editor* e = new (std::nothrow) Editor(*this, w, h);
    if (!e) return nullptr;
    editor = e;
    return e;
}

void Controller::editor_closed(Editor* e) {
    auto state = lock_state();
    // A later `createView` may have replaced `editor`; an older one closing must not end the edits
    // of the current one.
    if (!e || e != editor) return;
    for (const ParamDesc& desc : param_descs) {
        OpenEdit& edit = open_edits[index_of(desc.slider->number)];
        if (!edit.open) continue;
        // Balances a `beginEdit` that `sync_to_host` left open. The group is finished after these
        // edits, the order `sync_to_host` keeps too.
        endEdit(static_cast<ParamID>(desc.slider->number));
        edit.open = false;
    }
    if (group_open) {
        if (IPtr<IComponentHandler2> h2 = handler2()) h2->finishGroupEdit();
        group_open = false;
    }
    editor = nullptr;
}

}  // namespace jsfx::vst3
