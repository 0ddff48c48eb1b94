// The latency the processor reports for the real program: 0 after initialize, the engine's delay
// after the first call, and the Studio delay once an engine switch has finished.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/scoped_env.h"
#include "tests/vst3/vst3_fixture.h"

namespace vst3_test {
namespace {

// Pushes silent 512-frame blocks through a processor and reads back the latency it reports. The
// helper hands the parameter changes to the first block alone, so an engine switch starts there
// and the remaining calls give it time to finish. The fixture points two environment variables at
// a scratch folder, and the test initialises, sets up, activates and then processes, in that
// order, for each sample rate.
uint32 run_and_report(jsfx::vst3::Processor& p, int calls, IParameterChanges* first_changes = nullptr) {
    Buffers<float> io(2, 512);
    for (int n = 0; n < calls; ++n) {
        ProcessData data = io.data(512, n == 0 ? first_changes : nullptr);
        p.process(data);
    }
    return p.getLatencySamples();
}

class TolvanekLatency : public ::testing::TestWithParam<std::pair<double, std::pair<uint32, uint32>>> {
protected:
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Declared before the two ScopedEnv members because their initialisers read it, and members
    // are built in declaration order.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvanek-latency-" + std::to_string(getpid()));
    const tolvanek_test::ScopedEnv gmem{"JSFX_GMEM_DIR", folder.c_str()};
    const tolvanek_test::ScopedEnv presets{"QUORVEL_PRESETS_DIR", folder.c_str()};
};

TEST_P(TolvanekLatency, FollowsTheEngine) {
    const auto [rate, expected] = GetParam();
    auto* p = new jsfx::vst3::Processor;
    ASSERT_EQ(p->initialize(nullptr), kResultOk);
    EXPECT_EQ(p->getLatencySamples(), 0u);
    ProcessSetup setup{kRealtime, kSample32, 512, rate};
    ASSERT_EQ(p->setupProcessing(setup), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    EXPECT_EQ(run_and_report(*p, 1), expected.first);
    Changes studio;
    studio.queues.emplace_back(5, std::vector<std::pair<int32, double>>{{0, 1.0}});  // Engine: Studio
    // At 48000 the quotient 9.375 is cut to 9, plus 2 gives 11 blocks or 5632 frames, about 117
    // ms. At 96000 it is 18 + 2 = 20 blocks, about 107 ms, so both runs last longer than 100 ms.
    EXPECT_EQ(run_and_report(*p, static_cast<int>(rate * 0.1 / 512) + 2, &studio), expected.second);
    EXPECT_TRUE(p->instance()->latency_changed.load());
    p->release();
}

INSTANTIATE_TEST_SUITE_P(Rates, TolvanekLatency,
                         ::testing::Values(std::make_pair(48000.0, std::make_pair(1023u, 6208u)),
                                           std::make_pair(96000.0, std::make_pair(2047u, 12416u))));

}  // namespace
}  // namespace vst3_test
