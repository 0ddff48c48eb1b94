// The face's controls: knobs, slide, levers, status lines, footswitch, and the face's pointer
// handling (controls.cpp).
void draw_face_controls();
void draw_status_lines();
void draw_footswitch();
void handle_face_pointer();
