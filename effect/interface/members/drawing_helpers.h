// Colours, fonts, layout-to-pixel geometry and text placement shared by the whole interface
// (drawing_helpers.cpp). Lengths are layout units of the 512 x 768 space; `sc`, `ox`, `oy` map them to
// window pixels. Angles are degrees, 0 straight up, clockwise.
void set_rgb255(double r, double g, double b);
void set_cream_color(double alpha);
void set_amber_color(double alpha);
void set_gold_color(double alpha);
void set_display_font(double size);
void set_label_font(double size);
void set_ui_font(double size, double bold);
double screen_x(double x);
double screen_y(double y);
double polar_x(double cx, double r, double angle);
double polar_y(double cy, double r, double angle);
void fill_circle(double x, double y, double r);
double log_position(double f, double max, double min);
double voice_knob_angle(double v);
void draw_button_text(double x, double y, double text);
void draw_plate_label(double x, double y, double text);
void draw_panel_text(double x, double y, double text);
void draw_double_line(double x1, double x2, double y1, double y2);
