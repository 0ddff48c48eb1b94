// Member declarations of TOLVANEK_Program for the interface side; included inside the class body.
