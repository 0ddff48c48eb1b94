// Member declarations of TOLVANEK_Program for the presets side; included inside the class body.
//
// Preset rows live in program memory: snapshot rows (12 values: used flag, sliders 1..8, slider 18 - 50)
// at `snaps`, extension rows (10 values: used flag, sliders 9..17) at `snapx`, factory rows at `fact` /
// `factx`. Rows 0 and 1 are the A and B slots, rows 2..99 the user presets (user slot s is row 2 + s).
// The user bank in shared memory mirrors rows 2..99 with their names for every instance of the process.
// Arguments are plain parameters; every variable the operations share is a member of the program.
// All of these run on the editor's thread or, for the serialize section, under the instance's lock;
// none runs on the audio thread.

// ---- init section, preset part (init_presets.cpp) ----
void init_presets();
void init_preset_constants();
void build_factory_presets();
void init_help_texts();
void init_first_run_defaults();
void init_user_bank();

// ---- factory rows (factory_presets.cpp) ----
// Starts factory row `row` with the pedal defaults and a free extension row (`fact_p`, `factx_p`).
void begin_factory_preset(double row);
// Parameter 1..8 into the pedal row; 9..17 into the extension row, which first takes the harmony defaults.
void set_factory_param(double number, double value);
void set_factory_harmony(double voice1, double voice2, double voice3, double key, double level, double scale,
                         double spread);
// The default of harmony slider 9..17, 0 for any other number.
double harmony_param_default(double number);
// 1 for sliders 1..8 other than "On" (6), else 0.
double is_pedal_param(double number);

// ---- snapshot rows and applying them (preset_rows.cpp) ----
double snapshot_address(double row);
double snapshot_used(double row);
// Stores all sliders (the "On" slider included) into snapshot row `row` and its extension row.
void store_snapshot(double row);
// Applies a used snapshot row to every slider but "On" and reports each; a free row changes nothing.
void apply_snapshot(double row);
// Sliders 9..17 from the extension row at `address`, or their defaults when it is not used.
void apply_harmony_params(double address);
// Applies factory row `row` (slider 18 = 50, "On" kept), makes it current; 1 when it opened the back cover.
double load_factory_preset(double row);
// Sets slider `number` to `value` held inside its range (NaN: its default); rows from files and states
// may be damaged.
void set_slider_in_range(int number, double value);
// Rows from outside (a state, a preset file, the shared-memory block) are checked once where they come
// in. False when a value of the row (or its name, or its extension row when that exists) is not finite:
// the row must not be used. Otherwise every slider value is held inside its slider's range and an
// extension row that does not exist is cleared. `name` and `extension` may be null.
bool hold_row_in_range(double* snapshot, double* name, double* extension);
// The same for the 86 values of a bank slot (snapshot row, name, extension row).
bool hold_slot_in_range(double* slot);
// An extension row is part of its preset when its used flag is above 0: the serialize section writes only
// those, the bank compares a missing one as zeros.
static bool extension_row_exists(const double* extension) { return extension[0] > 0; }
// Reports slider 1..18 to the host as one whole edit; other numbers do nothing.
void automate_slider(double number);
void automate_slider_by_number(double number, double end_flag);
double current_is_user_preset();
// The current user slot, or -1 when no user preset is current.
double current_user_slot();
// Makes user slot `slot` current; a negative slot gives the default factory preset.
void select_user_preset(double slot);

// ---- A/B slots (ab_slots.cpp) ----
// Stores the active slot, applies (or, when empty, fills) `target`; 0 when `target` already is active.
double switch_ab(double target);
// Stores the current sliders into the slot that is not active.
void copy_to_other_ab();

