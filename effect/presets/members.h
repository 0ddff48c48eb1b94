// Member declarations of TOLVANEK_Program for the presets side; included inside the class body.
void init_presets();
