// The top bar, the bottom bar and the help line, and the top bar's actions (bars.cpp).
void draw_bars();
void draw_pill(double x, double y, double w, double h, double r);
void draw_wrapped_text(double x, double y1, double y2, double width, double text);
void top_bar_press();
// Loads the previous (direction < 0) or next factory preset.
void step_factory_preset(double direction);
void open_preset_menu();
void copy_prefix(double dest, double text, double count);
void set_text_color(const double (&rgb)[3]);
void draw_product_name();
void draw_ab_pills();
void draw_preset_field();
void draw_button_pill(double x, double w, double font_size, double text);
void draw_help_line();
