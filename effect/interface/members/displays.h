// The LED displays, the dot-matrix font and text, and the tuner gauge (displays.cpp).
void build_dot_font_once();
void draw_note_display();
void draw_tuner_gauge();
void draw_dot_matrix_text(double text, double x, double y, double pitch, double style);
