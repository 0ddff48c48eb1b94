// The back cover and its harmonizer panel: drawing and pointer handling (back_cover.cpp).
void draw_back_cover();
void handle_back_pointer();
// 1 when the pointer is over a jack, the OPEN/CLOSE strip or a corner screw (the case screws only while
// the cover is open), else 0.
double hit_case_part();
// 1 when `lx`, `ly` lies in the rectangle x, y, w, h (left and top edges inside), else 0.
double hit_back_rect(double x, double y, double w, double h);
// A part of the back-parts sheet (slot 13) centred on (x, y) at half its source size, turned by `angle`
// degrees.
void blit_back_part(double angle, double x, double y, double source_x, double source_y, double w, double h);
// Opens the back cover when harmony is on and the back sheets are loaded; 1 when it did.
double open_back_for_harmony();
