// The preset-name editor and the delete confirmation (name_editor.cpp).
//
// The editor is open while `name_edit_slot` >= 0. It edits `#name_edit` (UTF-8 bytes) with the caret
// `pt_pos`, a byte index that always stands at a character boundary; a name holds at most
// `user_name_len` - 1 bytes. `name_edit_new` is 1 while it edits a slot that was free when it opened.
static constexpr double pt_tail_string = 90003;     // #pt_tail
static constexpr double pt_char_string = 90004;     // #pt_char
static constexpr double pt_byte_string = 90005;     // #pt_byte
static constexpr double pt_measure_string = 90006;  // #pt_measure
static constexpr double pt_visible_string = 90007;  // #pt_visible
static constexpr double name_edit_string = 90008;   // #name_edit
static constexpr double name_show_string = 90009;   // #name_show

void poll_name_keys();
// Opens the editor on user slot `slot` (0..97) with its stored name; 1 when opened, 0 for any other slot.
double edit_preset_name(double slot);
double begin_name_edit(double slot);
// Closes the editor and marks its slot for the store step at the end of the frame.
void commit_name_edit();
// The store step: names the marked slot (an empty name becomes "User <slot + 1>"), stores the settings
// into it, makes it current and saves it. An editor opened on a free slot (`name_edit_new`) first
// synchronises with the bank and its files; when another pedal has filled that slot meanwhile, the next
// free slot is used, and with none free nothing is stored.
void store_named_preset();
void caret_to_end();
// One key code of the queue applied to `str`, whose byte length stays below `limit`.
void edit_name_key(double str, double key, double limit);
// Inserts code point `code` at the caret as UTF-8; refuses control codes, surrogates, codes past
// U+10FFFF and characters that would not fit below `limit` bytes.
void insert_name_char(double str, double code, double limit);
double prev_char_start(double str, double index);
double next_char_start(double str, double index);
// The pixel width of bytes `from` .. `to` of `str` at the current font.
double measure_substring(double str, double from, double to);
void delete_substring(double str, double from, double to);
// Scrolls the field (`pt_view`) so that the caret shows within `width` pixels; sets `#pt_visible` and
// `pt_caret_x`.
void scroll_name_field(double str, double width);
// Lays the field out at (x, y, w, h) pixels with inner margin `margin`; a click inside moves the caret to
// the nearest character boundary.
void layout_name_field(double x, double y, double w, double h, double margin, double click, double click_x,
                       double click_y, double str);
void draw_name_dialog();
// The last step of the frame: the name dialog over everything, then storing a committed name's slot.
void draw_name_dialog_step();
void delete_confirm_pointer();
void draw_delete_confirmation();
// `dest` = `count` bytes of `src` from byte `from`.
void copy_substring(double dest, double src, double from, double count);
void set_string_length(double str, double length);
