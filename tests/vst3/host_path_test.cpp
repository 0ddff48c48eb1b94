// The whole host road: the built bundle loaded with our module loader, an instance made and set up
// like a host does, audio and parameter points through IAudioProcessor; its output must equal the
// program run directly by the offline host, sample for sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "hosting/offline_host.h"
#include "hosting/module.h"
#include "hosting/plugin_instance.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class HostPath : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(folder); }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvanek-host-" + std::to_string(getpid()));
    const tolvanek_test::ScopedEnv gmem{"JSFX_GMEM_DIR", folder.c_str()};
    const tolvanek_test::ScopedEnv presets{"QUORVEL_PRESETS_DIR", folder.c_str()};
};

TEST_F(HostPath, BundleOutputEqualsTheDirectProgram) {
    constexpr double rate = 48000;
    constexpr int block = 512, total = 94 * block;  // about one second
    std::vector<double> in_l(total), in_r(total);
    // Plucked-string-like notes: eight harmonics of 110 Hz decaying, struck again every 0.25 s.
    for (int k = 0; k < total; ++k) {
        const double t = (k % 12000) / rate;
        double v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(2 * M_PI * 110.0 * h * t) / h;
        in_l[static_cast<std::size_t>(k)] = 0.3 * v * std::exp(-6 * t);
        in_r[static_cast<std::size_t>(k)] = 0.25 * v * std::exp(-4 * t);
    }
    // Pitch (slider 1, -15..15) at -3 semitones from the start: normalized 0.4.
    std::vector<double> direct_l = in_l, direct_r = in_r;
    {
        tolvanek::OfflineHost direct(rate, block);
        direct.set_slider(1, -3.0);
        direct.process(direct_l.data(), direct_r.data(), direct_l.data(), direct_r.data(), total);
    }

    std::string error;
    auto module = Hosting::Module::load(TOLVANEK_BUNDLE_DIR, error);
    ASSERT_TRUE(module) << error;
    auto plugin = Hosting::PluginInstance::create(module->factory(), error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->setup(rate, block, kSample64));
    ASSERT_TRUE(plugin->activate());
    std::vector<double> out_l(total), out_r(total);
    for (int pos = 0; pos < total; pos += block) {
        double* ins[2] = {in_l.data() + pos, in_r.data() + pos};
        double* outs[2] = {out_l.data() + pos, out_r.data() + pos};
        Hosting::ParameterChanges changes;
        if (pos == 0) changes.add(1, 0, 0.4);
        Hosting::StereoCall call(ins, outs, block, &changes);
        ASSERT_EQ(plugin->processor()->process(call.data), kResultOk);
    }
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 1023u);
    for (int k = 0; k < total; ++k) {
        ASSERT_EQ(out_l[static_cast<std::size_t>(k)], direct_l[static_cast<std::size_t>(k)]) << k;
        ASSERT_EQ(out_r[static_cast<std::size_t>(k)], direct_r[static_cast<std::size_t>(k)]) << k;
    }
    double energy = 0;
    for (double v : out_l) energy += v * v;
    EXPECT_GT(energy, 1e-4);  // the comparison is not between two silences
}

TEST_F(HostPath, LoaderRefusesWhatIsNoBundle) {
    std::string error;
    EXPECT_FALSE(Hosting::Module::load(folder.string() + "/missing.vst3", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_EQ(Hosting::module_path_of("/x/TOLVANEK.vst3"), "/x/TOLVANEK.vst3");  // not a folder: used as is
}

}  // namespace
