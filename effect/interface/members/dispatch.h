// The name-editor guard at the frame's start, the pointer prologue, the press dispatch, the hover hint
// and the hit tests (dispatch.cpp).
void name_editor_guard();
void pointer_dispatch();
void pointer_prologue();
void set_bar_metrics();
double hit_rect(double x, double y, double w, double h);
double hit_circle(double r, double x, double y);
void dispatch_press();
void update_hint();
double top_bar_hint();
