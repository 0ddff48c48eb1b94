// The draw section: one run draws the whole interface, then handles the pointer, then draws what lies
// on top (bars, menus, dialogs). Later drawing covers earlier drawing, and the pointer code runs after
// the face or back cover is drawn but before the bars, menus and dialogs, so a press reaches exactly
// one receiver and the panels drawn last always show this frame's state.
#include "effect/tolvanek_program.h"

void TOLVANEK_Program::gfx_section() {
    name_editor_guard();
    poll_user_bank();
    layout_frame();
    load_sheets_once();
    draw_plate();
    draw_logo_and_labels();
    build_dot_font_once();
    draw_note_display();
    draw_tuner_gauge();
    draw_face_controls();
    draw_status_lines();
    draw_footswitch();
    draw_back_cover();
    pointer_dispatch();
    handle_back_pointer();
    handle_face_pointer();
    draw_bars();
    draw_preset_menus();
    draw_delete_confirmation();
    draw_about_box();
    draw_name_dialog_step();
}
