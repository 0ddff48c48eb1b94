// The init section's preset part: constants and table bases, the 32 factory rows, the help-text handles,
// the first-run defaults and the user-bank variables. Runs after the engine part on every init run;
// the program keeps its variables across runs, so only the first run clears rows and interface state.
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;

void TOLVANEK_Program::init_presets() {
    init_preset_constants();
    build_factory_presets();
    init_help_texts();
    init_first_run_defaults();
    init_user_bank();
}

void TOLVANEK_Program::init_preset_constants() {
    snap_a = 0;
    snap_b = 1;
    snap_user = 2;
    num_snap = 100;
    num_user = 98;
    old_num_user = 8;
    snap_size = 12;
    snapx_size = 10;
    nparams = 8;
    num_fact = 32;
    preset_default = 100;
    ser_tag = 7601;
    fc_harm = 12;
    fc_nharm = 12;
    fc_split = 24;
    fc_nsplit = 8;

    fact_nm = 760400;
    tip_e = 760500;
    tip_r = 760700;
    snaps = 762000;
    pm_ulist = 763300;
    snapx = 763500;
    fact = 764600;
    factx = 765000;
    user_names = 7900000;

    copy_string(ls_ver_string, version_literal);
}

namespace {

// One hint id and the handle of its English text; the Russian text is the literal after it.
struct HelpText {
    int id;
    int english;
};

constexpr HelpText help_texts[] = {
    {0, 10033},   {1, 10035},   {2, 10037},   {3, 10039},   {4, 10041},   {5, 10043},   {6, 10045},
    {7, 10047},   {8, 10049},   {9, 10051},   {10, 10053},  {11, 10055},  {12, 10057},  {13, 10059},
    {14, 10061},  {15, 10063},  {16, 10065},  {17, 10067},  {18, 10069},  {19, 10071},  {130, 10073},
    {131, 10075}, {132, 10077}, {133, 10079}, {135, 10081},
};

}  // namespace

void TOLVANEK_Program::init_help_texts() {
    for (const HelpText& t : help_texts) {
        mem(*this, tip_e + t.id) = t.english;
        mem(*this, tip_r + t.id) = t.english + 1;
    }
}

void TOLVANEK_Program::init_first_run_defaults() {
    if (jsfx::script::eq(ls_ui_init, 1)) return;
    ls_ui_init = 1;
    clear_memory_run(snaps, num_snap * snap_size);
    clear_memory_run(snapx, num_snap * snapx_size);
    ab_active = snap_a;
    preset_current = preset_default;
    help_lang = 0;
    help_on = 1;
    show_about = 0;
    pm_open = 0;
}
