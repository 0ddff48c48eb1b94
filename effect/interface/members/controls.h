// The face's controls: knobs, slide, levers, status lines, footswitch, and the face's pointer
// handling (controls.cpp).
void draw_face_controls();
void draw_status_lines();
void draw_footswitch();
void handle_face_pointer();

// A part of the face sheet (slot 11) centred on layout point (x, y), drawn at half its source size and
// turned by `angle` degrees about its centre; the _with_mode form blends with `mode` and leaves
// `gfx_mode` at 0.
void blit_part(double angle, double x, double y, double source_x, double source_y, double w, double h);
void blit_part_with_mode(double angle, double x, double y, double source_x, double source_y, double w, double h,
                         double mode);
// A knob of two square layers (shading multiplied, top added) from source column `source_x`.
void draw_knob(double angle, double x, double y, double source_x, double size);
// A cut knob with its scale ends, filter symbol and readout; `number` 7 is the low cut, 8 the high cut.
void draw_cut_knob(double x, double y, double value, double max, double min, double number, double source_x);
// The start of every press that the face or the back cover takes: double-click test against the previous
// press (`dbl`), the press remembered, no drag yet.
void begin_control_press();
// Small arithmetic of the controls, shared with the back cover: a switch flipped (a true value becomes
// 0, a false one 1), a value to its nearest whole number (halves up), degrees to radians for the blits.
static double toggled(double v);
static double nearest_whole(double v);
static double blit_radians(double degrees);
// String `source` from byte `offset` on into string `dest` (the two may be one string).
void copy_string_from(double dest, double source, double offset);
