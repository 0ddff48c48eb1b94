// The About box with the help-language and window-size buttons (about_box.cpp).
void about_box_pointer();
void draw_about_box();
// Language button `index` (0 English, 1 Russian) or size button `index` (0..4): its left edge.
double about_language_x(double index);
double about_size_x(double index);
// One button of the box: its pill (gold when selected, lighter under the pointer) and its centred caption.
void draw_about_button(double x, double y, double w, bool selected, bool hot, double text);
