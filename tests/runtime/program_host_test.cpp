// The program host's rules for running the init section, taking transport and slider changes, and
// turning the serialize section into a byte string.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "runtime/gmem.h"
#include "runtime/program_host.h"
#include "test_program.h"

namespace {

using jsfx::ProgramHost;
using jsfx::test_support::CountingProgram;

// The host owns the program, and `program` is only a view into it, valid as long as the host
// lives. The descriptor is declared before the host, so it is destroyed after it.
struct HostFixture {
    explicit HostFixture(bool keep) : descriptor(jsfx::test_support::test_descriptor(keep)) {
        auto owned = std::make_unique<CountingProgram>();
        // The pointer has to be taken before the move, which leaves `owned` null.
        program = owned.get();
        host = std::make_unique<ProgramHost>(std::move(owned), descriptor);
    }
    jsfx::ProgramDescriptor descriptor;
    CountingProgram* program;
    std::unique_ptr<ProgramHost> host;
};

// Construction writes the slider defaults and transport values and leaves the init section pending
// without running it. Writing the defaults does not count as a slider change.
TEST(ProgramHost, ConstructionWritesDefaultsAndTransport) {
    HostFixture f(true);
    EXPECT_EQ(f.program->slider[0], 0.25);
    EXPECT_EQ(f.program->slider[6], -3.0);
    EXPECT_EQ(f.program->ts_num, 0.0);
    EXPECT_EQ(f.program->ts_denom, 4.0);
    EXPECT_EQ(f.program->gmem_name, "jsfx_test_block");
    EXPECT_TRUE(f.host->init_pending());
    EXPECT_TRUE(f.host->first_init());
    EXPECT_FALSE(f.host->sliders_changed());
}

// Which of clear_vars and the init section run, by first init, keep flag, ext_noinit and force.
TEST(ProgramHost, RunInitStateTable) {
    // A non-zero ext_noinit, NaN included, suppresses the init unless it is forced. Variables are
    // cleared only when the init does run, is not the first and the keep flag is off. Thus {false,
    // false, 1, true} clears once and runs once.
    struct Case {
        bool first, keep;
        double noinit;
        bool force;
        int clears, inits;
    } cases[] = {
        {true, false, 0, false, 0, 1},  {true, true, 0, false, 0, 1},   {true, false, 1, false, 0, 0},
        {true, false, 1, true, 0, 1},   {false, false, 0, false, 1, 1}, {false, true, 0, false, 0, 1},
        {false, false, 1, false, 0, 0}, {false, false, 1, true, 1, 1},  {false, true, 1, true, 0, 1},
        {false, false, NAN, false, 0, 0},
    };
    for (const Case& c : cases) {
        HostFixture f(c.keep);
        // One forced run makes the next one a later init. The counters are reset just below so
        // that this run is not counted.
        if (!c.first) f.host->run_init(true);
        f.program->init_runs = f.program->clear_runs = 0;
        f.program->pdc_delay = 99;
        f.program->ext_noinit = c.noinit;
        f.host->clear_sliders_changed();
        f.host->set_rate(44100, 256);
        f.host->run_init(c.force);
        SCOPED_TRACE(testing::Message() << "first " << c.first << " keep " << c.keep << " noinit " << c.noinit
                                        << " force " << c.force);
        EXPECT_EQ(f.program->clear_runs, c.clears);
        EXPECT_EQ(f.program->init_runs, c.inits);
        EXPECT_EQ(f.program->srate, 44100.0);
        EXPECT_EQ(f.program->samplesblock, 256.0);
        // The first init replaces the 99 with 0 even when ext_noinit suppresses the section
        // itself; later ones leave it.
        EXPECT_EQ(f.program->pdc_delay, c.first ? 0.0 : 99.0);
        // A suppressed init also ends the pending state and marks the sliders as changed.
        EXPECT_FALSE(f.host->init_pending());
        EXPECT_TRUE(f.host->sliders_changed());
    }
}

// In these cases bit 0 decides whether a state is playing: 5 has it and 2 does not, so 2 to 1 is a
// start and 5 to 1 is not. A start arms the init again unless ext_noinit is non-zero or NaN.
TEST(ProgramHost, StartOfPlaybackTable) {
    struct Case {
        double old_state;
        int32_t new_state;
        double noinit;
        bool rearms;
    } cases[] = {
        {0, 1, 0, true}, {1, 1, 0, false}, {5, 1, 0, false}, {0, 0, 0, false}, {2, 1, 0, true},
        {0, 1, 1, false}, {0, 5, 0, true}, {0, 1, NAN, false},
    };
    for (const Case& c : cases) {
        HostFixture f(true);
        // Uses up the init left pending by construction; otherwise init_pending would be true
        // whatever set_transport did.
        f.host->run_init(false);
        f.program->play_state = c.old_state;
        f.program->ext_noinit = c.noinit;
        f.host->set_transport(c.new_state, 3, 8, 90.0, 1.5, 2.25);
        EXPECT_EQ(f.host->init_pending(), c.rearms) << c.old_state << " -> " << c.new_state;
        EXPECT_EQ(f.program->play_state, double(c.new_state & 0xff));
        EXPECT_EQ(f.program->ts_num, 3.0);
        EXPECT_EQ(f.program->ts_denom, 8.0);
        EXPECT_EQ(f.program->tempo, 90.0);
        EXPECT_EQ(f.program->play_position, 1.5);
        EXPECT_EQ(f.program->beat_position, 2.25);
    }
}

TEST(ProgramHost, SetSliderChangesOnlyOnADifferentValue) {
    HostFixture f(true);
    f.host->set_slider(1, true, 0.25);  // the value already stored
    EXPECT_FALSE(f.host->sliders_changed());
    f.host->set_slider(1, true, 0.5);
    EXPECT_TRUE(f.host->sliders_changed());
    EXPECT_EQ(f.program->slider[0], 0.5);
    f.host->clear_sliders_changed();
    f.host->set_slider(0, true, 1.0);  // outside 1..256: ignored
    f.host->set_slider(257, true, 1.0);
    EXPECT_FALSE(f.host->sliders_changed());
    // NaN never equals itself, so storing NaN over NaN must still raise the flag.
    f.program->slider[2] = NAN;
    f.host->set_slider(3, true, NAN);  // NaN on either side counts as different
    EXPECT_TRUE(f.host->sliders_changed());
    // Nothing has cleared the flag explicitly since it last read true, yet after this store with
    // false it must read false.
    f.host->set_slider(256, false, 2.0);
    EXPECT_EQ(f.program->slider[255], 2.0);
    EXPECT_FALSE(f.host->sliders_changed());
}

// Passes the program's serialized values through a byte string and back. The stream pointer must
// be null after both directions, so that the program is not left holding a pointer to a string
// that may be gone.
TEST(ProgramHost, SaveAndLoadState) {
    HostFixture f(true);
    EXPECT_EQ(f.host->save_state(), "");
    EXPECT_EQ(f.program->serialize_stream, nullptr);
    f.program->serialized = {1.5, -2.0};
    const std::string state = f.host->save_state();
    // The test program writes 8 bytes for each of its two values.
    EXPECT_EQ(state.size(), 16u);
    f.host->clear_sliders_changed();
    f.host->load_state(state);
    EXPECT_EQ(f.program->read_back, (std::vector<double>{1.5, -2.0}));
    EXPECT_EQ(f.program->serialize_stream, nullptr);
    EXPECT_TRUE(f.host->sliders_changed());
}

}  // namespace
