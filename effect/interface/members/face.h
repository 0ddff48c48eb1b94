// The frame's layout, the sprite sheets, the plate, the logo and the plate labels (face.cpp).
void layout_frame();
void load_sheets_once();
void draw_plate();
void draw_logo_and_labels();
