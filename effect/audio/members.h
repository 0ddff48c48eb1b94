// Member declarations of TOLVANEK_Program for the audio side; included inside the class body.
void init_engine();
