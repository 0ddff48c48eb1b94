// Member declarations of TOLVANEK_Program for the interface side; included inside the class body.
//
// The draw section (gfx_section.cpp) runs its steps in a fixed order every frame; each group of steps
// lives in one file pair of this folder, declared in members/<name>.h. All interface state is script
// variables of the program, so it survives from frame to frame. Everything here runs on the editor's
// thread, never on the audio thread.

// A slider variable as the draw section sees it. The audio thread reads the sliders and writes them
// on the host's parameter points while the draw section runs, and the controller reads them from
// another thread, so every read and write here goes whole (load_shared / store_shared).
class SharedSlider {
public:
    explicit SharedSlider(double& variable) : variable_(&variable) {}
    operator double() const { return jsfx::script::load_shared(*variable_); }
    SharedSlider& operator=(double value) {
        jsfx::script::store_shared(*variable_, value);
        return *this;
    }
    SharedSlider& operator=(const SharedSlider& other) { return *this = static_cast<double>(other); }
    SharedSlider(const SharedSlider&) = default;

private:
    double* variable_;
};
SharedSlider shared_slider(int number) { return SharedSlider(slider_var(number)); }

#include "effect/interface/members/literals.h"
#include "effect/interface/members/gfx_calls.h"
#include "effect/interface/members/drawing_helpers.h"
#include "effect/interface/members/face.h"
#include "effect/interface/members/displays.h"
#include "effect/interface/members/controls.h"
#include "effect/interface/members/back_cover.h"
#include "effect/interface/members/dispatch.h"
#include "effect/interface/members/bars.h"
#include "effect/interface/members/preset_menu.h"
#include "effect/interface/members/name_editor.h"
#include "effect/interface/members/about_box.h"
