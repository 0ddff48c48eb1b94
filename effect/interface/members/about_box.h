// The About box with the help-language and window-size buttons (about_box.cpp).
void about_box_pointer();
void draw_about_box();
