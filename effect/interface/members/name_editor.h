// The preset-name editor and the delete confirmation (name_editor.cpp).
void poll_name_keys();
void edit_preset_name(double slot);
void delete_confirm_pointer();
void draw_delete_confirmation();
void draw_name_dialog_step();
