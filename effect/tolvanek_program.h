// TOLVANEK_Program: the effect script translated into one class over jsfx::Program.
//
// Layout: the base's variable block, then TolvanekVariables (the 485 named variables in byte-wise name
// order, then the 503 unnamed ones). Script code lives in member functions split by side:
// effect/audio (engine), effect/presets (presets and state), effect/interface (draw section).
// Each side declares its members in its own members.h, included inside the class body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "effect/audio/part_clock.h"
#include "effect/tolvanek_variables.h"
#include "runtime/descriptor.h"
#include "runtime/preset_store.h"
#include "runtime/program.h"
#include "runtime/slots.h"

// One channel's variables (`left.` / `right.`).
struct TolvanekChannel {
#define TOLVANEK_DECLARE(name) double name;
    TOLVANEK_CHANNEL_VARS(TOLVANEK_DECLARE)
#undef TOLVANEK_DECLARE
};

struct TolvanekVariables {
    static constexpr int named_count = 485;
    static constexpr int unnamed_count = 503;
#define TOLVANEK_DECLARE(name) double name;
#define TOLVANEK_DECLARE_CHANNEL(prefix) TolvanekChannel prefix;
    TOLVANEK_NAMED_VARS(TOLVANEK_DECLARE, TOLVANEK_DECLARE_CHANNEL)
#undef TOLVANEK_DECLARE
#undef TOLVANEK_DECLARE_CHANNEL
    double unnamed[unnamed_count];  // script-function parameters, locals and temporaries
};
static_assert(std::is_standard_layout_v<TolvanekVariables>);
static_assert(sizeof(TolvanekChannel) == 53 * sizeof(double));
static_assert(sizeof(TolvanekVariables) ==
              (TolvanekVariables::named_count + TolvanekVariables::unnamed_count) * sizeof(double));

class TOLVANEK_Program final : public jsfx::Program, public TolvanekVariables {
public:
    static constexpr int literal_count = 198;
    static constexpr int string_name_count = 27;
    static constexpr int embedded_file_count = 4;

    static const jsfx::ProgramDescriptor descriptor;
    static const jsfx::SliderDescriptor sliders[18];
    static const jsfx::StringLiteral string_literals[literal_count];
    static const char* const string_names[string_name_count];
    static const jsfx::VariableEntry variables[named_count];
    static const std::array<int32_t, unnamed_count> unnamed_slots;  // positions after the first, ended by -1
    static const jsfx::EmbeddedFile embedded_files[embedded_file_count];

    static const jsfx::ProgramDescriptor* get_descriptor() { return &descriptor; }

    TOLVANEK_Program();
    ~TOLVANEK_Program() override = default;

    void install_embedded_files();

    void run_init() override { init_section(); }
    void run_slider() override { slider_section(); }
    void run_block() override { block_section(); }
    void run_sample() override { sample_section(); }
    void run_gfx() override { gfx_section(); }
    void run_serialize() override { serialize_section(); }
    void clear_vars() override;
    double* find_var(const char* name) override;
    void enum_vars(VarCallback callback, void* user) override;
    double coming_latency() override;
    void reset_audio_state() override;
    void before_state_read() override;
    void after_state_read() override;

    // The address of a named variable by its table position.
    double* variable_at(std::size_t position) {
        return reinterpret_cast<double*>(reinterpret_cast<char*>(static_cast<TolvanekVariables*>(this)) + position);
    }

    void init_section();
    void slider_section() {}
    void block_section();
    void sample_section();
    void gfx_section();
    void serialize_section();

#include "effect/audio/members.h"
#include "effect/presets/members.h"
#include "effect/interface/members.h"

private:
    // A state read's bank synchronisation split around the caller's instance lock (before_state_read,
    // after_state_read): the files were read into the bank beforehand, and the preset files of rows the
    // read published wait for after_state_read. Touched only under the process's bank lock.
    bool bank_files_gathered_ = false;
    std::array<bool, 98> bank_file_due_{};
};
