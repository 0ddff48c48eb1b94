// The back cover and its harmonizer panel: drawing and pointer handling (back_cover.cpp).
void draw_back_cover();
void handle_back_pointer();
double hit_case_part();
void open_back_for_harmony();
