// The top bar, the bottom bar and the help line (bars.cpp).
void draw_bars();
void draw_pill(double x, double y, double w, double h, double r);
void draw_wrapped_text(double x, double y1, double y2, double width, double text);
