// Processor setup and lifecycle: buses per descriptor, folders, setupProcessing sizes and re-init
// rules, bus arrangements, tail mapping, the connection message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosting/host_objects.h"
#include "vst3/base/message.h"
#include "vst3/base/strings.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "tests/support/scoped_env.h"
#include "tests/vst3/vst3_fixture.h"

namespace vst3_test {
namespace {

// Reads the names through the same calls a host makes: the count first, then the info for each
// index below it. A failed getBusInfo is reported but the loop goes on, so the list keeps its
// length.
std::vector<std::string> audio_bus_names(jsfx::vst3::Processor& p, BusDirection dir) {
    std::vector<std::string> names;
    for (int32 i = 0; i < p.getBusCount(kAudio, dir); ++i) {
        BusInfo info{};
        EXPECT_EQ(p.getBusInfo(kAudio, dir, i, info), kResultOk);
        names.push_back(utf16_to_utf8(info.name));
    }
    return names;
}

TEST(ProcessorBuses, FollowTheProgramsChannelCounts) {
    struct Row {
        int inputs;
        std::vector<std::string> names;
    };
    // The first two channels form the main bus. Three or four inputs add one "Sidechain", while
    // six are cut into numbered pairs. With 40 inputs the list stops at channel 16, which makes
    // eight buses.
    const std::vector<Row> rows = {
        {2, {"Stereo In"}},
        {3, {"Stereo In", "Sidechain"}},
        {4, {"Stereo In", "Sidechain"}},
        {6, {"Stereo In", "Input 3-4", "Input 5-6"}},
        {40, {"Stereo In", "Input 3-4", "Input 5-6", "Input 7-8", "Input 9-10", "Input 11-12", "Input 13-14",
              "Input 15-16"}},
    };
    for (const Row& row : rows) {
        EchoSettings s;
        s.inputs = row.inputs;
        EchoProcessor proc(48000.0, 1024, s);
        EXPECT_EQ(audio_bus_names(*proc.p, kInput), row.names) << row.inputs;
        EXPECT_EQ(audio_bus_names(*proc.p, kOutput), std::vector<std::string>{"Stereo Out"});
        EXPECT_EQ(proc->getBusCount(kEvent, kInput), 0);
        BusInfo aux{};
        // The two-input row has no second bus to ask about. For the others, bus 1 must be
        // auxiliary and carry no flags, so it is not marked as active by default.
        if (row.names.size() > 1) {
            proc->getBusInfo(kAudio, kInput, 1, aux);
            EXPECT_EQ(aux.busType, kAux);
            EXPECT_EQ(aux.flags, 0u);
        }
    }
    // Event buses appear when the program's settings ask for MIDI; the rows above, which leave
    // those settings alone, report no event input.
    EchoSettings midi;
    midi.midi_in = midi.midi_out = 1;
    EchoProcessor proc(48000.0, 1024, midi);
    BusInfo info{};
    ASSERT_EQ(proc->getBusInfo(kEvent, kInput, 0, info), kResultOk);
    EXPECT_EQ(utf16_to_utf8(info.name), "MIDI In");
    EXPECT_EQ(info.channelCount, 16);
    ASSERT_EQ(proc->getBusInfo(kEvent, kOutput, 0, info), kResultOk);
    EXPECT_EQ(utf16_to_utf8(info.name), "MIDI Out");
}

TEST(ProcessorSetup, SizesBuffersAndTheBypassRing) {
    EchoProcessor proc(48000.0, 512);
    EXPECT_EQ(proc->bypass_ring_length(), 131072u);  // 2 x 48000 + 512, next power of two
    EXPECT_EQ(proc->max_block_value(), 512);
    // A block size of zero is accepted and raised to 1, so sizes derived from it do not collapse
    // to nothing.
    EchoProcessor zero(48000.0, 0);
    EXPECT_EQ(zero->max_block_value(), 1);
    EXPECT_EQ(zero.setup_result, kResultOk);
}

TEST(ProcessorSetup, ReRunsInitOnlyOnARateOrBlockChange) {
    EchoProcessor proc(48000.0, 1024);  // initialize's rate and block: no second run
    EchoProgram& prog = proc.program();
    EXPECT_EQ(prog.init_runs, 1);
    // Same rate and block as at construction, so the init section's run counter has to stay at 1.
    ProcessSetup same{kRealtime, kSample32, 1024, 48000.0};
    proc->setupProcessing(same);
    EXPECT_EQ(prog.init_runs, 1);
    prog.ext_noinit = 1;  // only a rate change forces the init section past ext_noinit
    ProcessSetup block{kRealtime, kSample32, 256, 48000.0};
    proc->setupProcessing(block);
    EXPECT_EQ(prog.init_runs, 1);
    // The init section was skipped, yet the host side must still learn the new block size: the two
    // updates are independent.
    EXPECT_EQ(proc->instance()->host.block_size(), 256);
    // The block stays at 256 here, so the rate alone accounts for the second run, even though
    // ext_noinit is still set.
    ProcessSetup rate{kRealtime, kSample32, 256, 96000.0};
    proc->setupProcessing(rate);
    EXPECT_EQ(prog.init_runs, 2);
    EXPECT_EQ(prog.srate, 96000.0);
}

TEST(ProcessorSetup, RefusesRatesThatAreNotFinitePositiveAndSane) {
    EchoProcessor proc;
    // NaN needs its own row because a plain test such as rate <= 0 is false for it. HUGE_VAL
    // stands for infinity, and 1e12 is finite and positive but beyond the accepted range.
    for (double rate : std::vector<double>{0.0, -44100.0, std::nan(""), HUGE_VAL, 1e12}) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(proc->setupProcessing(setup), kInvalidArgument) << rate;
    }
    // The rate is valid in this setup, so the refusal comes from the block size alone.
    ProcessSetup huge_block{kRealtime, kSample32, 0x7FFFFFFF, 48000.0};
    EXPECT_EQ(proc->setupProcessing(huge_block), kInvalidArgument);
    EXPECT_EQ(proc->sample_rate_value(), 48000.0);  // the refused setups changed nothing
    EXPECT_EQ(proc->max_block_value(), 1024);
}

TEST(ProcessorSetup, BusArrangements) {
    EchoProcessor proc;
    using namespace SpeakerArr;
    struct Row {
        std::vector<SpeakerArrangement> ins, outs;
        tresult expect;
    };
    // Mono or stereo is taken on either side, but stereo into mono is refused while mono into
    // stereo is allowed. The number of buses must match too: dropping the input or the output, or
    // adding a second output, fails.
    const std::vector<Row> rows = {
        {{kStereo}, {kMono}, kResultFalse},  {{kMono}, {kStereo}, kResultTrue}, {{}, {kStereo}, kResultFalse},  // the input bus stays
        {{kStereo}, {kStereo}, kResultTrue}, {{kStereo}, {}, kResultFalse},     {{kStereo}, {kStereo, kStereo}, kResultFalse},
        {{0x3F}, {kStereo}, kResultFalse},   {{kMono}, {kMono}, kResultTrue},
    };
    for (const Row& r : rows) {
        // The rows are const and setBusArrangements takes pointers to non-const arrays, so it gets
        // copies.
        auto ins = r.ins, outs = r.outs;
        EXPECT_EQ(proc->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                           static_cast<int32>(outs.size())),
                  r.expect);
    }
    SpeakerArrangement arr = 0;
    proc->getBusArrangement(kOutput, 0, arr);
    EXPECT_EQ(arr, kMono);  // the last accepted arrangement
    EXPECT_EQ(proc->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(proc->canProcessSampleSize(kSample64), kResultTrue);
    // Sample sizes 0 and 1 are the 32-bit and 64-bit formats; 2 is neither.
    EXPECT_EQ(proc->canProcessSampleSize(2), kResultFalse);
}

TEST(ProcessorSetup, TailMapping) {
    EchoProcessor proc;
    // A negative tail means endless, and NaN counts as none. Below one sample the result is 0, so
    // 0.7 gives 0, while 10.5 goes up to 11. A huge finite tail stops at 4294967294, one below
    // kInfiniteTail, so that the host does not take it for an endless one.
    const std::vector<std::pair<double, uint32>> rows = {
        {-1, kInfiniteTail}, {0.7, 0}, {1, 1}, {10.5, 11}, {1e12, 4294967294u}, {std::nan(""), 0}, {0, 0}};
    for (const auto& [tail, expect] : rows) {
        proc->instance()->tail.exchange(tail);
        EXPECT_EQ(proc->getTailSamples(), expect) << tail;
    }
    // Latency also rounds up, 2.5 to 3, but has no reserved top value, so 1e300 clamps to the full
    // 32-bit maximum.
    for (const auto& [lat, expect] : std::vector<std::pair<double, uint32>>{{2.5, 3}, {1e300, 0xFFFFFFFFu}, {0, 0}}) {
        proc->instance()->latency.exchange(lat);
        EXPECT_EQ(proc->getLatencySamples(), expect) << lat;
    }
}

TEST(ProcessorSetup, ProcessContextRequirementsNameWhatTheTransportUses) {
    EchoProcessor proc;
    // The result is a bit mask. Testing each bit by itself lets further flags be added without
    // breaking this test.
    const uint32 flags = proc->getProcessContextRequirements();
    EXPECT_TRUE(flags & IProcessContextRequirements::kNeedTempo);
    EXPECT_TRUE(flags & IProcessContextRequirements::kNeedTimeSignature);
    EXPECT_TRUE(flags & IProcessContextRequirements::kNeedTransportState);
    EXPECT_TRUE(flags & IProcessContextRequirements::kNeedProjectTimeMusic);
}

TEST(ProcessorSetup, TransportReachesTheProgram) {
    EchoProcessor proc;
    Buffers<float> io(2, 16);
    ProcessContext ctx{};
    // The state flags tell which fields may be read. Tempo and time signature are marked valid
    // here, the musical position is not.
    ctx.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    ctx.sampleRate = 48000;
    ctx.projectTimeSamples = 96000;
    ctx.tempo = 90;
    ctx.timeSigNumerator = 7;
    ctx.timeSigDenominator = 8;
    ctx.projectTimeMusic = 12.5;  // not valid: beat position 0
    ProcessData data = io.data(16);
    data.processContext = &ctx;
    proc->process(data);
    EchoProgram& prog = proc.program();
    EXPECT_EQ(prog.tempo, 90);
    // The play position is in seconds: 96000 samples at 48000 per second give 2.0.
    EXPECT_EQ(prog.play_position, 2.0);
    EXPECT_EQ(prog.ts_num, 7);
    EXPECT_EQ(prog.ts_denom, 8);
    EXPECT_EQ(prog.beat_position, 0.0);
    EXPECT_EQ(prog.play_state, 1.0);
}

// A connection point that keeps the messages it is sent.
class Peer final : public IConnectionPoint {
public:
    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult notify(IMessage* message) override {
        // The id is copied into a std::string at once, since the pointer belongs to the message,
        // which may be gone when the test looks at the list.
        ids.push_back(message->getMessageID());
        int64 v = -1;
        message->getAttributes()->getInt("id", v);
        values.push_back(v);
        return kResultOk;
    }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    // The constant results mean there is no counting and no self-deletion: a Peer lives on the
    // test's stack, and its scope decides how long it exists.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    std::vector<std::string> ids;
    std::vector<int64> values;
};

TEST(ProcessorConnect, TellsThePeerTheInstanceId) {
    Peer peer;  // outlives the processor, which holds it until destruction
    EchoProcessor proc;
    EXPECT_EQ(proc->connect(&peer), kResultOk);
    ASSERT_EQ(peer.ids.size(), 1u);
    EXPECT_EQ(peer.ids[0], "jsfx.shared");
    // The message carries a number rather than a pointer. The receiver turns it back into the
    // instance with find_shared, which the next check repeats.
    EXPECT_EQ(peer.values[0], proc->instance()->registry_id);
    EXPECT_EQ(jsfx::vst3::find_shared(peer.values[0]), proc->instance());
}

TEST(ProcessorConnect, UsesTheHostsMessageWhenTheHostMakesOne) {
    auto* host = new Hosting::HostApplication("test host");
    Peer peer;
    EchoProcessor proc;
    // The fixture has already initialized this processor. Initializing it again with a host
    // context replaces the instance, so the id is read from proc->instance() after this call.
    ASSERT_EQ(proc->initialize(static_cast<IHostApplication*>(host)), kResultOk);  // a fresh instance
    EXPECT_EQ(proc->connect(&peer), kResultOk);
    ASSERT_EQ(peer.values.size(), 1u);
    EXPECT_EQ(peer.values[0], proc->instance()->registry_id);
    EXPECT_EQ(proc->connect(&peer), kResultFalse);  // already connected: no second message
    EXPECT_EQ(peer.values.size(), 1u);
    // Takes the connection down before terminate, the reverse of the order in which the two were
    // set up.
    EXPECT_EQ(proc->disconnect(&peer), kResultOk);
    proc->terminate();
    // The count is back to the single reference from new, so the release below is the one that
    // frees the host.
    EXPECT_EQ(host->reference_count(), 1u);  // terminate let the context go
    host->release();
}

TEST(ProcessorFolders, SharedMemoryFolderIsCreatedAndPresetFolderChosen) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::string root = std::filesystem::temp_directory_path() / ("tolvanek-folders-" + std::to_string(getpid()));
    {
        const tolvanek_test::ScopedEnv gmem("JSFX_GMEM_DIR", (root + "/gmem/deep").c_str());
        const tolvanek_test::ScopedEnv presets("QUORVEL_PRESETS_DIR", (root + "/presets").c_str());
        // Built after the variables are set, because the folders are chosen while the processor is
        // being set up. It is also destroyed before them, as locals go in reverse order.
        EchoProcessor proc;
        // Neither "gmem" nor "deep" existed under the fresh root, so the missing parent folders
        // are created as well.
        EXPECT_TRUE(std::filesystem::is_directory(root + "/gmem/deep"));
        EXPECT_EQ(jsfx::gmem_folder(), root + "/gmem/deep");
        EXPECT_EQ(proc->preset_folder(), root + "/presets");
        EXPECT_EQ(jsfx::preset_folder(), root + "/presets");
        EXPECT_FALSE(std::filesystem::exists(root + "/presets"));  // not created here
    }
    // The shared memory folder is kept for the whole process and still holds the path from the
    // first half, so it is set anew before the second half looks at it.
    jsfx::set_gmem_folder("");
    {
        const tolvanek_test::ScopedEnv gmem("JSFX_GMEM_DIR", nullptr);
        const tolvanek_test::ScopedEnv presets("QUORVEL_PRESETS_DIR", nullptr);
        // The home variables are taken away along with the two specific ones, so no default folder
        // can be derived from the user's home.
        const tolvanek_test::ScopedEnv home("HOME", nullptr);
        const tolvanek_test::ScopedEnv data_home("XDG_DATA_HOME", nullptr);
        EchoProcessor proc;
        EXPECT_EQ(jsfx::gmem_folder(), "");
        EXPECT_EQ(proc->preset_folder(), "");
        EXPECT_EQ(jsfx::preset_folder(), "");
    }
    std::filesystem::remove_all(root);
}

// The switch is looked at when a processor is set up, hence a new processor in its own scope for
// each setting. Unset gives gfx_hq 1.0, and "1" gives 0.0.
TEST(ProcessorInit, GfxExactSwitchAndDrawingContextLink) {
    unsetenv("JSFX_GFX_EXACT");
    {
        EchoProcessor proc;
        EXPECT_EQ(proc.program().gfx_hq, 1.0);
        // The program draws through a pointer to the context owned by its instance, so the two
        // addresses must be the same.
        EXPECT_EQ(proc.program().gfx, &proc->instance()->gfx);
    }
    setenv("JSFX_GFX_EXACT", "1", 1);
    {
        EchoProcessor proc;
        EXPECT_EQ(proc.program().gfx_hq, 0.0);
    }
    // Environment changes last for the whole process; clearing the variable keeps it from reaching
    // tests that run later.
    unsetenv("JSFX_GFX_EXACT");
}

}  // namespace
}  // namespace vst3_test
