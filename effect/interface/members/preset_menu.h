// The preset menu and the save menu (preset_menu.cpp). Both are drawn over the pedal and the bars and
// take every press while they are open (`pm_open` 1 and 2); their geometry is the bar metrics that the
// pointer prologue sets every frame.
// Named strings of the menus and dialogs.
static constexpr double un_string = 90024;          // #un
static constexpr double name_label_string = 90025;  // #name_label
static constexpr double zk_string = 90026;          // #zk

void draw_preset_menus();
void preset_menu_pointer();
void save_menu_pointer();
void draw_preset_menu();
void draw_save_menu();
// One submenu row's waste-bin mark around (`pm_bx`, `pm_by`), red while `pm_hit_bin`.
void draw_waste_bin();
void draw_panel(double x, double y, double w, double h);
void draw_menu_item(double label, double hover, double current, double x, double y, double w, double disabled);
// The slot's name into `dest`, or "User <slot + 1>" when it has none; returns `dest`.
double user_preset_label(double slot, double dest);
// Opens the name editor for the first free user slot; nothing when the bank is full.
void save_as_new_preset();
// The menu category of factory row `row`: 0 Default, 1 Factory, 2 Harmonizer, 3 Split.
double preset_category(double row);
double category_first_preset(double category);
// The entries of a category; for the User category (4) the used slots plus the save entry, which
// refreshes `pm_ulist` / `pm_un`.
double category_count(double category);
// Submenu rows that fit (`pm_vis`) and the top of the first (`pm_ry`) for `pm_cat` and `pm_n`.
void place_submenu();
// draw_panel_text that cuts the text at layout x `right`.
void draw_panel_text_clipped(double x, double y, double right, double text);
// The text of the help language: `russian` while `help_lang` is set, else `english`.
double by_language(double russian, double english);
// sprintf of one value into the string `dest`.
void format_into(double dest, double format, double value);
