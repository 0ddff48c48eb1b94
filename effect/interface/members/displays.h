// The LED displays, the dot-matrix font and text, and the tuner gauge (displays.cpp, dot_matrix.cpp).
// Every element is filled rectangles and triangles in layout units; an unlit element is drawn faint, never
// left out, so the display's outline stays visible like unlit LEDs.
void build_dot_font_once();
void draw_note_display();
void draw_tuner_gauge();
void draw_dot_matrix_text(double text, double x, double y, double pitch, double style);

// One LED bar from (x0, y0) to (x1, y1), with a three-step glow when lit; at least one pixel each way.
void draw_led_bar(double x0, double x1, double y0, double y1, double lit);
// Seven segments of height h at top left (x, y); bit b of `mask` lights its segment when `show` is true.
// Returns the digit's width.
double draw_seven_segment_digit(double x, double y, double h, double mask, double show);
double digit_segments(double d);
double note_letter_segments(double k);
double is_sharp(double k);
// A sharp sign of size s at top left (x, y); returns its width.
double draw_sharp_sign(double x, double y, double s, double lit);
// `value` with `decimals` places, right-aligned at `right`; returns where the number ends on the left.
double draw_seven_segment_number(double value, double decimals, double h, double right, double top);
void define_glyph(double code, double r0, double r1, double r2, double r3, double r4, double r5, double r6);
// The flat (direction -1) or sharp (+1) arrow of the tuner, tip at x `tip_x`, base at `base_x`.
void draw_tuner_arrow(double tip_x, double base_x, double direction, double lit);
