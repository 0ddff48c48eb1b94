// Member declarations of TOLVANEK_Program for the presets side; included inside the class body.
//
// Preset rows live in program memory: snapshot rows (12 values: used flag, sliders 1..8, slider 18 - 50)
// at `snaps`, extension rows (10 values: used flag, sliders 9..17) at `snapx`, factory rows at `fact` /
// `factx`. Rows 0 and 1 are the A and B slots, rows 2..99 the user presets. The user bank in shared
// memory mirrors rows 2..99 with their names for every instance of the process.
// Arguments are plain parameters; every variable the operations share is a member of the program.

// ---- init section, preset part ----
void init_presets();
void init_preset_constants();
void build_factory_presets();
void init_help_texts();
void init_first_run_defaults();
void init_user_bank();

// ---- factory rows ----
void begin_factory_preset(double row);
void set_factory_param(double number, double value);
void set_factory_harmony(double voice1, double voice2, double voice3, double key, double level, double scale,
                         double spread);
double harmony_param_default(double number);
double is_pedal_param(double number);

// ---- snapshot rows and applying them ----
double snapshot_address(double row);
double snapshot_used(double row);
void store_snapshot(double row);
void apply_snapshot(double row);
void apply_harmony_params(double address);
double load_factory_preset(double row);
// Sets slider `number` to `value` held inside its range (values from files and states may be damaged).
void set_slider_in_range(int number, double value);
void automate_slider(double number);
void automate_slider_by_number(double number, double end_flag);
double current_is_user_preset();
double current_user_slot();
void select_user_preset(double slot);

// ---- A/B slots ----
double switch_ab(double target);
void copy_to_other_ab();

// ---- string handles the preset code uses ----
static constexpr double version_literal = 10000;      // "v1.6.0"
static constexpr double product_literal = 10083;      // "TOLVANEK", the preset subfolder
static constexpr double empty_literal = 10084;        // ""
static constexpr double char_format_literal = 10085;  // "%c"
static constexpr double ls_ver_string = 90000;        // #ls_ver
static constexpr double ub_folder_string = 90001;     // #ub_folder
static constexpr double name_byte_string = 90002;     // #name_byte

// ---- calls of the runtime's built-ins with computed arguments ----
void copy_string(double dest, double src);
void clear_memory_run(double first, double count);
void report_slider(int number, double end_flag);

// ---- user-preset bank (shared memory "TOLVANEK_NamedV1", mirrored to preset files) ----
void sync_user_bank();
void poll_user_bank();
void save_user_slot(double slot);
void delete_user_preset(double slot);
void list_user_presets();
double first_free_user_slot();
void user_preset_name(double slot, double dest);
void set_user_preset_name(double slot, double source);
void load_bank_from_files();
void write_preset_file(double slot);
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
// The steps of sync_user_bank and save_user_slot; the caller holds the process's bank lock.
void sync_user_bank_locked();
void save_user_slot_locked(double slot);
void raise_bank_revision();
// Value i of the shared-memory block (the spare slot when out of range or unattached).
double& bank_value(double index);
double call_preset_save(double slot, double data, double count, double name, double name_length);
double call_preset_load(double slot, double dest, double max_count);
void format_char(double dest, double code);
void append_string(double dest, double src);
double string_length(double str);
double string_char(double str, double index);
double stream_avail();
void stream_var(double& variable);
void stream_mem(double first, double count);

// ---- serialize section ----
void serialize_write();
void serialize_read();
void serialize_common_step();
// A `preset_current` read from a state: -1, 2..131 as a whole number, else -1 (none).
double valid_preset_number(double value);