// ---- user-preset bank (user_bank.cpp, bank_files.cpp) ----
// Full synchronisation: files into the bank, local rows merged in, local rows replaced by the bank.
void sync_user_bank();
// Per editor frame: the first call synchronises, later calls reload when another instance changed the bank.
void poll_user_bank();
// Publishes local user slot `slot` (0..97) to the bank and its preset file.
void save_user_slot(double slot);
// Frees user slot `slot` (0..97) here, in the bank and on disk.
void delete_user_preset(double slot);
// `pm_un` = used user slots, listed ascending from `pm_ulist`.
void list_user_presets();
double first_free_user_slot();
// The slot's name into string `dest`; set_user_preset_name keeps the first 63 bytes of `source`.
void user_preset_name(double slot, double dest);
void set_user_preset_name(double slot, double source);
// Reads the bank from its folder when `folder_existed`, else writes the used slots out.
void load_bank_from_files(bool folder_existed);
// Every slot's preset file into the bank with one listing of the folder; a slot without a valid file
// is freed.
void load_bank_slots_from_files();
// Publishes bank slot `slot` to its file: a used slot is written, a free one has its files removed.
// `before` is what the slot held before the change (86 values, or null for a slot that was free): only
// files holding exactly that are this bank's to replace or remove.
jsfx::SlotWrite publish_bank_slot(double slot, const double* before);
// The bank's preset folder; "" without a root folder. While a sync or save holds the folder lock it is
// the folder worked out before locking: the preset store's mutex is never taken under the folder lock.
std::string bank_folder();
std::string folder_of_locked_bank;
// Frees every used bank slot whose values are not valid (the block may come from a damaged file).
void free_invalid_bank_slots();
// A state's rows with values that are not finite are dropped; the others held in range.
void drop_invalid_state_rows();
// Copies the slot's three segments local -> bank (`local_to_bank` true) or bank -> local.
void copy_bank_slot(double local_slot, double bank_slot, double local_to_bank);
double bank_slot_equals_row(double local_slot, double bank_slot);
double approx_equal(double a, double b);
double bank_slot_address(double slot);
double bank_slot_length();
double bank_slot_used(double slot);
double segment_length(double segment);
double segment_offset(double segment);
double segment_row_address(double segment, double local_slot);
double user_row_used(double local_slot);
// The steps of sync_user_bank and save_user_slot; the caller holds the process's bank lock and, when it
// could get it, the folder lock.
void sync_user_bank_locked(bool folder_existed);
// The two halves of a full synchronisation: the magic checked (an empty block made a bank) and the
// preset files read into the bank; then the local rows merged in (publishing their files now, or, with
// `files_later`, marking them for after_state_read) and the local rows replaced by the bank.
void gather_bank_files(bool folder_existed);
void merge_local_rows_into_bank(bool files_later);
void save_user_slot_locked(double slot, bool folder_existed);
void raise_bank_revision();
// Value `index` of the shared-memory block (the spare slot when out of range or unattached).
double& bank_value(double index);
// The 86 values of bank slot `slot` in the block, or null without a block.
double* bank_slot_values(double slot);

// ---- serialize section (serialize_section.cpp) ----
void serialize_write();
void serialize_read();
void serialize_common_step();
// A `preset_current` read from a state: kept when a whole number naming a user or factory preset,
// else -1 (none).
double valid_preset_number(double value);

// ---- string handles the preset code uses ----
static constexpr double version_literal = 10000;      // "v1.6.0"
static constexpr double product_literal = 10083;      // "TOLVANEK", the preset subfolder
static constexpr double empty_literal = 10084;        // ""
static constexpr double char_format_literal = 10085;  // "%c"
static constexpr double ls_ver_string = 90000;        // #ls_ver
static constexpr double ub_folder_string = 90001;     // #ub_folder
static constexpr double name_byte_string = 90002;     // #name_byte

// ---- calls of the runtime's built-ins with computed arguments (builtin_calls.cpp) ----
void copy_string(double dest, double src);
void clear_memory_run(double first, double count);
void report_slider(int number, double end_flag);
// preset_save / preset_load on the bank's folder `#ub_folder`.
double call_preset_save(double slot, double data, double count, double name, double name_length);
double call_preset_load(double slot, double dest, double max_count);
void format_char(double dest, double code);
void append_string(double dest, double src);
double string_length(double str);
double string_char(double str, double index);
// The serialize stream, handle 0.
double stream_avail();
void stream_var(double& variable);
void stream_mem(double first, double count);
