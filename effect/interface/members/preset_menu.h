// The preset menu and the save menu (preset_menu.cpp).
void draw_preset_menus();
void preset_menu_pointer();
void save_menu_pointer();
void draw_panel(double x, double y, double w, double h);
void draw_menu_item(double label, double hover, double current, double x, double y, double w, double disabled);
void user_preset_label(double slot, double dest);
void save_as_new_preset();
double preset_category(double row);
