// The generated frame: the variable table's order and layout, lookups by name, clear_vars, construction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/tolvanek_program.h"

namespace {

// The strict less-than rules out duplicate names as well as wrong order. Positions rise by exactly
// one double, so the named variables lie in memory without gaps and in the same order as their
// names.
TEST(ProgramFrame, VariableTableIsSortedAndMatchesTheLayout) {
    for (int i = 1; i < TolvanekVariables::named_count; ++i) {
        EXPECT_LT(std::strcmp(TOLVANEK_Program::variables[i - 1].name, TOLVANEK_Program::variables[i].name), 0)
            << TOLVANEK_Program::variables[i].name;
        EXPECT_EQ(TOLVANEK_Program::variables[i].position,
                  TOLVANEK_Program::variables[i - 1].position + sizeof(double));
    }
    EXPECT_STREQ(TOLVANEK_Program::variables[0].name, "a");
    EXPECT_STREQ(TOLVANEK_Program::variables[TolvanekVariables::named_count - 1].name, "zk_");
}

// Compares addresses, so a hit must be the very member. The numbering differs by family: spl
// counts from 0 to 63 and slider from 1 to 256, so "slider5" is slider[4]. A number too large for
// an integer must give null and not wrap round to a valid slider.
TEST(ProgramFrame, FindVarTable) {
    TOLVANEK_Program p;
    struct Case {
        const char* name;
        double* expected;
    } cases[] = {
        {"a", &p.a},
        {"zk_", &p.zk_},
        {"zk", nullptr},  // a named string, not a variable
        {"left.dpos", &p.left.dpos},
        {"right.xos", &p.right.xos},
        {"left.", nullptr},
        {"srate", &p.srate},
        {"mouse_hwheel", &p.mouse_hwheel},
        {"spl0", &p.spl[0]},
        {"spl63", &p.spl[63]},
        {"spl64", nullptr},
        {"spl-1", nullptr},
        {"slider1", &p.slider[0]},
        {"slider256", &p.slider[255]},
        {"slider0", nullptr},
        {"slider257", nullptr},
        {"slider99999999999999999999", nullptr},
        {"slider 5", &p.slider[4]},  // read like scanf's %d: leading blanks accepted
        {"slider5x", &p.slider[4]},  // and characters after the number ignored
        {"gfx_zoom", &p.gfx_zoom},
        {"gfx_base_w", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(p.find_var(c.name), c.expected) << '"' << c.name << '"';
    EXPECT_EQ(p.find_var(nullptr), nullptr);
}

TEST(ProgramFrame, EnumVarsVisitsEveryNamedVariableInOrder) {
    TOLVANEK_Program p;
    std::vector<std::string> names;
    // The lambda captures nothing, so that it converts to a plain function pointer; the vector
    // travels through the user pointer instead.
    p.enum_vars([](const char* name, double* address, void* user) {
        auto* self = static_cast<std::vector<std::string>*>(user);
        self->push_back(name);
        *address = 1.0;
    }, &names);
    ASSERT_EQ(names.size(), 485u);
    EXPECT_EQ(names[0], "a");
    // The callback's write arrives in a member of the nested `right`, which shows that the address
    // passed is the live variable and not a copy.
    EXPECT_EQ(p.right.tun_on, 1.0);
    // The unnamed variables are not visited, so the 1.0 must not reach them.
    EXPECT_EQ(p.unnamed[0], 0.0);
}

// Everything is first given a non-zero value, so a zero afterwards can only come from clear_vars.
// The named and unnamed variables must be cleared, while the slider, srate and memory keep what
// was stored.
TEST(ProgramFrame, ClearVarsKeepsSlidersBuiltinsAndMemory) {
    TOLVANEK_Program p;
    p.enum_vars([](const char*, double* address, void*) { *address = 3.0; }, nullptr);
    // Set directly, because enum_vars does not reach these.
    for (double& u : p.unnamed) u = 4.0;
    p.slider[17] = 50.0;
    p.srate = 44100.0;
    p.memory[123] = 9.0;
    p.clear_vars();
    bool all_zero = true;
    p.enum_vars([](const char*, double* address, void* user) {
        if (*address != 0.0) *static_cast<bool*>(user) = false;
    }, &all_zero);
    EXPECT_TRUE(all_zero);
    for (double u : p.unnamed) EXPECT_EQ(u, 0.0);
    EXPECT_EQ(p.slider[17], 50.0);
    EXPECT_EQ(p.srate, 44100.0);
    EXPECT_EQ(p.memory[123], 9.0);
}

// These are the values a program holds before any host has touched it. The counts of literals,
// named strings and files are tied to the generated program, so regenerating it from changed
// source can change them.
TEST(ProgramFrame, ConstructionState) {
    TOLVANEK_Program program;
    jsfx::Program& p = program;  // the generated class's tables hide the base's pools of the same names
    EXPECT_EQ(p.tempo, 120.0);
    EXPECT_EQ(p.play_state, 1.0);
    EXPECT_EQ(p.ts_num, 4.0);
    EXPECT_EQ(p.ts_denom, 4.0);
    EXPECT_EQ(p.memory_slots, 8388608u);
    EXPECT_EQ(p.string_literals.size(), 198u);
    EXPECT_EQ(p.string_literals[0], "v1.6.0");
    EXPECT_EQ(p.string_literals[84], "");
    EXPECT_EQ(p.named_strings.size(), 27u);
    EXPECT_EQ(p.named_string_names[26], "zk");
    EXPECT_EQ(p.string_slots.size(), 1024u);
    EXPECT_EQ(p.embedded_file_count, 4);
    EXPECT_STREQ(p.embedded_files[3].name, "TOLVANEK Back Parts.png");
    // The first four bytes of the PNG signature show that the table points at real image data.
    EXPECT_EQ(std::memcmp(p.embedded_files[0].data, "\x89PNG", 4), 0);
    for (int n = 1; n <= 256; ++n) EXPECT_EQ(p.slider_var(n), 0.0);
    // Turns an address back into a slider number counted from 1, so index 17 gives 18. The 0 for
    // srate means that the address is no slider.
    EXPECT_EQ(p.slider_number_of(&p.slider[17]), 18);
    EXPECT_EQ(p.slider_number_of(&p.srate), 0);
    EXPECT_GT(p.clock(), 0.0);
}

TEST(ProgramFrame, DescriptorAndSliderTable) {
    const jsfx::ProgramDescriptor& d = *TOLVANEK_Program::get_descriptor();
    EXPECT_STREQ(d.display_name, "TOLVANEK (by Quorvel)");
    EXPECT_EQ(d.slider_count, 18);
    EXPECT_EQ(d.keep_vars_on_reinit, 1);
    EXPECT_STREQ(d.gmem_name, "TOLVANEK_NamedV1");
    // The option names form a single string separated by tabs, eight of them here.
    EXPECT_STREQ(d.sliders[11].option_names,
                 "Major\tMinor\tHarmonic minor\tDorian\tPhrygian\tMixolydian\tMinor pentatonic\tBlues");
    EXPECT_STREQ(d.sliders[17].label, "Harmony Dry/Wet (%)");
    // Numbers run from 1 without gaps, so the entry at index i describes slider i + 1.
    for (int i = 0; i < d.slider_count; ++i) EXPECT_EQ(d.sliders[i].number, i + 1);
}

}  // namespace
